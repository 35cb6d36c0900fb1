#pragma once
// Measurements of triangle meshes: volume, closedness, welding by position.
#include <cstdint>
#include <vector>

#include "engine/mesh/Mesh.h"

namespace Engine {

/// Signed volume enclosed by the triangles (positive for outward-facing closed meshes).
double MeshVolume(const Mesh& mesh);

/// For each vertex, the index of the first vertex at the same position (within `tolerance`).
std::vector<std::uint32_t> WeldByPosition(const std::vector<Vector3>& positions, float tolerance = 1e-5f);

/// Whether every edge, after welding by position, is shared by exactly two triangles running it in
/// opposite directions (a closed, consistently oriented surface). Degenerate triangles are ignored.
bool IsClosed(const Mesh& mesh, float tolerance = 1e-5f);

/// The number of welded edges that are not shared by exactly one opposite pair (0 when closed).
std::size_t OpenEdgeCount(const Mesh& mesh, float tolerance = 1e-5f);

}  // namespace Engine
