/*
 * Gives the shared contact code its trigger-specific parts: a collider becomes a handle on Keep
 * and a pointer again on Pass.
 */
#include "game/raisers/TriggerEventRaisers.h"

#include "engine/physics/Collider.h"

namespace TarnFramework::EventRaisers::TriggerEventRaisers {

TriggerContact::Kept TriggerContact::Keep(Engine::Collider& other) { return Kept(other); }

Engine::Collider* TriggerContact::Pass(const Kept& kept) { return kept.Get(); }

Engine::Entity& TriggerContact::OtherEntity(Engine::Collider& other) { return other.GetEntity(); }

void TriggerEventRaiser::Register(Engine::TypeRegistry& r) {
    // Inside this class the bare name ContactEventRaiser already means
    // ContactEventRaiser<TriggerContact>, so only Register needs template arguments.
    ContactEventRaiser::Register<TriggerEventRaiser, TriggerEnter, TriggerStay, TriggerExit>(
        r, "TarnFramework.EventRaisers.TriggerEventRaisers.TriggerEventRaiser");
}

}  // namespace TarnFramework::EventRaisers::TriggerEventRaisers
