/*
 * Cuts a closed triangle mesh by a plane in double precision, and separately measures and checks
 * parts that were already cut. ReferenceSlice classifies the vertices once in a Clipper, then runs
 * Side for each side on that same Clipper, so the second pass reuses nodes made by the first. Side
 * clips triangles to polygons, joins their nodes into pieces, chains the leftover edges on the
 * plane into cap loops, and sums volumes per piece. CapArea and SideFaults do not use the Clipper;
 * they read finished meshes directly.
 */
#include "ReferenceSlicer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <tuple>

#include "engine/mesh/MeshQuery.h"

using namespace Engine;

namespace MeshTest {
namespace {

using D3 = glm::dvec3;
using PositionKey = std::array<float, 3>;

// The match is exact: points that differ in the last bit of one coordinate get different keys.
PositionKey KeyOf(const Vector3& p) {
    const Vector3 q = p + Vector3(0.0f);  // -0 and +0 are one position
    return {q.x, q.y, q.z};
}

// A point of the clipped surface: an input vertex (by position) or the crossing of an input edge
// (by its two end positions), so that copies of a seam are one point without any tolerance.
using Node = std::tuple<std::uint32_t, std::uint32_t>;  // (position, position) or (position, none)
// Marks a node as a vertex rather than a crossing, so a vertex's key never equals that of an edge
// starting at the same position.
constexpr std::uint32_t kNoEnd = 0xFFFFFFFFu;

// Holds the mesh by reference, so the mesh must outlive it. Classes and position ids are fixed on
// construction; the node tables grow as sides are clipped.
struct Clipper {
    const Mesh& mesh;
    Plane plane;
    float eps;
    std::map<PositionKey, std::uint32_t> positionIds;
    std::vector<std::uint32_t> positionOf;  // per input vertex
    std::vector<int> cls;
    std::map<Node, std::uint32_t> nodeIds;
    // Indexed by node id, in step with `nodeOnPlane`.
    std::vector<D3> nodePoint;
    std::vector<bool> nodeOnPlane;

    Clipper(const Mesh& m, const Plane& p, float e) : mesh(m), plane(p.Normalized()), eps(e) {
        for (const Vector3& v : mesh.positions) {
            // The current size is the next free id, and emplace keeps the old entry for a known
            // position: positions A, B, A get ids 0, 1, 0.
            positionOf.push_back(positionIds.emplace(KeyOf(v), static_cast<std::uint32_t>(positionIds.size())).first->second);
            const float d = plane.SignedDistance(v);
            // A distance of exactly eps counts as on the plane, class 0.
            cls.push_back(d > eps ? 1 : d < -eps ? -1 : 0);
        }
    }

