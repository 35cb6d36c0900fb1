#pragma once
// Internal to the mesh toolkit: the double-precision triangulator behind caps.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace Engine::detail {

using P2 = glm::dvec2;

/// Triangulates loops of point ids (outer loops counter-clockwise, holes clockwise), appending triples.
void TriangulatePolygons(const std::vector<P2>& pts, const std::vector<std::vector<std::uint32_t>>& loops,
                         std::vector<std::uint32_t>& out);

}  // namespace Engine::detail
