#pragma once
// Internal: what the physics world keeps for each body and collider that joined it. The components
// hold only their settings and a handle to their record; everything the simulation tracks lives here,
// written by the world alone. Bullet objects carry a pointer to the record they belong to.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

class btCollisionObject;
class btCompoundShape;
class btRigidBody;

namespace Engine {

class Collider;
class Rigidbody;

namespace detail {

struct ColliderRecord;

struct BodyRecord {
    BodyRecord();
    ~BodyRecord();
    Rigidbody* owner = nullptr;
    std::uint32_t generation = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder;  // keeps a valid shape while no solid collider is attached
    std::vector<ColliderRecord*> solids;            // the colliders of the solid shape, in shape order
    Vector3 centerOfMass{0, 0, 0};
    // Forces wait for the next step, so they act on the shape and mass the body has then.
    Vector3 pendingImpulse{0, 0, 0};         // world, N*s
    Vector3 pendingVelocityChange{0, 0, 0};  // world, m/s
    Vector3 pendingAngularImpulse{0, 0, 0};  // world, N*m*s
    Vector3 pendingAngularChange{0, 0, 0};   // world, rad/s
    Vector3 stepStartVelocity{0, 0, 0};      // as the last step began: what contacts met with
    bool shapeDirty = true;
    bool inWorld = false;
    bool appliedKinematic = false;
    std::uint64_t syncedStamp = 0;  // transform stamp the body last matched
    // The transform's stamp just before and just after the last write-back, so colliders that were in
    // step with it can be kept in step without a look at their pose.
    std::uint64_t writtenFromStamp = 0, writtenToStamp = 0;
    // The step and drags Bullet's damping was last worked out for; -1 until the first step.
    float dampedStep = -1, dampedDrag = -1, dampedAngularDrag = -1;
};

struct ColliderRecord {
    ColliderRecord();
    ~ColliderRecord();
    Collider* owner = nullptr;
    std::uint32_t generation = 0;
    BuiltShape built;                           // null shape until the first sync
    std::unique_ptr<btCollisionObject> object;  // its own object when static or a trigger
    BodyRecord* body = nullptr;                 // body whose compound holds the solid shape
    Vector3 builtScale{0, 0, 0};
    Vector3 localPosition{0, 0, 0};  // pose relative to the body, when attached
    Quaternion localRotation{1, 0, 0, 0};
    std::uint64_t syncedStamp = 0;
    std::uint64_t bodyGeneration = 0;  // the world's body generation when `body` was last settled
    int syncedLayer = -1;
    bool shapeDirty = true;
    bool objectInWorld = false;
    bool reportedShapeError = false;
};

}  // namespace detail
}  // namespace Engine
