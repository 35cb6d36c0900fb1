#include "engine/mesh/PiecePool.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "engine/core/Remake.h"
#include "engine/core/Scene.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/SliceableAsync.h"
#include "engine/physics/Collider.h"

namespace Engine {
namespace {

// Room kept in a spare's name and material list: piece names are the source's and a short suffix.
constexpr std::size_t kNameRoom = 64;
constexpr std::size_t kMaterialRoom = 8;
constexpr std::size_t kPieceComponents = 5;
constexpr std::size_t kMeshRoom = 64;  // meshes the pool's list holds before it grows
constexpr std::size_t kSpareRoom = 8;  // pieces kept; more that come back are freed

template <class T>
std::unique_ptr<T> Take(std::unique_ptr<Component>& c) {
    if (!c || typeid(*c) != typeid(T)) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(c.release()));
}

void CopyMesh(const Mesh& from, Mesh& to) {
    // Element-wise, so the piece's arrays keep their storage.
    to.positions.assign(from.positions.begin(), from.positions.end());
    to.normals.assign(from.normals.begin(), from.normals.end());
    to.uvs.assign(from.uvs.begin(), from.uvs.end());
    to.indices.assign(from.indices.begin(), from.indices.end());
    to.submeshes.assign(from.submeshes.begin(), from.submeshes.end());
    to.MarkChanged();  // drawn anew: a renderer keeps what it uploaded by mesh and version
}

// A spare without a mesh gets one of the pool's own, which the pool's list follows.
void GiveMesh(std::shared_ptr<Mesh>& mesh, std::vector<std::shared_ptr<Mesh>>& meshes) {
    if (mesh) return;
    mesh = std::make_shared<Mesh>();
    meshes.push_back(mesh);
}

}  // namespace

PiecePool::Spare::Spare() = default;
PiecePool::Spare::Spare(Spare&&) noexcept = default;
PiecePool::Spare& PiecePool::Spare::operator=(Spare&&) noexcept = default;
PiecePool::Spare::~Spare() = default;

PiecePool::PiecePool() {
    spares_.reserve(kSpareRoom);
    meshes_.reserve(kMeshRoom);
    components_.reserve(kPieceComponents);
}

PiecePool::~PiecePool() = default;

void PiecePool::Reserve(Mesh& mesh, const SliceSize& size) {
    mesh.positions.reserve(size.vertices);
    mesh.normals.reserve(size.vertices);
    if (size.uvs) mesh.uvs.reserve(size.vertices);
    mesh.indices.reserve(3 * size.triangles);
    mesh.submeshes.reserve(size.submeshes);
}

void PiecePool::Reserve(std::size_t count, const SliceSize& size) {
    spares_.reserve(std::max(spares_.capacity(), count));
    while (spares_.size() < count) {
        Spare s;
        std::string name;
        name.reserve(kNameRoom);
        s.entity = Entity::CreateDetached(std::move(name));
        s.entity->ReserveComponents(kPieceComponents);
        s.filter = std::make_unique<MeshFilter>();
        s.renderer = std::make_unique<MeshRenderer>();
        s.renderer->materials.reserve(kMaterialRoom);
        s.collider = std::make_unique<MeshCollider>(MeshColliderDef{});
        s.body = std::make_unique<Rigidbody>();
        s.sliceable = std::make_unique<SliceableAsync>();
        // Spares are storage, not objects of the run: no handle finds them.
        for (Object* o : std::initializer_list<Object*>{s.entity.get(), s.filter.get(), s.renderer.get(),
                                                        s.collider.get(), s.body.get(), s.sliceable.get()})
            o->ReleaseSlot();
        spares_.push_back(std::move(s));
    }
    DropOrphans();
    for (Spare& s : spares_) {
        GiveMesh(s.mesh, meshes_);
        Reserve(*s.mesh, size);
    }
}

