/*
 * Runs a callback list on request and registers the raiser base together with that raiser, whose
 * Raise is exposed as an operation so another callback list can trigger it.
 */
#include "game/raisers/EventRaiser.h"

#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::EventRaisers {

void GameEventRaiser::Raise() { onHappened.Invoke(); }

void EventRaiser::Register(Engine::TypeRegistry& r) {
    r.Component<EventRaiser>("TarnFramework.EventRaisers.EventRaiser");
    r.Component<GameEventRaiser>("TarnFramework.EventRaisers.GameEventRaiser")
        .Base<EventRaiser>()
        .Field("onHappened", &GameEventRaiser::onHappened)
        .Operation("Raise", &GameEventRaiser::Raise);
}

}  // namespace TarnFramework::EventRaisers
