/*
 * Builds prisms from polygons and measures the pieces that a cut leaves behind. The prism's caps
 * come from the engine's triangulation and its walls from the loop edges, all wound outwards so
 * that the result is a closed solid with positive volume. The measuring functions take finished
 * parts and reduce them to numbers that a test can compare.
 */
#include "MeshTestUtil.h"

#include <algorithm>

#include "engine/mesh/MeshQuery.h"

using namespace Engine;

namespace MeshTest {

Mesh Extrude(const std::vector<Vector2>& polygon, float depth) { return Extrude(std::vector<std::vector<Vector2>>{polygon}, depth); }

Mesh Extrude(const std::vector<std::vector<Vector2>>& loops, float depth) {
    Mesh m;
    // The indices count through the points of all loops in order, so the vertices below must be
    // added in that same order.
    const std::vector<std::uint32_t> tris = TriangulateLoops(loops);
    // Top (z = depth) and bottom caps.
    for (int side = 0; side < 2; ++side) {
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        const float z = side == 0 ? depth : 0;
        for (const auto& loop : loops)
            for (const Vector2& p : loop) {
                m.positions.emplace_back(p.x, p.y, z);
                m.normals.emplace_back(0, 0, side == 0 ? 1 : -1);
                m.uvs.emplace_back(p);
            }
        for (std::size_t t = 0; t < tris.size(); t += 3) {
            // The top keeps the triangulation's winding and faces +Z. The bottom swaps two corners
            // to face -Z.
            if (side == 0) m.indices.insert(m.indices.end(), {base + tris[t], base + tris[t + 1], base + tris[t + 2]});
            else m.indices.insert(m.indices.end(), {base + tris[t], base + tris[t + 2], base + tris[t + 1]});
        }
    }
    for (const auto& loop : loops) {
        const auto n = static_cast<std::uint32_t>(loop.size());
        for (std::uint32_t i = 0; i < n; ++i) {
            const Vector2 a = loop[i], b = loop[(i + 1) % n];
            // The edge turned a quarter clockwise: (0,0) to (1,0) gives (0,-1), outwards for a
            // counter-clockwise loop. A clockwise hole gets normals into the hole. Neighbouring
            // points must differ, or a zero vector is normalised.
            const Vector3 normal = glm::normalize(Vector3(b.y - a.y, a.x - b.x, 0));
            const auto base = static_cast<std::uint32_t>(m.positions.size());
            // Each wall has its own four vertices, so edges stay sharp.
            for (const Vector3& p : {Vector3(a, 0), Vector3(b, 0), Vector3(b, depth), Vector3(a, depth)}) {
                m.positions.push_back(p);
                m.normals.push_back(normal);
                m.uvs.emplace_back(p.x + p.y, p.z);
            }
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    return m;
}

double Volume(const std::vector<Mesh>& parts) {
    double v = 0;
    for (const Mesh& m : parts) v += MeshVolume(m);
    return v;
}

float WorstSide(const std::vector<Mesh>& parts, const Plane& plane, float sign) {
    // Starting at 0 caps the result: distances 0.2 and -0.03 give -0.03, and no vertices give 0.
    float worst = 0;
    for (const Mesh& m : parts)
        for (const Vector3& p : m.positions) worst = std::min(worst, sign * plane.SignedDistance(p));
    return worst;
}

std::vector<double> CapTriangleAreas(const Mesh& part, const Vector3& normal) {
    std::vector<double> out;
    // Needs at least one submesh.
    const SubMesh cap = part.submeshes.back();
    for (std::uint32_t k = cap.indexStart; k + 3 <= cap.indexStart + cap.indexCount; k += 3) {
        const glm::dvec3 a = part.positions[part.indices[k]], b = part.positions[part.indices[k + 1]],
                         c = part.positions[part.indices[k + 2]];
        // A triangle wound clockwise as seen against the normal comes out negative, so flipped cap
        // triangles show up.
        out.push_back(0.5 * glm::dot(glm::cross(b - a, c - a), glm::dvec3(normal)));
    }
    return out;
}

}  // namespace MeshTest
