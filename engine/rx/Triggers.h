#pragma once
// Trigger-begin contacts of an entity as a stream. Physics feeds it through NotifyTriggerBegin each
// time it tells an entity's behaviours that a collider started touching one of its triggers.
#include "engine/core/Object.h"
#include "engine/rx/Observable.h"

namespace Engine {
class Collider;  // engine/physics
class Entity;
}  // namespace Engine

namespace Engine::Rx {

/// The other colliders whose trigger contact with `entity` begins; completes when the entity is
/// destroyed. The handle may be dead by the time a later observer sees it: filter with Alive().
Observable<Handle<Collider>> ObserveTriggerBegin(Entity& entity);

/// Called by physics when `other` starts a trigger contact with `entity`. Cheap when nobody observes.
void NotifyTriggerBegin(const Entity& entity, Handle<Collider> other);

}  // namespace Engine::Rx
