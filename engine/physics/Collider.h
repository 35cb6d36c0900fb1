#pragma once
// Colliders: the shapes of physics. A collider belongs to the nearest active Rigidbody on its entity
// or above it; without one it is static and follows its transform.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btCollisionObject;
class btCollisionShape;
class btTriangleMesh;

namespace Engine {

class Mesh;
class PhysicsWorld;
class Rigidbody;
struct PhysicsTypeAccess;

class Collider : public Component {
public:
    ~Collider() override;

    /// A trigger reports overlaps but never pushes anything.
    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool on);
    /// Offset of the shape's centre in the entity's local space.
    const Vector3& Center() const { return center_; }
    void SetCenter(const Vector3& c);

    /// The body this collider belongs to: the nearest active one on its entity or above; null if none.
    Rigidbody* AttachedRigidbody() const;
    /// The body the physics world moves this collider with, as of its last sync (no search); null if none.
    Rigidbody* SimulatedRigidbody() const { return body_; }
    /// World position of the shape's centre.
    Vector3 WorldCenter() const;

protected:
    Collider(bool isTrigger, const Vector3& center);
    void OnActivated() override;
    void OnDeactivated() override;
    /// Marks the shape for rebuilding before the next step or query.
    void ShapeChanged();
    /// Throws EngineError naming the entity and the field for a setting no shape can have. Content
    /// writes settings straight into the fields, so they are checked when the collider activates.
    virtual void CheckSettings() const;
    /// Storage a triangle-mesh shape points into; outlives the shape built from it.
    std::unique_ptr<btTriangleMesh> triangleData_;
    PhysicsWorld* world_ = nullptr;               // the world it joined, while active
    std::unique_ptr<btCollisionShape> shape_;     // built shape, null until the first sync
    std::unique_ptr<btCollisionObject> object_;  // its own object when static or a trigger

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    friend struct PhysicsTypeAccess;
    /// Builds the shape for the entity's current world scale (absolute values).
    virtual std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) = 0;
    /// Whether the shape can take part in a moving (dynamic) body.
    virtual bool SuitsDynamicBody() const { return true; }
    /// Whether a body above may take this collider into its shape.
    virtual bool JoinsBodies() const { return true; }

    bool isTrigger_;
    Vector3 center_;
    Rigidbody* body_ = nullptr;                  // body whose compound holds the solid shape
    Vector3 builtScale_{0, 0, 0};
    Vector3 localPosition_{0, 0, 0};  // pose relative to the body, when attached
    Quaternion localRotation_{1, 0, 0, 0};
    std::uint64_t syncedStamp_ = 0;
    std::uint64_t bodyGeneration_ = 0;  // the world's body generation when body_ was last settled
    int syncedLayer_ = -1;
    bool shapeDirty_ = true;
    bool objectInWorld_ = false;
    bool reportedShapeError_ = false;
};

struct BoxColliderDef {
    Vector3 size{1, 1, 1};  ///< full edge lengths in local units
    Vector3 center{0, 0, 0};
    bool isTrigger = false;
};

class BoxCollider : public Collider {
public:
    explicit BoxCollider(BoxColliderDef def = {});
    const Vector3& Size() const { return size_; }
    void SetSize(const Vector3& size);

private:
    friend struct PhysicsTypeAccess;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) override;
    void CheckSettings() const override;
    Vector3 size_;
};

struct SphereColliderDef {
    float radius = 0.5f;
    Vector3 center{0, 0, 0};
    bool isTrigger = false;
};

class SphereCollider : public Collider {
public:
    explicit SphereCollider(SphereColliderDef def = {});
    float Radius() const { return radius_; }
    void SetRadius(float radius);

private:
    friend struct PhysicsTypeAccess;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) override;
    void CheckSettings() const override;
    float radius_;
};

/// Local axis a capsule runs along.
enum class CapsuleAxis { X = 0, Y = 1, Z = 2 };

struct CapsuleColliderDef {
    float radius = 0.5f;
    float height = 2;  ///< total length including both caps
    CapsuleAxis axis = CapsuleAxis::Y;
    Vector3 center{0, 0, 0};
    bool isTrigger = false;
};

class CapsuleCollider : public Collider {
public:
    explicit CapsuleCollider(CapsuleColliderDef def = {});
    float Radius() const { return def_.radius; }
    float Height() const { return def_.height; }
    void SetRadius(float radius);
    void SetHeight(float height);

private:
    friend struct PhysicsTypeAccess;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) override;
    void CheckSettings() const override;
    CapsuleColliderDef def_;
};

struct MeshColliderDef {
    std::shared_ptr<const Mesh> mesh;  ///< null: the entity's MeshFilter mesh, taken when the shape is built
    bool convex = false;
    bool isTrigger = false;
};

/// A triangle mesh (static or kinematic bodies only), or the convex hull of the mesh as it is when the
/// shape is built. A later change of the mesh is picked up by SetMesh or SetConvex, not on its own.
class MeshCollider : public Collider {
public:
    explicit MeshCollider(MeshColliderDef def = {});
    bool Convex() const { return convex_; }
    void SetConvex(bool convex);
    /// Sets the mesh (null: the MeshFilter's) and rebuilds from it.
    void SetMesh(std::shared_ptr<const Mesh> mesh);

private:
    friend struct PhysicsTypeAccess;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) override;
    bool SuitsDynamicBody() const override { return convex_; }
    std::shared_ptr<const Mesh> ResolveMesh() const;

    std::shared_ptr<const Mesh> mesh_;
    bool convex_;
};

}  // namespace Engine
