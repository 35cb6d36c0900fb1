/*
 * Decides whether a triangle mesh encloses a volume and which way it winds. Vertices are merged by
 * exact position, then each triangle adds its three directed edges and a signed volume term. The
 * mesh is closed when the edges match their own reversals and the volume is not zero.
 */
#include "engine/render/MeshClosure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace Engine {

MeshClosure ClosureOf(const Mesh& mesh) {
    const std::vector<Vector3>& p = mesh.positions;
    const std::vector<std::uint32_t>& indices = mesh.indices;
    if (indices.empty() || indices.size() % 3 != 0) return MeshClosure::Open;
    // A NaN would break the strict ordering that the sort below relies on.
    for (const Vector3& v : p)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return MeshClosure::Open;
    // Split vertices (seams of normals or uvs) share a position: one id per position.
    std::vector<std::uint32_t> order(p.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto less = [&p](std::uint32_t a, std::uint32_t b) {
        if (p[a].x != p[b].x) return p[a].x < p[b].x;
        if (p[a].y != p[b].y) return p[a].y < p[b].y;
        return p[a].z < p[b].z;
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<std::uint32_t> id(p.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        id[order[k]] = k > 0 && p[order[k]] == p[order[k - 1]] ? id[order[k - 1]] : order[k];

    std::vector<std::uint64_t> edges, reversed;
    edges.reserve(indices.size());
    reversed.reserve(indices.size());
    double volume = 0;
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        if (indices[t] >= p.size() || indices[t + 1] >= p.size() || indices[t + 2] >= p.size()) return MeshClosure::Open;
        const std::uint64_t c[3] = {id[indices[t]], id[indices[t + 1]], id[indices[t + 2]]};
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        for (int e = 0; e < 3; ++e) {
            // Start id in the high half, end id in the low: edge 2 to 5 is stored as 2 << 32 | 5,
            // and its reversal as 5 << 32 | 2.
            edges.push_back(c[e] << 32 | c[(e + 1) % 3]);
            reversed.push_back(c[(e + 1) % 3] << 32 | c[e]);
        }
        const glm::dvec3 a(p[indices[t]]), b(p[indices[t + 1]]), d(p[indices[t + 2]]);
        // Six times the signed volume of the tetrahedron between the triangle and the origin; over
        // a closed surface the parts outside cancel.
        volume += glm::dot(a, glm::cross(b, d));
    }
    if (edges.empty()) return MeshClosure::Open;
    std::sort(edges.begin(), edges.end());
    std::sort(reversed.begin(), reversed.end());
    if (edges != reversed || volume == 0) return MeshClosure::Open;
    return volume > 0 ? MeshClosure::ClosedCounterClockwise : MeshClosure::ClosedClockwise;
}

}  // namespace Engine
