#pragma once
// Internal to the mesh toolkit: the double-precision triangulator behind caps.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace Engine::detail {

using P2 = glm::dvec2;

/// Triangulates loops of point ids (outer loops counter-clockwise, holes clockwise), appending triples.
void TriangulatePolygons(const std::vector<P2>& pts, std::span<const std::vector<std::uint32_t>> loops,
                         std::vector<std::uint32_t>& out);
/// Makes the calling thread's triangulation scratch large enough for `loops` loops of `points`
/// points in all (holes bridged in included), so that triangulating them allocates nothing.
void ReserveTriangulation(std::size_t points, std::size_t loops);

}  // namespace Engine::detail
