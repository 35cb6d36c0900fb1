#pragma once
// RandomGameEventProxy: on each raise of a game event, after `delay` seconds runs exactly one of its
// list's persistent callbacks, chosen uniformly (run-time listeners always run).
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/reflect/CallbackList.h"
#include "game/events/GameEvents.h"
#include "game/raisers/KeptList.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::EventRaisers {

class RandomGameEventProxy : public Engine::Behaviour {
public:
    /// Seconds between the event and the random invocation.
    float delay = 0;
    /// After the first pass: stop listening and remove this entity (the pass's invocation still runs).
    bool raiseOnce = false;
    /// Kept for content; no operation reads it.
    int eventCountToTrigger = 1;
    /// The event that triggers a pass; a missing one is a missing-reference error on activation.
    Engine::Ref<Relay::GameEvent> gameEvent{this, "gameEvent"};
    /// Its persistent callbacks are the candidates of the random choice.
    Engine::CallbackList<> onGameEventTriggered;

    /// The reaction to `gameEvent`: schedules the random invocation.
    void OnEventRaised();

    /// Registers RandomGameEventProxy.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    /// Switches on one persistent callback chosen uniformly, switches off the others, then invokes.
    static void RaiseCallbackList(Engine::CallbackList<>& list);

    int eventRepeatCount = 0;  // raises still to wait for; nothing sets it, so every raise passes
    detail::KeptList<Engine::CallbackList<>> keptList_{onGameEventTriggered};
};

}  // namespace TarnFramework::EventRaisers