    // The first caller's point is kept; later calls with the same key get the same id and their
    // point is ignored.
    std::uint32_t NodeId(const Node& key, const D3& point, bool onPlane) {
        auto [it, fresh] = nodeIds.emplace(key, static_cast<std::uint32_t>(nodePoint.size()));
        if (fresh) {
            nodePoint.push_back(point);
            nodeOnPlane.push_back(onPlane);
        }
        return it->second;
    }
    std::uint32_t VertexNode(std::uint32_t i) {
        const D3 n(plane.normal);
        D3 p(mesh.positions[i]);
        // Moves a vertex within eps exactly onto the plane, so that cap edges are flat and add no
        // volume about an origin on the plane.
        if (cls[i] == 0) p -= n * (glm::dot(n, p) - static_cast<double>(plane.distance));
        return NodeId({positionOf[i], kNoEnd}, p, cls[i] == 0);
    }
    std::uint32_t CrossingNode(std::uint32_t i, std::uint32_t j) {
        // Orders the ends by position id, so the triangles on both sides of an edge, which run it
        // in opposite directions, reach the same key and the same arithmetic.
        if (positionOf[j] < positionOf[i]) std::swap(i, j);
        const D3 n(plane.normal), a(mesh.positions[i]), b(mesh.positions[j]);
        const double da = glm::dot(n, a) - plane.distance, db = glm::dot(n, b) - plane.distance;
        // Called only for ends of opposite class. With da = 3 and db = -1 the crossing is 3/4 of
        // the way from a to b; the next line removes the rounding left along the normal.
        D3 p = a + (b - a) * (da / (da - db));
        p -= n * (glm::dot(n, p) - static_cast<double>(plane.distance));
        return NodeId({positionOf[i], positionOf[j]}, p, true);
    }
};

struct UnionFind {
    std::vector<std::uint32_t> parent;
    // Shortens the path while walking up it. `parent` must start with every node as its own root,
    // or the walk does not end where it should.
    std::uint32_t Find(std::uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    void Unite(std::uint32_t a, std::uint32_t b) { parent[Find(a)] = Find(b); }
};

// Builds one side from the shared Clipper; `sign` is 1 for the side the normal points to and -1
// for the other. The order matters: unions through surface edges, then through cap loops, and only
// then the volumes per piece, since a root can change with every union.
ReferenceSide Side(Clipper& c, int sign) {
    const D3 n(c.plane.normal);
    const D3 origin = n * static_cast<double>(c.plane.distance);  // on the plane: the cap adds no volume about it
    const D3 capNormal = sign > 0 ? -n : n;
    std::vector<std::vector<std::uint32_t>> polygons;
    const std::vector<std::uint32_t>& idx = c.mesh.indices;
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        const std::uint32_t v[3] = {idx[t], idx[t + 1], idx[t + 2]};
        std::vector<std::uint32_t> poly;
        if (c.cls[v[0]] == 0 && c.cls[v[1]] == 0 && c.cls[v[2]] == 0) {
            // Lying in the plane: it closes the side it faces away from.
            const D3 a(c.mesh.positions[v[0]]), b(c.mesh.positions[v[1]]), d(c.mesh.positions[v[2]]);
            // A triangle in the plane facing along the normal belongs to the negative side, one
            // facing against it to the positive side, and one without area to neither.
            const double facing = glm::dot(glm::cross(b - a, d - a), n);
            if (facing == 0 || (facing > 0) != (sign < 0)) continue;
            for (std::uint32_t i : v) poly.push_back(c.VertexNode(i));
        } else {
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t i = v[k], j = v[(k + 1) % 3];
                // Walks the corners in order, so the winding is kept. With classes 1, -1, -1 the
                // positive side gets one corner and two crossings, a triangle, and the negative
                // side two crossings and two corners, a quad.
                if (sign * c.cls[i] >= 0) poly.push_back(c.VertexNode(i));
                if (c.cls[i] * c.cls[j] < 0) poly.push_back(c.CrossingNode(i, j));
            }
            const bool onPlaneOnly = std::all_of(poly.begin(), poly.end(), [&](std::uint32_t p) { return c.nodeOnPlane[p]; });
            // A triangle of the other side that touches the plane with a corner or an edge leaves
            // only one or two nodes here and is dropped.
            if (poly.size() < 3 || onPlaneOnly) continue;
        }
        polygons.push_back(std::move(poly));
    }

    // Sized after the clipping, when all nodes of this side exist. Nodes that only the other side
    // uses stay alone in their sets.
    UnionFind pieces{std::vector<std::uint32_t>(c.nodePoint.size())};
    std::iota(pieces.parent.begin(), pieces.parent.end(), 0u);
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> planeEdges;  // directed, with the count of runs
    std::vector<double> volumeOfNode(c.nodePoint.size(), 0.0);
    ReferenceSide side;
    for (const auto& poly : polygons) {
        double volume = 0;
        // Fans the polygon from its first node and adds the signed volume of each tetrahedron with
        // `origin`; single terms may be negative, and only the sum over a closed surface means
        // anything.
        for (std::size_t k = 1; k + 1 < poly.size(); ++k)
            volume += glm::dot(c.nodePoint[poly[0]] - origin,
                               glm::cross(c.nodePoint[poly[k]] - origin, c.nodePoint[poly[k + 1]] - origin)) / 6;
        // Booked on a node, not a piece, because the pieces are not yet fully joined.
        volumeOfNode[poly[0]] += volume;
        side.volume += volume;
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const std::uint32_t a = poly[k], b = poly[(k + 1) % poly.size()];
            pieces.Unite(a, b);
            if (c.nodeOnPlane[a] && c.nodeOnPlane[b]) ++planeEdges[{a, b}];
        }
    }

