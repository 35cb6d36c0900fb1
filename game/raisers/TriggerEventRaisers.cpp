#include "game/raisers/TriggerEventRaisers.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Streams.h"

namespace TarnFramework::EventRaisers::TriggerEventRaisers {

void TriggerEventRaiser::EnableEvent() { isEnable = true; }

void TriggerEventRaiser::DisableEvent() { isEnable = false; }

TriggerEventRaiser::Event::ListenerId TriggerEventRaiser::AddListener(Event::Listener listener) {
    return onHappened.AddListener(std::move(listener));
}

void TriggerEventRaiser::RemoveListener(Event::ListenerId listener) { onHappened.RemoveListener(listener); }

Engine::Color TriggerEventRaiser::GetColor() const {
    return isEnable ? Engine::Color{0, 1, 0, 1} : Engine::Color{1, 0, 0, 1};
}

void TriggerEventRaiser::RaiseIfTagMatches(Engine::Collider& other) {
    // Held by handle: the other collider may be gone by the time the delay has run out.
    const Engine::Handle<Engine::Collider> captured(other);
    if (!isEnable) return;
    // An empty tag matches nothing, also an entity whose tag was set empty.
    if (tag.empty() || !other.GetEntity().CompareTag(tag)) return;
    Engine::Log::Info("[TriggerEventRaiser]: " + std::string(QualifiedName()), &GetEntity());
    // Neither stored nor bound to this raiser: the invocation cannot be cancelled and outlives it.
    Engine::Rx::Timer(startDuration).Subscribe([list = keptOnHappened_.Share(), captured](const Engine::Rx::Unit&) {
        list.Get().Invoke(captured.Get());
    });
}

void TriggerEventRaiser::Register(Engine::TypeRegistry& r) {
    r.Component<TriggerEventRaiser>("TarnFramework.EventRaisers.TriggerEventRaisers.TriggerEventRaiser")
        .Base<EventRaiser>()
        .Field("isEnable", &TriggerEventRaiser::isEnable)
        .Field("startDuration", &TriggerEventRaiser::startDuration)
        .Field("onHappened", &TriggerEventRaiser::onHappened)
        .Field("tag", &TriggerEventRaiser::tag)
        .Operation("EnableEvent", &TriggerEventRaiser::EnableEvent)
        .Operation("DisableEvent", &TriggerEventRaiser::DisableEvent);
    r.Component<TriggerEnter>(std::string(TriggerEnter::kQualifiedName)).Base<TriggerEventRaiser>();
    r.Component<TriggerStay>(std::string(TriggerStay::kQualifiedName)).Base<TriggerEventRaiser>();
    r.Component<TriggerExit>(std::string(TriggerExit::kQualifiedName)).Base<TriggerEventRaiser>();
}

}  // namespace TarnFramework::EventRaisers::TriggerEventRaisers
