#include "engine/physics/PhysicsTypes.h"

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

Collider& Collision::GetCollider() const {
    if (Collider* c = collider.Get()) return *c;
    throw MissingReferenceError("collision record: field 'collider' refers to a collider that has been destroyed");
}

Entity& Collision::GetEntity() const {
    if (Entity* e = entity.Get()) return *e;
    throw MissingReferenceError("collision record: field 'entity' refers to an entity that has been destroyed");
}

Rigidbody* Collision::GetRigidbody() const { return rigidbody.Get(); }

}  // namespace Engine