Entity& PiecePool::Make(Scene& scene, const PieceDef& def) {
    Spare s;
    if (!spares_.empty()) {
        s = std::move(spares_.back());
        spares_.pop_back();
    }
    GiveMesh(s.mesh, meshes_);
    CopyMesh(*def.mesh, *s.mesh);

    making_ = true;
    struct Done {
        bool& making;
        ~Done() { making = false; }
    } done{making_};
    // In the order, and with the calls, that a new piece is made with.
    Entity& part = scene.RemakeEntity(std::move(s.entity), def.name);
    part.ReserveComponents(def.sliceable ? 5 : 4);
    part.SetTag(std::string(def.tag));  // short tags live inside the string: no allocation
    part.SetLayer(def.layer);
    Transform& t = part.GetTransform();
    t.SetPositionAndRotation(def.position, def.rotation);
    t.SetLocalScale(def.scale);
    part.AddComponent(Remake(std::move(s.filter), s.mesh));
    std::vector<std::shared_ptr<Material>> materials;
    if (s.renderer) materials = std::move(s.renderer->materials);  // its storage, for the new renderer
    auto renderer = Remake(std::move(s.renderer));
    materials.clear();
    renderer->materials = std::move(materials);
    renderer->materials.reserve(def.materials.size() + 1);
    renderer->materials.assign(def.materials.begin(), def.materials.end());
    std::shared_ptr<Material> cap = def.cap;
    if (!cap && !renderer->materials.empty()) cap = renderer->materials.back();
    if (cap) renderer->materials.push_back(std::move(cap));
    part.AddComponent(std::move(renderer));
    part.AddComponent(Remake(std::move(s.collider), MeshColliderDef{s.mesh, true, false}));
    auto& body = static_cast<Rigidbody&>(part.AddComponent(Remake(std::move(s.body), def.body)));
    body.SetVelocity(def.velocity);
    body.SetAngularVelocity(def.spin);
    if (def.sliceable) part.AddComponent(Remake(std::move(s.sliceable), *def.sliceable));
    part.SetRecycler(this);
    return part;
}

void PiecePool::DropOrphans() {
    // Meshes of pieces freed elsewhere (or refused) are held by this list alone.
    std::erase_if(meshes_, [](const std::shared_ptr<Mesh>& m) { return m.use_count() == 1; });
}

void PiecePool::Recycle(std::unique_ptr<Entity> entity) {
    DropOrphans();
    // Anything but a piece (or more pieces than the pool keeps) is freed as a destruction frees it.
    const std::size_t count = entity->Components().size();
    if (entity->ChildCount() != 0 || (count != 4 && count != 5) || spares_.size() == spares_.capacity()) return;
    components_.clear();
    entity->MoveComponentsTo(components_);
    Spare s;
    s.filter = Take<MeshFilter>(components_[0]);
    s.renderer = Take<MeshRenderer>(components_[1]);
    s.collider = Take<MeshCollider>(components_[2]);
    s.body = Take<Rigidbody>(components_[3]);
    if (count == 5) s.sliceable = Take<SliceableAsync>(components_[4]);
    const bool piece = s.filter && s.renderer && s.collider && s.body && (count == 4 || s.sliceable) &&
                       !(s.sliceable && s.sliceable->Busy());
    if (!piece) {
        // Back in their places, then freed in order before the entity.
        if (s.filter) components_[0] = std::move(s.filter);
        if (s.renderer) components_[1] = std::move(s.renderer);
        if (s.collider) components_[2] = std::move(s.collider);
        if (s.body) components_[3] = std::move(s.body);
        if (s.sliceable) components_[4] = std::move(s.sliceable);
        components_.clear();
        return;
    }
    // What destruction does for handles, in its order.
    for (Object* o : std::initializer_list<Object*>{s.filter.get(), s.renderer.get(), s.collider.get(), s.body.get(),
                                                    s.sliceable.get(), entity.get()})
        if (o) o->ReleaseSlot();
    // The mesh comes back when only the pool still holds it.
    std::shared_ptr<const Mesh> held = s.filter->GetMesh();
    s.filter->SetMesh(nullptr);
    s.collider->SetMesh(nullptr);
    s.renderer->materials.clear();
    auto mine = std::find_if(meshes_.begin(), meshes_.end(), [&](const auto& m) { return m.get() == held.get(); });
    held.reset();
    if (mine != meshes_.end()) {
        if (mine->use_count() == 1) s.mesh = *mine;
        else meshes_.erase(mine);  // someone else keeps it
    }
    s.entity = std::move(entity);
    components_.clear();
    spares_.push_back(std::move(s));
}

}  // namespace Engine
