#pragma once
// MeshFilter holds an entity's mesh; MeshRenderer draws it with one shared material per submesh.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace Engine {

class Material;
class Mesh;

class MeshFilter : public Component {
public:
    MeshFilter() = default;
    explicit MeshFilter(std::shared_ptr<const Mesh> mesh) : mesh_(std::move(mesh)) {}

    /// The mesh, read only: it may be shared between entities, so whoever changes the geometry sets a
    /// copy of its own and keeps that. A mesh set with an update is brought up to date first.
    const std::shared_ptr<const Mesh>& GetMesh() const {
        if (update_) update_();
        return mesh_;
    }
    void SetMesh(std::shared_ptr<const Mesh> mesh) {
        mesh_ = std::move(mesh);
        update_ = nullptr;
    }
    /// Sets a mesh whose owner changes it only when it is read (drawn, cut, a collider built from it):
    /// `update` runs before every read until another mesh is set.
    void SetMesh(std::shared_ptr<const Mesh> mesh, std::function<void()> update) {
        mesh_ = std::move(mesh);
        update_ = std::move(update);
    }

private:
    std::shared_ptr<const Mesh> mesh_;
    std::function<void()> update_;
};

class MeshRenderer : public Component {
public:
    /// One material per submesh; the last one also serves any submesh beyond the list.
    std::vector<std::shared_ptr<Material>> materials;
    /// Drawn only while enabled and its entity is active; this flag hides it besides.
    bool visible = true;
    bool castShadows = true;
};

}  // namespace Engine
