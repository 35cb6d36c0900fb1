/*
 * Gives checked access to collision records, whose references may outlive the objects they name. A
 * lost collider or entity throws, while a missing body comes back as null.
 */
#include "engine/physics/PhysicsTypes.h"

#include <algorithm>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

const ContactPoint& ContactPoints::operator[](std::size_t index) const {
    if (index >= count_)
        throw EngineError("contact points: index " + std::to_string(index) + " is past the " +
                          std::to_string(count_) + " points of the record");
    return points_[index];
}

// Scans the whole array, not just count_ points, so it is meant for a full record. Less separation
// means deeper: with -0.01 and -0.03 held, a new -0.02 replaces -0.01. A tie keeps the old point.
void ContactPoints::Replace(const ContactPoint& point) {
    auto shallowest = std::max_element(points_.begin(), points_.end(), [](const ContactPoint& a, const ContactPoint& b) {
        return a.separation < b.separation;
    });
    if (point.separation < shallowest->separation) *shallowest = point;
}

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