    // The border: on-plane edges not cancelled by a reverse run. The cap runs it reversed.
    std::multimap<std::uint32_t, std::uint32_t> capEdges;
    for (const auto& [e, count] : planeEdges) {
        const auto back = planeEdges.find({e.second, e.first});
        // An edge shared by two kept polygons runs once each way and leaves 0; one run twice
        // forward and once back leaves 1.
        const int left = count - (back == planeEdges.end() ? 0 : back->second);
        for (int k = 0; k < left; ++k) capEdges.emplace(e.second, e.first);
    }
    // Picks an axis that is not nearly parallel to the normal, so the cross product does not
    // vanish. The frame is right-handed about capNormal, so outer loops come out with positive
    // area and holes with negative.
    const D3 helper = std::abs(capNormal.x) < 0.9 ? D3(1, 0, 0) : D3(0, 1, 0);
    const D3 fu = glm::normalize(glm::cross(helper, capNormal)), fv = glm::cross(capNormal, fu);
    const auto flat = [&](std::uint32_t p) { return glm::dvec2(glm::dot(c.nodePoint[p], fu), glm::dot(c.nodePoint[p], fv)); };
    std::vector<std::vector<glm::dvec2>> loops;
    std::vector<std::uint32_t> loopNode;
    // Every step erases the edge it takes, so the walk ends even on open chains, whose edges are
    // used up without giving a loop.
    while (!capEdges.empty()) {
        const std::uint32_t start = capEdges.begin()->first;
        std::vector<glm::dvec2> loop;
        std::uint32_t at = start;
        for (;;) {
            const auto it = capEdges.find(at);
            if (it == capEdges.end()) break;  // an open chain: not capped
            loop.push_back(flat(at));
            at = it->second;
            capEdges.erase(it);
            if (at == start) {
                loops.push_back(loop);
                loopNode.push_back(start);
                break;
            }
        }
    }
    // Signed area, positive for counter-clockwise loops: the unit square (0,0), (1,0), (1,1),
    // (0,1) gives 1.
    const auto area = [](const std::vector<glm::dvec2>& l) {
        double a = 0;
        for (std::size_t i = 0, j = l.size() - 1; i < l.size(); j = i++) a += (l[j].x - l[i].x) * (l[j].y + l[i].y);
        return a / 2;
    };
    // Even-odd test with a ray towards +x. The height comparison comes first, so a level edge
    // never reaches the division.
    const auto inside = [](const std::vector<glm::dvec2>& l, const glm::dvec2& p) {
        bool in = false;
        for (std::size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
            if ((l[i].y > p.y) != (l[j].y > p.y) && p.x < (l[j].x - l[i].x) * (p.y - l[i].y) / (l[j].y - l[i].y) + l[i].x) in = !in;
        return in;
    };
    // A hole belongs to the smallest outer loop around it: that cap face joins their surfaces.
    for (std::size_t h = 0; h < loops.size(); ++h) {
        const double ah = area(loops[h]);
        // Holes subtract through their sign: an outer loop of 4 with a hole of -1 gives 3.
        side.capArea += ah;
        if (ah >= 0) continue;
        std::size_t best = loops.size();
        for (std::size_t o = 0; o < loops.size(); ++o) {
            const double ao = area(loops[o]);
            if (ao <= 0 || !inside(loops[o], loops[h][0])) continue;
            // With loops nested, the innermost counts: a hole inside outer loops of area 100 and 4
            // goes to the one of 4.
            if (best == loops.size() || ao < area(loops[best])) best = o;
        }
        // In a hollow ball cut through the middle, the outer surface and the cavity share no edge;
        // this union makes them one piece, so the cavity's volume is taken off.
        if (best != loops.size()) pieces.Unite(loopNode[h], loopNode[best]);
    }
    std::map<std::uint32_t, double> pieceVolume;
    // Adding 0 creates the entry, so a piece whose volumes are all 0 is still listed. The loop
    // below skips zeros, which keeps the other side's nodes from appearing as pieces.
    for (const auto& poly : polygons) pieceVolume[pieces.Find(poly[0])] += 0;
    for (std::uint32_t p = 0; p < volumeOfNode.size(); ++p)
        if (volumeOfNode[p] != 0) pieceVolume[pieces.Find(p)] += volumeOfNode[p];
    for (const auto& [root, v] : pieceVolume) side.pieceVolumes.push_back(v);
    // Sorted because the map's order depends on which nodes became roots, which says nothing about
    // the shape.
    std::sort(side.pieceVolumes.begin(), side.pieceVolumes.end());
    return side;
}

}  // namespace

