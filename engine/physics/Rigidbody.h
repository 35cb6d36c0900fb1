#pragma once
// Rigidbody: puts its entity under the physics simulation. Colliders on the entity and on children
// without a nearer body of their own make up its shape. The component holds its settings and a handle
// to the record the world keeps while it is active; what the simulation tracks lives in that record.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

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
    /// Throws EngineError for invalid settings.
    explicit Rigidbody(RigidbodyDef def = {});
    ~Rigidbody() override;

    /// The settings as a whole.
    const RigidbodyDef& Settings() const { return def_; }
    /// Replaces the settings, as content does. They are checked when the body activates (at once when
    /// it is active): a body with a setting no body can have stays out of the world, and the error
    /// names the entity and the field.
    void SetSettings(const RigidbodyDef& def);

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

    /// Linear velocity in world axes (m/s); zero while the body is not in a world.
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

    /// Force in world axes, applied at the centre in the next physics step. A body outside the world
    /// (inactive) takes no forces.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// Torque in world axes.
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    /// Torque in the body's own axes.
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    /// The colliders that currently make up the body's solid shape, in shape order.
    std::vector<Collider*> SolidColliders() const;
    /// Centre of mass in the entity's local space, from the volumes of its solid colliders.
    Vector3 CenterOfMass() const;

    /// The world the body is in and its record there; null and none while inactive or refused.
    const PhysicsWorld* World() const { return world_; }
    PhysicsHandle RecordHandle() const { return handle_; }

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    friend class PhysicsWorld;  // calls Detach only
    /// Forgets the world, which is going away before its components.
    void Detach() { world_ = nullptr; handle_ = {}; }
    /// Checks settings content may have written; throws naming the entity and the field.
    void CheckSettings() const;

    RigidbodyDef def_;
    PhysicsWorld* world_ = nullptr;  // the world it joined, while active
    PhysicsHandle handle_;           // its record there
};

}  // namespace Engine
