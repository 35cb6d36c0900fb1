/*
 * Stores each pose relative to the parent and derives world values by walking up the parent chain.
 * The setters finish with Touch, which takes a fresh number from one counter; the largest number
 * along the chain decides whether the kept world matrix and its inverse still hold. World setters
 * convert their input to parent space first. SetParent moves the entity's owning pointer together
 * with the parent link.
 */
#include "engine/core/Transform.h"

#include <atomic>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Scene.h"

namespace Engine {
namespace {
// Process-wide on purpose: stamps only have to increase, and a per-runtime counter could hand a
// transform touched while another runtime is current a number below its last sync's. Never handed
// out twice, also to runtimes on other threads: the kept world matrices trust an unchanged stamp.
std::atomic<std::uint64_t> g_stamp{0};
}

// Relaxed order is enough because only the number itself matters, and no other data is published
// through it. Adding 1 makes the first stamp 1, above the initial 0.
void Transform::Touch() { stamp_ = g_stamp.fetch_add(1, std::memory_order_relaxed) + 1; }

// With own stamp 5, parent 9 and root 7 the result is 9; touching the root next gives it a number
// above 9, so the result changes for its whole subtree.
std::uint64_t Transform::ChangeStamp() const {
    std::uint64_t s = stamp_;
    for (const Transform* p = parent_; p; p = p->parent_) s = std::max(s, p->stamp_);
    return s;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    // Kept at unit length because LocalToWorldMatrix uses the rotation's columns as unit axes; any
    // other length would show up as extra scale.
    localRotation_ = glm::normalize(q);
    Touch();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Touch();
}

Vector3 Transform::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}
Quaternion Transform::Rotation() const {
    return parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
}
// Multiplies per axis and ignores rotation, so it is inexact under a rotated, unevenly scaled
// chain. A child turned 90° about z under scale (2, 1, 1) reports (2, 1, 1), though its own y axis
// is the stretched one.
Vector3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}
void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent times local, so the local one is the parent's inverse times the
    // wanted world rotation.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * q) : glm::normalize(q);
    Touch();
}
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Matrix4 Transform::LocalToWorldMatrix() const {
    // Every change of this pose, an ancestor's or the parent gives a stamp above all earlier ones.
    const std::uint64_t stamp = ChangeStamp();
    // A matrix not yet made carries kNoStamp, which differs from the starting stamp 0, so the
    // first read computes it.
    if (worldStamp_ == stamp) return world_;
    // translate × rotate × scale written out: the rotation's columns scaled, the position last.
    Matrix4 local = glm::mat4_cast(localRotation_);
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = Vector4(localPosition_, 1.0f);
    // The recursion also refreshes each stale ancestor's kept matrix, which siblings read later
    // can reuse.
    world_ = parent_ ? parent_->LocalToWorldMatrix() * local : local;
    worldStamp_ = stamp;
    return world_;
}
Matrix4 Transform::WorldToLocalMatrix() const {
    const std::uint64_t stamp = ChangeStamp();
    if (inverseStamp_ == stamp) return inverse_;
    inverse_ = glm::inverse(LocalToWorldMatrix());
    inverseStamp_ = stamp;
    return inverse_;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(LocalToWorldMatrix() * Vector4(local, 1.0f));
}
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(WorldToLocalMatrix() * Vector4(world, 1.0f));
}
// Uses the rotation alone, so scale and position do not affect a direction.
Vector3 Transform::TransformDirection(const Vector3& local) const { return Rotation() * local; }
Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
    return glm::inverse(Rotation()) * world;
}

std::size_t Transform::ChildCount() const { return entity_.ChildCount(); }
Transform& Transform::GetChild(std::size_t index) const { return entity_.Child(index).GetTransform(); }

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// A transform counts as a child of itself, which lets SetParent refuse self-parenting with the
// same test as a descendant.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this))
        throw EngineError("cannot make '" + entity_.Name() + "' a child of its own descendant '" +
                          parent->entity_.Name() + "'");
    Scene* oldScene = entity_.scene_;
    if (!parent_ && !oldScene)
        throw EngineError("cannot re-parent '" + entity_.Name() + "': it is a template outside every scene");

    // Read before the parent link changes; afterwards these getters would answer for the new
    // parent.
    const Vector3 worldPos = Position();
    const Quaternion worldRot = Rotation();
    const Vector3 worldScale = LossyScale();

    // Holds ownership between detaching and attaching, so the entity outlives the move.
    std::unique_ptr<Entity> owned =
        parent_ ? parent_->entity_.DetachChild(entity_) : oldScene->DetachRoot(entity_);
    Scene* newScene = parent ? parent->entity_.scene_ : oldScene;
    parent_ = parent;
    if (parent)
        parent->entity_.children_.push_back(std::move(owned));
    else
        newScene->AdoptRoot(std::move(owned));
    if (newScene != oldScene) entity_.SetSceneRecursive(newScene);

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 ps = parent ? parent->LossyScale() : Vector3(1);
        // World scale 6 under a parent scale of 2 gives local 3. An axis where the parent's scale
        // is 0 cannot be divided and takes the world value.
        localScale_ = Vector3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                              ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                              ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
    }
    // Needed even when the local pose is kept: with own stamp 12, moving from a parent at 9 to one
    // at 7 would leave the chain's maximum at 12, and the old world matrix would pass as current.
    Touch();
    entity_.RefreshActivation();
}

}  // namespace Engine
