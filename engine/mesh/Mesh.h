#pragma once
// Mesh: triangle geometry in the entity's local space, with submeshes that each take a material.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

/// A range of the index list drawn with one material slot.
struct SubMesh {
    std::uint32_t indexStart = 0;
    std::uint32_t indexCount = 0;
};

struct Bounds {
    Vector3 min{0, 0, 0};
    Vector3 max{0, 0, 0};
    Vector3 Center() const { return (min + max) * 0.5f; }
    Vector3 Size() const { return max - min; }
};

class Mesh {
public:
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;  // one per position
    std::vector<Vector2> uvs;      // one per position (may be empty)
    std::vector<std::uint32_t> indices;  // three per triangle, counter-clockwise seen from outside
    std::vector<SubMesh> submeshes;      // empty means one submesh over all indices

    std::size_t TriangleCount() const { return indices.size() / 3; }
    /// The submeshes, or a single one spanning every index when none were given.
    std::vector<SubMesh> SubMeshesOrWhole() const;
    /// How many submeshes SubMeshesOrWhole gives, without making the list.
    std::size_t SubMeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
    Bounds ComputeBounds() const;
    /// Grows whenever the geometry is changed through MarkChanged; renderers and colliders re-read it then.
    std::uint64_t Version() const { return version_; }
    void MarkChanged() { ++version_; }

private:
    std::uint64_t version_ = 1;
};

}  // namespace Engine
