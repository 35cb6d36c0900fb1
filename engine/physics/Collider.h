#pragma once
// Colliders: the shapes of physics. A collider belongs to the nearest active Rigidbody on its entity
// or above it; without one it is static and follows its transform. A collider holds its settings and
// a handle to the record the world keeps while it is active (its built shape, its Bullet object).
//
// Settings are checked where they are given: constructors and the setters of an active collider throw
// EngineError for a value no shape can have. A collider that is not active yet (content sets its
// fields then) keeps what it is given and is refused when it activates, naming the entity and the field.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {

class Mesh;
class PhysicsWorld;
class Rigidbody;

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
    Rigidbody* SimulatedRigidbody() const;
    /// World position of the shape's centre.
    Vector3 WorldCenter() const;

    // What the world asks of a collider as it builds and sorts shapes.
    /// Builds the shape for the entity's current world scale (absolute values).
    virtual BuiltShape BuildShape(const Vector3& scale) const = 0;
    /// Whether the shape can take part in a moving (dynamic) body.
    virtual bool SuitsDynamicBody() const { return true; }
    /// Whether a body above may take this collider into its shape.
    virtual bool JoinsBodies() const { return true; }

protected:
    Collider(bool isTrigger, const Vector3& center);
    void OnActivated() override;
    void OnDeactivated() override;
    /// Marks the shape for rebuilding before the next step or query.
    void ShapeChanged();
    /// Whether the collider is in a world (active): setters check at once only then.
    bool InWorld() const { return world_ != nullptr; }
    /// Throws EngineError naming the entity and the field for a setting no shape can have.
    virtual void CheckSettings() const;
    /// The world it joined and its record there, while active.
    PhysicsWorld* World() const { return world_; }
    PhysicsHandle RecordHandle() const { return handle_; }

private:
    friend class PhysicsWorld;  // calls Detach only
    /// Forgets the world, which is going away before its components.
    void Detach() { world_ = nullptr; handle_ = {}; }

    bool isTrigger_;
    Vector3 center_;
    PhysicsWorld* world_ = nullptr;
    PhysicsHandle handle_;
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

    BuiltShape BuildShape(const Vector3& scale) const override;

private:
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

    BuiltShape BuildShape(const Vector3& scale) const override;

private:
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
    CapsuleAxis Axis() const { return def_.axis; }
    void SetRadius(float radius);
    void SetHeight(float height);
    /// Radius, height and axis together (the rest of the definition is ignored).
    const CapsuleColliderDef& Shape() const { return def_; }
    void SetShape(const CapsuleColliderDef& shape);

    BuiltShape BuildShape(const Vector3& scale) const override;

private:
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

    BuiltShape BuildShape(const Vector3& scale) const override;
    bool SuitsDynamicBody() const override { return convex_; }

private:
    std::shared_ptr<const Mesh> ResolveMesh() const;

    std::shared_ptr<const Mesh> mesh_;
    bool convex_;
};

}  // namespace Engine
