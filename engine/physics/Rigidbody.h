#pragma once
// Rigidbody: puts its entity under the physics simulation. Colliders on the entity and on children
// without a nearer body of their own make up its shape.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace Engine {

class Collider;
class PhysicsWorld;

/// Axes a body may not move along or turn about (world axes); combine with |.
enum RigidbodyConstraints : unsigned {
    kFreezeNone = 0,
    kFreezePositionX = 1,
    kFreezePositionY = 2,
    kFreezePositionZ = 4,
    kFreezeRotationX = 8,
    kFreezeRotationY = 16,
    kFreezeRotationZ = 32,
    kFreezePosition = 7,
    kFreezeRotation = 56,
};

/// Settings for a body made in code; every field has a usable default.
struct RigidbodyDef {
    float mass = 1;          ///< kilograms; must be positive
    float drag = 0;          ///< linear drag per second; 0 keeps the velocity
    float angularDrag = 0.05f;  ///< the same for turning
    bool useGravity = true;
    bool isKinematic = false;  ///< moved only by its transform, never by forces or contacts
    unsigned constraints = kFreezeNone;  ///< RigidbodyConstraints bits
};

class Rigidbody : public Component {
public:
    /// Throws EngineError for invalid settings. Settings written by content are checked the same way
    /// when the body activates, naming the entity and the field.
    explicit Rigidbody(RigidbodyDef def = {});
    ~Rigidbody() override;

    /// Mass in kilograms.
    float Mass() const { return def_.mass; }
    /// Throws EngineError for a mass that is not finite and positive.
    void SetMass(float mass);
    /// Linear drag: each step scales the velocity by 1 / (1 + drag * step). Negative values count as 0.
    float Drag() const { return def_.drag; }
    void SetDrag(float drag);
    /// The same for the angular velocity.
    float AngularDrag() const { return def_.angularDrag; }
    void SetAngularDrag(float drag);
    /// Whether the world's gravity pulls the body.
    bool UseGravity() const { return def_.useGravity; }
    void SetUseGravity(bool on);
    /// A kinematic body follows its transform and pushes dynamic bodies; forces are dropped.
    bool IsKinematic() const { return def_.isKinematic; }
    /// Switching to kinematic stops the body where it is; may be switched every step.
    void SetKinematic(bool on);

    /// Frozen axes (RigidbodyConstraints bits), applied from the next step.
    unsigned Constraints() const { return def_.constraints; }
    void SetConstraints(unsigned constraints) { def_.constraints = constraints; }

    /// Linear velocity in world axes (m/s).
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& v);
    /// Angular velocity in world axes (rad/s).
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& w);

    /// World position of the body (its entity's origin).
    Vector3 Position() const;
    /// Moves the body and its entity at once, keeping the velocity.
    void SetPosition(const Vector3& p);
    /// World rotation of the body (its entity's).
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);

    /// Force in world axes, applied at the centre in the next physics step.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// Torque in world axes.
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    /// Torque in the body's own axes.
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    /// The colliders that currently make up the body's solid shape, in shape order.
    const std::vector<Collider*>& SolidColliders() const { return solids_; }
    /// Centre of mass in the entity's local space, from the volumes of its solid colliders.
    const Vector3& CenterOfMass() const { return centerOfMass_; }

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    friend class PhysicsWorld;
    friend struct PhysicsTypeAccess;
    /// Puts the Bullet body where an entity at this pose has its centre of mass.
    void PlaceBody(const Vector3& position, const Quaternion& rotation);
    /// The entity pose that goes with the Bullet body's pose.
    void EntityPose(Vector3& position, Quaternion& rotation) const;
    RigidbodyDef def_;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btCollisionShape> placeholder_;  // keeps a valid shape while no solid collider is attached
    std::vector<Collider*> solids_;
    Vector3 centerOfMass_{0, 0, 0};
    PhysicsWorld* world_ = nullptr;
    // Forces wait for the next step, so they act on the shape and mass the body has then.
    Vector3 pendingImpulse_{0, 0, 0};         // world, N*s
    Vector3 pendingVelocityChange_{0, 0, 0};  // world, m/s
    Vector3 pendingAngularImpulse_{0, 0, 0};  // world, N*m*s
    Vector3 pendingAngularChange_{0, 0, 0};   // world, rad/s
    Vector3 stepStartVelocity_{0, 0, 0};      // as the last step began: what contacts met with
    bool shapeDirty_ = true;
    bool inWorld_ = false;
    bool appliedKinematic_ = false;
    std::uint64_t syncedStamp_ = 0;  // transform stamp the body last matched
    // The transform's stamp just before and just after the last write-back, so colliders that were in
    // step with it can be kept in step without a look at their pose.
    std::uint64_t writtenFromStamp_ = 0, writtenToStamp_ = 0;
    // The step and drags Bullet's damping was last worked out for; -1 until the first step.
    float dampedStep_ = -1, dampedDrag_ = -1, dampedAngularDrag_ = -1;
};

}  // namespace Engine
