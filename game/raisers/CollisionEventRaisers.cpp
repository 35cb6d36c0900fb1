/*
 * Ties the collision raisers to the template they share: the tag test reads the other entity
 * through the contact type, and one call registers base and raisers.
 */
#include "game/raisers/CollisionEventRaisers.h"

namespace TarnFramework::EventRaisers::CollisionEventRaisers {

Engine::Entity& CollisionContact::OtherEntity(const Engine::Collision& c) { return c.GetEntity(); }

void CollisionEventRaiser::Register(Engine::TypeRegistry& r) {
    ContactEventRaiser::Register<CollisionEventRaiser, CollisionEnter, CollisionStay, CollisionExit>(
        r, "TarnFramework.EventRaisers.CollisionEventRaisers.CollisionEventRaiser");
}

}  // namespace TarnFramework::EventRaisers::CollisionEventRaisers
