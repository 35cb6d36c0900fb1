/*
 * Derives draw ranges and bounds from a mesh's lists; without submeshes one range covers all
 * indices, and without positions the bounds are zero.
 */
#include "engine/mesh/Mesh.h"

#include <algorithm>

namespace Engine {

std::vector<SubMesh> Mesh::SubMeshesOrWhole() const {
    if (!submeshes.empty()) return submeshes;
    return {SubMesh{0, static_cast<std::uint32_t>(indices.size())}};
}

Bounds Mesh::ComputeBounds() const {
    if (positions.empty()) return {};
    Bounds b{positions[0], positions[0]};
    for (const Vector3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

}  // namespace Engine
