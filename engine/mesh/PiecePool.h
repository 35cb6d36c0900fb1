#pragma once
// PiecePool: the entities of cut pieces, each made in the storage of a piece destroyed before it. A
// piece is a root entity with a mesh filter, a renderer, a convex mesh collider, a rigid body and, when
// parts are cut again, a sliceable. One from the pool is what a newly made one is (its name, ids,
// components in the same order with the same moments, its physics), but its entity, components, name,
// lists and mesh reuse storage, so cutting in play allocates nothing once the pool has spares. Pieces
// come back when destroyed or when their scene unloads. The slice jobs module keeps the runtime's pool.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

class Material;
class Mesh;
class MeshCollider;
class MeshFilter;
class MeshRenderer;
class Scene;
class SliceableAsync;
struct SliceableDef;

/// What a piece is made of; the mesh is copied into the piece's own.
struct PieceDef {
    std::string_view name;
    std::string_view tag;
    int layer = 0;
    Vector3 position{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1, 1, 1};
    const Mesh* mesh = nullptr;
    /// One per submesh of the source; `cap` (when set) follows for the cut face.
    std::span<const std::shared_ptr<Material>> materials;
    std::shared_ptr<Material> cap;
    RigidbodyDef body;
    Vector3 velocity{0, 0, 0};
    Vector3 spin{0, 0, 0};
    /// The sliceable's settings when the piece can be cut again; null gives it none.
    const SliceableDef* sliceable = nullptr;
};

class PiecePool final : public EntityRecycler {
public:
    PiecePool();
    ~PiecePool();
    PiecePool(const PiecePool&) = delete;
    PiecePool& operator=(const PiecePool&) = delete;

    /// A piece as a new root of `scene`, from a spare when there is one.
    Entity& Make(Scene& scene, const PieceDef& def);
    /// Spares enough for `count` pieces, each with room for a mesh of up to `size`.
    void Reserve(std::size_t count, const SliceSize& size);
    std::size_t Spares() const { return spares_.size(); }
    /// True while a piece is being made (its components' moments run then).
    bool Making() const { return making_; }

    /// Takes a destroyed piece back; one that no longer has a piece's components is freed.
    void Recycle(std::unique_ptr<Entity> entity) override;

private:
    struct Spare {
        Spare();
        Spare(Spare&&) noexcept;
        Spare& operator=(Spare&&) noexcept;
        ~Spare();
        std::unique_ptr<Entity> entity;
        std::unique_ptr<MeshFilter> filter;
        std::unique_ptr<MeshRenderer> renderer;
        std::unique_ptr<MeshCollider> collider;
        std::unique_ptr<Rigidbody> body;
        std::unique_ptr<SliceableAsync> sliceable;
        std::shared_ptr<Mesh> mesh;
    };
    static void Reserve(Mesh& mesh, const SliceSize& size);
    void DropOrphans();

    std::vector<Spare> spares_;
    std::vector<std::shared_ptr<Mesh>> meshes_;  // the meshes of the pool's pieces and spares, which may come back to it
    std::vector<std::unique_ptr<Component>> components_;  // Recycle's scratch
    bool making_ = false;
};

}  // namespace Engine
