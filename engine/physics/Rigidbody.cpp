/*
 * Keeps a body's settings in def_ and forwards its live state to the PhysicsWorld it has joined.
 * OnActivated checks the settings and fills world_ and handle_, OnDeactivated clears both, and in
 * between the motion methods reach the world's record through the handle. With no world, the
 * getters fall back to zero, an empty list or the entity's transform, while forces and velocities
 * are checked and then dropped. Setters store into def_; those for mass, gravity and the kinematic
 * flag also ask the world to refresh the body.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SettingChecks.h"

namespace Engine {
namespace {
// What is wrong with a mass, or nothing; code and content are held to the same rule.
std::optional<std::string> MassProblem(float mass) {
    // The finite test comes first because NaN <= 0 is false, so a NaN mass would get past the next
    // line.
    if (auto problem = detail::FiniteProblem(mass, "mass")) return problem;
    if (mass <= 0) return "mass must be positive, got " + std::to_string(mass);
    return std::nullopt;
}
void RequireFinite(float value, const char* what) {
    if (auto problem = detail::FiniteProblem(value, what)) throw EngineError("rigidbody: " + *problem);
}
void RequireFinite(const Vector3& v, const char* what) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw EngineError(std::string("rigidbody: ") + what + " must be finite");
}
}  // namespace

// Copying def brings in the fields that need no check; the three setters then refuse bad numbers
// and clamp negative drag. world_ is still null here, so SetMass touches no world.
Rigidbody::Rigidbody(RigidbodyDef def) : def_(def) {
    SetMass(def.mass);
    SetDrag(def.drag);
    SetAngularDrag(def.angularDrag);
}

Rigidbody::~Rigidbody() = default;

void Rigidbody::SetSettings(const RigidbodyDef& def) {
    if (!world_) {
        def_ = def;  // checked when the body activates
        return;
    }
    // A live body goes through the setters, since assigning def_ alone would skip the checks and
    // the RefreshBody calls.
    SetMass(def.mass);
    SetDrag(def.drag);
    SetAngularDrag(def.angularDrag);
    SetUseGravity(def.useGravity);
    SetKinematic(def.isKinematic);
    SetConstraints(def.constraints);
}

void Rigidbody::SetMass(float mass) {
    if (auto problem = MassProblem(mass)) throw EngineError("rigidbody: " + *problem);
    def_.mass = mass;
    if (world_) world_->RefreshBody(handle_);
}

void Rigidbody::SetDrag(float drag) {
    // Has to run before the clamp: std::max(NaN, 0.0f) returns NaN, whereas a drag of -2 becomes
    // 0.
    RequireFinite(drag, "drag");
    def_.drag = std::max(drag, 0.0f);
}

void Rigidbody::SetAngularDrag(float drag) {
    RequireFinite(drag, "angular drag");
    def_.angularDrag = std::max(drag, 0.0f);
}

void Rigidbody::SetUseGravity(bool on) {
    def_.useGravity = on;
    if (world_) world_->RefreshBody(handle_);
}

void Rigidbody::SetKinematic(bool on) {
    if (def_.isKinematic == on) return;
    def_.isKinematic = on;
    if (world_) world_->RefreshBody(handle_);
}

Vector3 Rigidbody::Velocity() const { return world_ ? world_->Velocity(handle_) : Vector3(0); }

void Rigidbody::SetVelocity(const Vector3& v) {
    RequireFinite(v, "velocity");
    if (world_) world_->SetVelocity(handle_, v);
}

Vector3 Rigidbody::AngularVelocity() const { return world_ ? world_->AngularVelocity(handle_) : Vector3(0); }

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    RequireFinite(w, "angular velocity");
    if (world_) world_->SetAngularVelocity(handle_, w);
}

Vector3 Rigidbody::Position() const { return world_ ? world_->BodyPosition(handle_) : GetTransform().Position(); }

Quaternion Rigidbody::Rotation() const { return world_ ? world_->BodyRotation(handle_) : GetTransform().Rotation(); }

void Rigidbody::SetPosition(const Vector3& p) {
    RequireFinite(p, "position");
    // The transform is written first because the world then places the body from it.
    GetTransform().SetPosition(p);
    if (world_) world_->PlaceBodyAtTransform(handle_);
}

void Rigidbody::SetRotation(const Quaternion& q) {
    GetTransform().SetRotation(q);
    if (world_) world_->PlaceBodyAtTransform(handle_);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    RequireFinite(force, "force");
    if (world_) world_->AddForce(handle_, force, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    RequireFinite(torque, "torque");
    if (world_) world_->AddTorque(handle_, torque, mode);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    // Rotation() turns the torque from body axes into world axes: with the body turned 90 degrees
    // about Z, a torque along X is applied along Y.
    AddTorque(Rotation() * torque, mode);
}

std::vector<Collider*> Rigidbody::SolidColliders() const {
    return world_ ? world_->SolidColliders(handle_) : std::vector<Collider*>{};
}

Vector3 Rigidbody::CenterOfMass() const { return world_ ? world_->CenterOfMass(handle_) : Vector3(0); }

void Rigidbody::CheckSettings() const {
    detail::CheckSetting(*this, "settings.mass", MassProblem(def_.mass));
    detail::CheckSetting(*this, "settings.drag", detail::FiniteProblem(def_.drag, "drag"));
    detail::CheckSetting(*this, "settings.angularDrag", detail::FiniteProblem(def_.angularDrag, "angular drag"));
}

void Rigidbody::OnActivated() {
    PhysicsWorld& world = PhysicsWorld::Current();
    // Colliders look for their body again even if this one is refused below.
    world.BodiesChanged();
    // A body with settings no body can have stays out of the world. Negative drag counts as none, as
    // SetDrag has it.
    CheckSettings();
    def_.drag = std::max(def_.drag, 0.0f);
    def_.angularDrag = std::max(def_.angularDrag, 0.0f);
    handle_ = world.AddBody(*this);
    // Set last, so if the checks or AddBody throw, world_ stays null and OnDeactivated has no
    // record to remove.
    world_ = &world;
}

void Rigidbody::OnDeactivated() {
    if (world_) world_->RemoveBody(handle_);
    world_ = nullptr;
    handle_ = {};
}

}  // namespace Engine
