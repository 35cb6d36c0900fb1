#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Time.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SettingChecks.h"

namespace Engine {
namespace {
// What is wrong with a mass, or nothing; code and content are held to the same rule.
std::optional<std::string> MassProblem(float mass) {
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

Rigidbody::Rigidbody(RigidbodyDef def) : def_(def) {
    SetMass(def.mass);
    SetDrag(def.drag);
    SetAngularDrag(def.angularDrag);
    compound_ = std::make_unique<btCompoundShape>(true, 0);
    placeholder_ = std::make_unique<btSphereShape>(0.05f);
    btRigidBody::btRigidBodyConstructionInfo info(def_.mass, nullptr, placeholder_.get(), btVector3(1, 1, 1));
    body_ = std::make_unique<btRigidBody>(info);
    body_->setUserIndex(detail::kBodyObject);
    body_->setUserPointer(this);
    body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body_->setActivationState(DISABLE_DEACTIVATION);
}

Rigidbody::~Rigidbody() = default;

void Rigidbody::SetMass(float mass) {
    if (auto problem = MassProblem(mass)) throw EngineError("rigidbody: " + *problem);
    def_.mass = mass;
    if (world_) world_->RefreshBody(*this);
}

void Rigidbody::SetDrag(float drag) {
    RequireFinite(drag, "drag");
    def_.drag = std::max(drag, 0.0f);
}

void Rigidbody::SetAngularDrag(float drag) {
    RequireFinite(drag, "angular drag");
    def_.angularDrag = std::max(drag, 0.0f);
}

void Rigidbody::SetUseGravity(bool on) {
    def_.useGravity = on;
    if (world_) world_->RefreshBody(*this);
}

void Rigidbody::SetKinematic(bool on) {
    if (def_.isKinematic == on) return;
    def_.isKinematic = on;
    if (world_) world_->RefreshBody(*this);
}

Vector3 Rigidbody::Velocity() const { return detail::FromBt(body_->getLinearVelocity()); }

void Rigidbody::SetVelocity(const Vector3& v) {
    RequireFinite(v, "velocity");
    body_->setLinearVelocity(detail::ToBt(v));
}

Vector3 Rigidbody::AngularVelocity() const { return detail::FromBt(body_->getAngularVelocity()); }

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    RequireFinite(w, "angular velocity");
    body_->setAngularVelocity(detail::ToBt(w));
}

void Rigidbody::PlaceBody(const Vector3& position, const Quaternion& rotation) {
    const btTransform t = detail::ToBt(position + rotation * centerOfMass_, rotation);
    // A kinematic body keeps its interpolation pose, so Bullet derives its velocity from the move.
    if (def_.isKinematic)
        body_->setWorldTransform(t);
    else
        body_->setCenterOfMassTransform(t);
}

void Rigidbody::EntityPose(Vector3& position, Quaternion& rotation) const {
    const btTransform& t = body_->getWorldTransform();
    rotation = detail::FromBt(t.getRotation());
    position = detail::FromBt(t.getOrigin()) - rotation * centerOfMass_;
}

Vector3 Rigidbody::Position() const {
    // Until the next sync, a transform moved by code is ahead of the body.
    if (!world_ || GetTransform().ChangeStamp() != syncedStamp_) return GetTransform().Position();
    Vector3 p;
    Quaternion q;
    EntityPose(p, q);
    return p;
}

Quaternion Rigidbody::Rotation() const {
    if (!world_ || GetTransform().ChangeStamp() != syncedStamp_) return GetTransform().Rotation();
    return detail::FromBt(body_->getWorldTransform().getRotation());
}

void Rigidbody::SetPosition(const Vector3& p) {
    RequireFinite(p, "position");
    GetTransform().SetPosition(p);
    if (!world_) return;
    PlaceBody(p, GetTransform().Rotation());
    syncedStamp_ = GetTransform().ChangeStamp();
}

void Rigidbody::SetRotation(const Quaternion& q) {
    GetTransform().SetRotation(q);
    if (!world_) return;
    PlaceBody(GetTransform().Position(), GetTransform().Rotation());
    syncedStamp_ = GetTransform().ChangeStamp();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    RequireFinite(force, "force");
    switch (mode) {
        case ForceMode::Force: pendingImpulse_ += force * Time::FixedDeltaTime(); break;
        case ForceMode::Impulse: pendingImpulse_ += force; break;
        case ForceMode::Acceleration: pendingVelocityChange_ += force * Time::FixedDeltaTime(); break;
        case ForceMode::VelocityChange: pendingVelocityChange_ += force; break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    RequireFinite(torque, "torque");
    switch (mode) {
        case ForceMode::Force: pendingAngularImpulse_ += torque * Time::FixedDeltaTime(); break;
        case ForceMode::Impulse: pendingAngularImpulse_ += torque; break;
        case ForceMode::Acceleration: pendingAngularChange_ += torque * Time::FixedDeltaTime(); break;
        case ForceMode::VelocityChange: pendingAngularChange_ += torque; break;
    }
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(Rotation() * torque, mode);
}

void Rigidbody::OnActivated() {
    // Colliders look for their body again even if this one is refused below.
    ++PhysicsWorld::Current().bodyGeneration_;
    // Content writes the settings straight into def_: a body with settings no body can have stays out
    // of the world. Negative drag counts as none, as SetDrag has it.
    detail::CheckSetting(*this, "settings.mass", MassProblem(def_.mass));
    detail::CheckSetting(*this, "settings.drag", detail::FiniteProblem(def_.drag, "drag"));
    detail::CheckSetting(*this, "settings.angularDrag", detail::FiniteProblem(def_.angularDrag, "angular drag"));
    def_.drag = std::max(def_.drag, 0.0f);
    def_.angularDrag = std::max(def_.angularDrag, 0.0f);
    world_ = &PhysicsWorld::Current();
    world_->AddBody(*this);
}

void Rigidbody::OnDeactivated() {
    if (world_) world_->RemoveBody(*this);
    world_ = nullptr;
}

}  // namespace Engine
