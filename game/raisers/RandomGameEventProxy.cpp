#include "game/raisers/RandomGameEventProxy.h"

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::EventRaisers {

void RandomGameEventProxy::OnActivated() {
    gameEvent->AddListener(Relay::Action::Bind<&RandomGameEventProxy::OnEventRaised>(*this));
}

void RandomGameEventProxy::OnDeactivated() {
    if (Relay::GameEvent* event = gameEvent.TryGet())
        event->RemoveListener(Relay::Action::Bind<&RandomGameEventProxy::OnEventRaised>(*this));
}

void RandomGameEventProxy::OnEventRaised() {
    // Counting down never below zero, so endless raises cannot overflow it.
    if (eventRepeatCount > 0) --eventRepeatCount;
    if (eventRepeatCount > 0) return;
    if (!raiseOnce) {
        Invoke(delay, [this] { RaiseCallbackList(onGameEventTriggered); });
        return;
    }
    // This entity is gone at the end of the frame, and an invocation on this behaviour would be
    // dropped with it; the pending choice therefore holds on to the list instead.
    Engine::Runtime::Current().GetScheduler().After(
        delay, [list = keptList_.Share()] { RaiseCallbackList(list.Get()); });
    gameEvent->RemoveListener(Relay::Action::Bind<&RandomGameEventProxy::OnEventRaised>(*this));
    // Last: outside a frame the destruction is immediate and takes this behaviour with it.
    Engine::Destroy(GetEntity());
}

void RandomGameEventProxy::RaiseCallbackList(Engine::CallbackList<>& list) {
    const int count = static_cast<int>(list.PersistentCount());
    const int chosen = Engine::Random::Range(0, count);
    for (int i = 0; i < count; ++i) list.SetPersistentEnabled(static_cast<std::size_t>(i), i == chosen);
    list.Invoke();
}

void RandomGameEventProxy::Register(Engine::TypeRegistry& r) {
    r.Component<RandomGameEventProxy>("TarnFramework.EventRaisers.RandomGameEventProxy")
        .Field("delay", &RandomGameEventProxy::delay)
        .Field("raiseOnce", &RandomGameEventProxy::raiseOnce)
        .Field("eventCountToTrigger", &RandomGameEventProxy::eventCountToTrigger)
        .Field("gameEvent", &RandomGameEventProxy::gameEvent)
        .Field("onGameEventTriggered", &RandomGameEventProxy::onGameEventTriggered)
        .Operation("OnEventRaised", &RandomGameEventProxy::OnEventRaised);
}

}  // namespace TarnFramework::EventRaisers
