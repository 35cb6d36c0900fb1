#pragma once
// Transform: an entity's pose in its parent's space and its place in the hierarchy.
// Children are owned by their parent entity; root entities by their scene.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class Entity;

class Transform {
public:
    explicit Transform(Entity& entity) : entity_(entity) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Entity& GetEntity() const { return entity_; }

    // Local pose, relative to the parent (or the scene when at the root).
    const Vector3& LocalPosition() const { return localPosition_; }
    const Quaternion& LocalRotation() const { return localRotation_; }
    const Vector3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(EulerToQuaternion(degrees)); }

    // World pose.
    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    Vector3 EulerAngles() const { return QuaternionToEuler(Rotation()); }
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& degrees) { SetRotation(EulerToQuaternion(degrees)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const;
    Vector3 InverseTransformDirection(const Vector3& world) const;
    Vector3 Forward() const { return TransformDirection({0, 0, 1}); }
    Vector3 Right() const { return TransformDirection({1, 0, 0}); }
    Vector3 Up() const { return TransformDirection({0, 1, 0}); }

    // Hierarchy.
    Transform* Parent() const { return parent_; }
    /// Moves under `parent` (null: the root of the entity's scene). With `worldPositionStays` the world
    /// pose is kept and the local pose recomputed; otherwise the local pose is kept.
    /// A parent in another scene moves the entity into that scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t ChildCount() const;
    Transform& GetChild(std::size_t index) const;
    Transform& Root();
    bool IsChildOf(const Transform& ancestor) const;

    /// Grows whenever this transform or any ancestor changes pose or parent; used to resync physics
    /// and to keep the world matrices below.
    std::uint64_t ChangeStamp() const;

private:
    friend class Entity;
    friend class Scene;
    void Touch();
    /// Forgets the kept matrices: the entity is made again with its stamp back at 0.
    void ForgetWorld() { worldStamp_ = inverseStamp_ = kNoStamp; }

    static constexpr std::uint64_t kNoStamp = ~std::uint64_t{0};

    Entity& entity_;
    Transform* parent_ = nullptr;
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    std::uint64_t stamp_ = 0;
    // The world matrix and its inverse as of the change stamp they were made at: a pose is read far
    // more often than it changes, and a deep chain multiplied out on every read was a hot spot.
    mutable Matrix4 world_{1.0f};
    mutable Matrix4 inverse_{1.0f};
    mutable std::uint64_t worldStamp_ = kNoStamp;
    mutable std::uint64_t inverseStamp_ = kNoStamp;
};

}  // namespace Engine
