/*
 * Ties colliders to the physics world and turns their settings into Bullet shapes. Activation
 * checks the settings and registers a record with the current world; from then on setters check
 * their values and report changes through ShapeChanged, and the world gets new shapes from
 * BuildShape. Outside a world setters store what they are given, and the virtual CheckSettings
 * refuses bad values on activation.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/ConvexHull.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SettingChecks.h"

namespace Engine {
namespace {
// Floor for half extents and radii, so a zero scale still yields a shape with some size.
constexpr float kMinExtent = 1e-4f;

// Returns the value it accepts, so checks can sit inside initialisers and assignments and throw
// before anything is stored.
float Positive(float value, const char* what) {
    if (auto problem = detail::SizeProblem(value, what)) throw EngineError("collider: " + *problem);
    return value;
}
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vector3 FiniteCenter(const Vector3& c) {
    if (!Finite(c)) throw EngineError("collider: center must be finite");
    return c;
}
float MaxOf(float a, float b) { return std::max(std::abs(a), std::abs(b)); }
}  // namespace


Collider::Collider(bool isTrigger, const Vector3& center) : isTrigger_(isTrigger), center_(FiniteCenter(center)) {}

Collider::~Collider() = default;

void Collider::SetTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    ShapeChanged();
}

void Collider::SetCenter(const Vector3& c) {
    // A refused centre throws before the assignment, leaving the old one in place.
    center_ = InWorld() ? FiniteCenter(c) : c;
    ShapeChanged();
}

// Climbs from the collider's own entity to the root on each call. An inactive Rigidbody is passed
// over and the search goes on, so an active one on a grandparent can win over an inactive one on
// the parent.
Rigidbody* Collider::AttachedRigidbody() const {
    if (!JoinsBodies()) return nullptr;
    for (const Entity* e = &GetEntity(); e; e = e->ParentEntity())
        if (Rigidbody* rb = e->GetComponent<Rigidbody>(); rb && rb->IsActiveAndEnabled()) return rb;
    return nullptr;
}

// The handle means something only while world_ is set, hence the test first.
Rigidbody* Collider::SimulatedRigidbody() const { return world_ ? world_->SimulatedRigidbody(handle_) : nullptr; }

Vector3 Collider::WorldCenter() const { return GetTransform().TransformPoint(center_); }

void Collider::CheckSettings() const {
    if (!Finite(center_)) detail::ThrowBadSetting(*this, "center", "center must be finite");
}

void Collider::OnActivated() {
    // A collider with a setting no shape can have stays out of the world.
    CheckSettings();
    // world_ is set last, after the world has accepted the collider. If AddCollider throws,
    // InWorld stays false and OnDeactivated has nothing to remove.
    PhysicsWorld& world = PhysicsWorld::Current();
    handle_ = world.AddCollider(*this);
    world_ = &world;
}

void Collider::OnDeactivated() {
    // The world may already be gone: Detach clears the pointer, and then there is no record to
    // remove.
    if (world_) world_->RemoveCollider(handle_);
    world_ = nullptr;
    handle_ = {};
}

// Does nothing outside a world, where no built shape exists to go stale.
void Collider::ShapeChanged() {
    if (world_) world_->ColliderChanged(handle_);
}

BoxCollider::BoxCollider(BoxColliderDef def) : Collider(def.isTrigger, def.center) {
    size_ = {Positive(def.size.x, "box size"), Positive(def.size.y, "box size"), Positive(def.size.z, "box size")};
}

void BoxCollider::SetSize(const Vector3& size) {
    // All three edges are checked while the temporary is built, so one bad edge leaves the whole
    // old size.
    size_ = InWorld() ? Vector3{Positive(size.x, "box size"), Positive(size.y, "box size"), Positive(size.z, "box size")} : size;
    ShapeChanged();
}

void BoxCollider::CheckSettings() const {
    Collider::CheckSettings();
    for (int axis = 0; axis < 3; ++axis) detail::CheckSetting(*this, "size", detail::SizeProblem(size_[axis], "box size"));
}

BuiltShape BoxCollider::BuildShape(const Vector3& scale) const {
    // Bullet takes half extents: an edge of 2 at scale 3 gives 3, and an edge scaled to 0 gives
    // kMinExtent.
    const Vector3 half = glm::max(size_ * scale * 0.5f, Vector3(kMinExtent));
    return {nullptr, std::make_unique<btBoxShape>(detail::ToBt(half))};
}

SphereCollider::SphereCollider(SphereColliderDef def)
    : Collider(def.isTrigger, def.center), radius_(Positive(def.radius, "sphere radius")) {}

void SphereCollider::SetRadius(float radius) {
    radius_ = InWorld() ? Positive(radius, "sphere radius") : radius;
    ShapeChanged();
}

void SphereCollider::CheckSettings() const {
    Collider::CheckSettings();
    detail::CheckSetting(*this, "radius", detail::SizeProblem(radius_, "sphere radius"));
}

BuiltShape SphereCollider::BuildShape(const Vector3& scale) const {
    // A Bullet sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 2, 3)
    // becomes 1.5.
    const float s = std::max({scale.x, scale.y, scale.z});
    return {nullptr, std::make_unique<btSphereShape>(std::max(radius_ * s, kMinExtent))};
}

// The Positive calls are made only for their throw. The centre and trigger flag copied into def_
// are not kept up to date; the base class holds the live ones.
CapsuleCollider::CapsuleCollider(CapsuleColliderDef def) : Collider(def.isTrigger, def.center), def_(def) {
    Positive(def.radius, "capsule radius");
    Positive(def.height, "capsule height");
}

void CapsuleCollider::SetRadius(float radius) {
    def_.radius = InWorld() ? Positive(radius, "capsule radius") : radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    def_.height = InWorld() ? Positive(height, "capsule height") : height;
    ShapeChanged();
}

void CapsuleCollider::SetShape(const CapsuleColliderDef& shape) {
    SetRadius(shape.radius);
    SetHeight(shape.height);
    // The axis needs no check, but no setter announces it, so ShapeChanged must follow this
    // assignment.
    def_.axis = shape.axis;
    ShapeChanged();
}

void CapsuleCollider::CheckSettings() const {
    Collider::CheckSettings();
    detail::CheckSetting(*this, "shape.radius", detail::SizeProblem(def_.radius, "capsule radius"));
    detail::CheckSetting(*this, "shape.height", detail::SizeProblem(def_.height, "capsule height"));
}

// Length scales along the chosen axis and radius by the larger of the other two. For axis X,
// radius 0.5, height 4 and scale (2, 1, 3), the radius is 1.5 and the cylinder 4 * 2 - 3 = 5.
BuiltShape CapsuleCollider::BuildShape(const Vector3& scale) const {
    const int axis = static_cast<int>(def_.axis);
    const float along = scale[axis];
    const float across = axis == 0 ? MaxOf(scale.y, scale.z) : axis == 1 ? MaxOf(scale.x, scale.z) : MaxOf(scale.x, scale.y);
    const float r = std::max(def_.radius * across, kMinExtent);
    // The height includes both caps; a capsule shorter than its diameter is a sphere.
    const float cylinder = std::max(def_.height * along - 2 * r, 0.0f);
    switch (def_.axis) {
        case CapsuleAxis::X: return {nullptr, std::make_unique<btCapsuleShapeX>(r, cylinder)};
        case CapsuleAxis::Z: return {nullptr, std::make_unique<btCapsuleShapeZ>(r, cylinder)};
        // Y is the axis of Bullet's plain capsule, built after the switch, so every path returns a
        // shape.
        case CapsuleAxis::Y: break;
    }
    return {nullptr, std::make_unique<btCapsuleShape>(r, cylinder)};
}

MeshCollider::MeshCollider(MeshColliderDef def)
    : Collider(def.isTrigger, {0, 0, 0}), mesh_(std::move(def.mesh)), convex_(def.convex) {}

void MeshCollider::SetConvex(bool convex) {
    convex_ = convex;
    ShapeChanged();  // rebuilt even when unchanged: the mesh may have changed since
}

void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}

// The collider's own mesh wins. The filter's mesh is looked up afresh at each build and not
// stored, so the result can differ between builds and can be null.
std::shared_ptr<const Mesh> MeshCollider::ResolveMesh() const {
    if (mesh_) return mesh_;
    if (const auto* filter = GetEntity().GetComponent<MeshFilter>()) return filter->GetMesh();
    return nullptr;
}

BuiltShape MeshCollider::BuildShape(const Vector3& scale) const {
    // Holding a shared pointer keeps the mesh alive for the whole build.
    const std::shared_ptr<const Mesh> mesh = ResolveMesh();
    if (!mesh)
        throw MissingReferenceError("MeshCollider on '" + GetEntity().Name() +
                                    "': field 'mesh' is unset and the entity has no MeshFilter with a mesh");
    // The sign of the scale matters for points (mirroring); only its size for the primitives above.
    const Vector3 signedScale = GetTransform().LossyScale();
    (void)scale;
    // The convex path uses only the vertex positions, so it needs no triangles. In a world the
    // hull comes from that world's cache; otherwise it is built on the spot.
    if (convex_) {
        if (mesh->positions.empty())
            throw EngineError("MeshCollider on '" + GetEntity().Name() + "': the mesh has no vertices");
        // Identical meshes (the same food cut the same way) are hulled once per world.
        const std::shared_ptr<const detail::ConvexHull> hull =
            World() ? World()->ConvexHulls().Get(mesh->positions, signedScale)
                    : std::make_shared<const detail::ConvexHull>(detail::BuildConvexHull(mesh->positions, signedScale));
        // The hull is shrunk by its margin: the rounded shape lies on the mesh.
        return {nullptr, detail::MakeHullShape(*hull)};
    }
    if (mesh->TriangleCount() == 0)
        throw EngineError("MeshCollider on '" + GetEntity().Name() + "': the mesh has no triangles");
    auto triangles = std::make_unique<btTriangleMesh>();
    const std::size_t count = mesh->positions.size();
    // An incomplete triple at the end is skipped: 7 indices give the triangles at 0 and 3, and the
    // last index is not read.
    for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        const std::uint32_t i0 = mesh->indices[t], i1 = mesh->indices[t + 1], i2 = mesh->indices[t + 2];
        // Indices are checked before they are used to read positions; one bad triangle refuses the
        // whole shape.
        if (i0 >= count || i1 >= count || i2 >= count)
            throw EngineError("MeshCollider on '" + GetEntity().Name() + "': triangle index out of range");
        triangles->addTriangle(detail::ToBt(mesh->positions[i0] * signedScale),
                               detail::ToBt(mesh->positions[i1] * signedScale),
                               detail::ToBt(mesh->positions[i2] * signedScale));
    }
    // Bullet's shape keeps a bare pointer to the triangles and does not own them, so both are
    // returned together and the triangles must outlive the shape. Moving the unique_ptr leaves the
    // triangles at the same address.
    auto shape = std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);
    return {std::move(triangles), std::move(shape)};
}

}  // namespace Engine