ReferenceCut ReferenceSlice(const Mesh& mesh, const Plane& plane, float planeEpsilon) {
    Clipper c(mesh, plane, planeEpsilon);
    ReferenceCut cut;
    cut.positive = Side(c, 1);
    cut.negative = Side(c, -1);
    return cut;
}

// Each part must have at least one submesh, with the cap last. Triangles facing the wrong way
// subtract, so a flipped cap lowers the sum instead of passing.
double CapArea(const std::vector<Mesh>& parts, const Plane& plane, bool positiveSide) {
    const D3 capNormal = D3(positiveSide ? -plane.normal : plane.normal);
    double sum = 0;
    for (const Mesh& part : parts) {
        const SubMesh cap = part.submeshes.back();
        for (std::uint32_t k = cap.indexStart; k + 3 <= cap.indexStart + cap.indexCount; k += 3) {
            const D3 a(part.positions[part.indices[k]]), b(part.positions[part.indices[k + 1]]), d(part.positions[part.indices[k + 2]]);
            sum += 0.5 * glm::dot(glm::cross(b - a, d - a), capNormal);
        }
    }
    return sum;
}

std::vector<std::string> SideFaults(const std::vector<Mesh>& parts, const Plane& plane, bool positiveSide, double minArea) {
    std::vector<std::string> faults;
    const auto fault = [&](std::string what) {
        // Keeps the first eight faults, so a badly broken mesh still gives a readable list.
        if (faults.size() < 8) faults.push_back(std::move(what));
    };
    const D3 capNormal = D3(positiveSide ? -plane.normal : plane.normal);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Mesh& part = parts[p];
        const std::string name = "part " + std::to_string(p) + ": ";
        std::map<PositionKey, std::uint32_t> ids;
        std::vector<std::uint32_t> id;
        // Vertices at exactly the same position share an id, so copies made for different normals
        // or texture coordinates do not open an edge.
        for (const Vector3& v : part.positions) id.push_back(ids.emplace(KeyOf(v), static_cast<std::uint32_t>(ids.size())).first->second);
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
        const std::uint32_t capStart = part.submeshes.empty() ? 0 : part.submeshes.back().indexStart;
        for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
            const std::uint32_t v[3] = {part.indices[t], part.indices[t + 1], part.indices[t + 2]};
            const std::uint32_t q[3] = {id[v[0]], id[v[1]], id[v[2]]};
            if (q[0] == q[1] || q[1] == q[2] || q[0] == q[2]) fault(name + "triangle " + std::to_string(t / 3) + " has coincident corners");
            const D3 a(part.positions[v[0]]), b(part.positions[v[1]]), d(part.positions[v[2]]);
            const D3 cross = glm::cross(b - a, d - a);
            // Skips triangles already reported for coincident corners. The area is printed in
            // units of 1e-12, since to_string keeps six decimals and would show a tiny area as 0.
            if (0.5 * glm::length(cross) < minArea && q[0] != q[1] && q[1] != q[2] && q[0] != q[2]) fault(name + "triangle " + std::to_string(t / 3) + " has zero area (" + std::to_string(0.5e12 * glm::length(cross)) + "e-12" + (t >= capStart ? ", cap" : "") + ")");
            if (t >= capStart && glm::dot(cross, capNormal) <= 0) fault(name + "cap triangle " + std::to_string(t / 3) + " faces in");
            for (int k = 0; k < 3; ++k) ++edges[{q[k], q[(k + 1) % 3]}];
        }
        for (const auto& [e, count] : edges) {
            const auto back = edges.find({e.second, e.first});
            // In a closed two-manifold each directed edge is run once and its reverse once; a
            // border edge has no reverse, and an edge shared by more faces has a higher count.
            if (count != 1 || back == edges.end() || back->second != 1)
                fault(name + "edge " + std::to_string(e.first) + "-" + std::to_string(e.second) + " is run " + std::to_string(count) +
                      " times and back " + std::to_string(back == edges.end() ? 0 : back->second));
        }
        // Written as a negation so that a volume that is not a number is reported too.
        if (!(MeshVolume(part) > 0)) fault(name + "volume " + std::to_string(MeshVolume(part)));
    }
    return faults;
}

}  // namespace MeshTest
