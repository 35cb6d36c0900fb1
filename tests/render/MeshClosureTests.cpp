/*
 * Runs ClosureOf over a table of named meshes and compares the result with the expected closure.
 * Two generated solids, a box and a sphere, serve as the sound inputs. Small helpers take a mesh
 * by value, spoil or alter one thing in the copy and return it, so the shared solids stay intact
 * from row to row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/mesh/Primitives.h"
#include "engine/render/MeshClosure.h"

using namespace Engine;

namespace {

// Swapping the last two corners of a triangle turns 0,1,2 into 0,2,1, which flips its winding and
// moves no vertex. The index count must be a multiple of three, or the last swap reads past the
// end.
Mesh Reversed(Mesh m) {
    for (std::size_t t = 0; t < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
    return m;
}

// The hole leaves three edges walked in one direction only. The mesh needs at least one triangle.
Mesh WithoutFirstTriangle(Mesh m) {
    m.indices.erase(m.indices.begin(), m.indices.begin() + 3);
    return m;
}

// A quad, and the same quad again wound the other way: every edge is walked both ways, yet nothing
// is enclosed.
Mesh DoubleSidedQuad() {
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    return m;
}

// A triangle whose first two corners are one position: it walks no edge and hides nothing.
Mesh WithSliver(Mesh m) {
    // The copied corner gets an index of its own, so the sliver can be recognised only by
    // comparing positions, not indices.
    const auto a = m.indices[0], b = m.indices[1];
    m.positions.push_back(m.positions[a]);
    m.indices.insert(m.indices.end(), {a, static_cast<std::uint32_t>(m.positions.size() - 1), b});
    return m;
}

Mesh WithPosition(Mesh m, const Vector3& p) {
    m.positions[0] = p;
    return m;
}

Mesh WithIndex(Mesh m, std::uint32_t i) {
    m.indices[0] = i;
    return m;
}

}  // namespace

TEST(MeshClosure, OnlyASurfaceWalkingEveryEdgeBothWaysAroundAVolumeIsClosedAndItsWindingIsKnown) {
    const Mesh box = MakeBox({1, 2, 3});  // split vertices per face: closed only by position
    const Mesh sphere = MakeSphere(0.5f, 12, 8);
    // A NaN compares unequal even to itself, so a corner holding one can match no other corner by
    // position.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string what;
        Mesh mesh;
        MeshClosure expected;
    };
    const std::vector<Case> cases = {
        {"box", box, MeshClosure::ClosedCounterClockwise},
        {"sphere", sphere, MeshClosure::ClosedCounterClockwise},
        {"box wound the other way", Reversed(box), MeshClosure::ClosedClockwise},
        {"box with a sliver triangle", WithSliver(box), MeshClosure::ClosedCounterClockwise},
        {"box missing a triangle", WithoutFirstTriangle(box), MeshClosure::Open},
        {"sphere missing a triangle", WithoutFirstTriangle(sphere), MeshClosure::Open},
        {"double-sided quad", DoubleSidedQuad(), MeshClosure::Open},
        {"box with a corner not a number", WithPosition(box, {nan, 0, 0}), MeshClosure::Open},
        {"box with an index past its vertices", WithIndex(box, 1000), MeshClosure::Open},
        {"no triangles", Mesh{}, MeshClosure::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClosureOf(c.mesh), c.expected);
    }
}
