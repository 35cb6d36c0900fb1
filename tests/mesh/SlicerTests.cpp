#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <string>
#include <utility>

#include "MeshTestUtil.h"
#include "ReferenceSlicer.h"
#include "engine/core/Errors.h"
#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/mesh/Primitives.h"

using namespace Engine;
using MeshTest::Extrude;

namespace {

const std::vector<Vector2> kLShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
const std::vector<Vector2> kUShape = {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// Two unit cubes meeting at one corner, the origin: one solid on each side of it.
Mesh CubesTouchingAtACorner() {
    Mesh m;
    for (const Vector3 offset : {Vector3(-0.5f), Vector3(0.5f)}) {
        const Mesh box = MakeBox({1, 1, 1});
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        for (const Vector3& p : box.positions) m.positions.push_back(p + offset);
        m.normals.insert(m.normals.end(), box.normals.begin(), box.normals.end());
        m.uvs.insert(m.uvs.end(), box.uvs.begin(), box.uvs.end());
        for (std::uint32_t i : box.indices) m.indices.push_back(base + i);
    }
    return m;
}

struct CutCase {
    std::string name;
    std::function<Mesh()> build;
    Plane plane;
    std::size_t positiveParts;  // expected part counts with disjoint pieces split
    std::size_t negativeParts;
};

class ClosedCut : public ::testing::TestWithParam<CutCase> {};

// Volumes add up, both sides are closed and on their side, for closed meshes cut in general and
// degenerate ways.
TEST_P(ClosedCut, PartsAreClosedOnTheirSideAndKeepTheVolume) {
    const CutCase& c = GetParam();
    const Mesh mesh = c.build();
    ASSERT_TRUE(IsClosed(mesh));
    const double volume = MeshVolume(mesh);
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "whole");
        SliceDef def;
        def.splitDisjoint = split;
        const SliceResult r = SliceMesh(mesh, c.plane, def);
        EXPECT_EQ(r.positive.parts.size(), split ? c.positiveParts : std::min<std::size_t>(c.positiveParts, 1));
        EXPECT_EQ(r.negative.parts.size(), split ? c.negativeParts : std::min<std::size_t>(c.negativeParts, 1));
        const double sum = MeshTest::Volume(r.positive.parts) + MeshTest::Volume(r.negative.parts);
        EXPECT_NEAR(sum, volume, 1e-4 * volume);
        for (const SliceSide* side : {&r.positive, &r.negative}) {
            for (const Mesh& part : side->parts) {
                EXPECT_EQ(OpenEdgeCount(part), 0u);
                EXPECT_GT(MeshVolume(part), 0.0);
                ASSERT_EQ(part.submeshes.size(), 2u);  // the input's one, then the cap
                EXPECT_EQ(part.normals.size(), part.positions.size());
                EXPECT_EQ(part.uvs.size(), part.positions.size());
            }
        }
        EXPECT_GE(MeshTest::WorstSide(r.positive.parts, c.plane, 1), -1e-5f);
        EXPECT_GE(MeshTest::WorstSide(r.negative.parts, c.plane, -1), -1e-5f);
    }
}

Plane P(Vector3 n, float d) { return {glm::normalize(n), d}; }

INSTANTIATE_TEST_SUITE_P(
    Shapes, ClosedCut,
    ::testing::Values(
        CutCase{"boxMiddle", [] { return MakeBox({1, 2, 3}); }, P({1, 0, 0}, 0.1f), 1, 1},
        CutCase{"boxOblique", [] { return MakeBox({1, 1, 1}); }, P({1, 2, 3}, 0.2f), 1, 1},
        CutCase{"boxThroughEdges", [] { return MakeBox({1, 1, 1}); }, P({1, -1, 0}, 0), 1, 1},
        CutCase{"boxThroughCorner", [] { return MakeBox({1, 1, 1}); }, Plane::FromNormalAndPoint({1, 1, 1}, {0.5f, -0.5f, -0.5f}), 1, 1},
        CutCase{"boxOnTopFace", [] { return MakeBox({1, 1, 1}); }, P({0, 1, 0}, 0.5f), 0, 1},
        CutCase{"boxOnTopFaceFlipped", [] { return MakeBox({1, 1, 1}); }, P({0, -1, 0}, -0.5f), 1, 0},
        CutCase{"boxMissed", [] { return MakeBox({1, 1, 1}); }, P({0, 1, 0}, 5), 0, 1},
        CutCase{"cylinderAcross", [] { return MakeCylinder(0.5f, 2, 32); }, P({0, 1, 0}, 0.3f), 1, 1},
        CutCase{"cylinderAlong", [] { return MakeCylinder(0.5f, 2, 32); }, P({1, 0, 0.2f}, 0.1f), 1, 1},
        CutCase{"cylinderThroughAxis", [] { return MakeCylinder(0.5f, 2, 32); }, P({1, 0, 0}, 0), 1, 1},
        // The top disc is a fan of 2000 triangles around one point, all lying in the plane.
        CutCase{"cylinderOnItsWideTopFan", [] { return MakeCylinder(0.5f, 2, 2000); }, P({0, 1, 0}, 1), 0, 1},
        CutCase{"sphere", [] { return MakeSphere(1, 48, 24); }, P({0.3f, 1, -0.2f}, 0.25f), 1, 1},
        CutCase{"sphereThroughPoles", [] { return MakeSphere(1, 32, 16); }, P({1, 0, 0}, 0), 1, 1},
        CutCase{"capsuleOnEquatorRing", [] { return MakeCapsule(0.5f, 2, 24, 6); }, P({0, 1, 0}, 0.5f), 1, 1},
        CutCase{"torusThroughHole", [] { return MakeTorus(1, 0.3f, 48, 24); }, P({1, 0, 0}, 0.05f), 1, 1},
        CutCase{"torusRing", [] { return MakeTorus(1, 0.3f, 48, 24); }, P({0, 1, 0}, 0.1f), 1, 1},
        CutCase{"torusOneSide", [] { return MakeTorus(1, 0.3f, 48, 24); }, P({1, 0, 0}, 0.8f), 1, 1},
        CutCase{"torusAcrossTheTubeTwice", [] { return MakeTorus(1, 0.3f, 48, 24); }, P({0, 0, 1}, 0.5f), 1, 1},
        CutCase{"lPrismAlong", [] { return Extrude(kLShape, 1); }, P({0, 0, 1}, 0.4f), 1, 1},
        CutCase{"lPrismThroughNotch", [] { return Extrude(kLShape, 1); }, P({0, 1, 0}, 1), 1, 1},
        CutCase{"uPrismProngs", [] { return Extrude(kUShape, 1); }, P({0, 1, 0}, 1.5f), 2, 1},
        // Solids that meet at a point are two pieces: pieces join along edges, not at points.
        CutCase{"cubesTouchingAtACorner", CubesTouchingAtACorner, P({1, 0, 0}, 0.5f), 1, 2},
        CutCase{"cubesTouchingAtACornerCutThroughIt", CubesTouchingAtACorner, P({1, 1, 0}, 0), 1, 1}),
    [](const auto& info) { return info.param.name; });

// A ring-shaped cut of a torus lying flat: one cap with a hole, and every cap triangle faces outward
// (no overlaps): their areas add up to the ring's area.
TEST(SlicerCaps, RingCrossSectionIsCappedWithItsHole) {
    const Mesh torus = MakeTorus(1, 0.3f, 64, 32);
    const Plane plane{{0, 1, 0}, 0};
    const SliceResult r = SliceMesh(torus, plane);
    ASSERT_TRUE(r.Divided());
    const Mesh& lower = r.negative.parts.at(0);
    const std::vector<double> areas = MeshTest::CapTriangleAreas(lower, plane.normal);
    for (double a : areas) EXPECT_GE(a, -1e-9);
    // The cross-section is the ring between two regular 64-gons of radii 1.3 and 0.7.
    const double polygon = 0.5 * 64 * std::sin(2 * std::numbers::pi / 64);
    EXPECT_NEAR(std::accumulate(areas.begin(), areas.end(), 0.0), polygon * (1.3 * 1.3 - 0.7 * 0.7), 1e-4);
    for (std::uint32_t k = lower.submeshes[1].indexStart; k < lower.indices.size(); ++k)
        EXPECT_EQ(lower.normals[lower.indices[k]], plane.normal);
}

// One mesh of a solid rod inside two rings: the section has three outer loops and two holes, and
// the plane runs exactly through the rings' vertices.
TEST(SlicerCaps, NestedLoopsAreCappedAroundTheirOwnHoles) {
    Mesh nested;
    for (const Mesh& m : {MakeCylinder(0.5f, 2, 16), MakeTorus(1, 0.2f, 16, 8), MakeTorus(2, 0.2f, 16, 8)}) {
        const auto base = static_cast<std::uint32_t>(nested.positions.size());
        nested.positions.insert(nested.positions.end(), m.positions.begin(), m.positions.end());
        nested.normals.insert(nested.normals.end(), m.normals.begin(), m.normals.end());
        nested.uvs.insert(nested.uvs.end(), m.uvs.begin(), m.uvs.end());
        for (std::uint32_t i : m.indices) nested.indices.push_back(base + i);
    }
    const Plane plane{{0, 1, 0}, 0};
    SliceDef def;
    def.splitDisjoint = true;
    const SliceResult r = SliceMesh(nested, plane, def);
    ASSERT_EQ(r.positive.parts.size(), 3u);
    ASSERT_EQ(r.negative.parts.size(), 3u);
    const auto polygon = [](double radius) { return 0.5 * 16 * radius * radius * std::sin(2 * std::numbers::pi / 16); };
    const double expected = polygon(0.5) + polygon(1.2) - polygon(0.8) + polygon(2.2) - polygon(1.8);
    double capped = 0;
    for (const Mesh& part : r.negative.parts) {
        EXPECT_TRUE(IsClosed(part));
        for (double a : MeshTest::CapTriangleAreas(part, plane.normal)) {
            EXPECT_GE(a, -1e-9);
            capped += a;
        }
    }
    EXPECT_NEAR(capped, expected, 1e-4);
    EXPECT_NEAR(MeshTest::Volume(r.positive.parts) + MeshTest::Volume(r.negative.parts), MeshVolume(nested), 1e-4 * MeshVolume(nested));
}

// Concave cross-sections are capped without overlaps and cover exactly the shape.
TEST(SlicerCaps, ConcaveCrossSectionsAreCoveredOnce) {
    struct Shape {
        const std::vector<Vector2>* polygon;
        double area;
    };
    for (const Shape& s : {Shape{&kLShape, 3.0}, Shape{&kUShape, 5.0}}) {
        const Mesh prism = Extrude(*s.polygon, 1);
        for (const Plane& plane : {Plane{{0, 0, 1}, 0.5f}, Plane{{0, 0, -1}, -0.25f}}) {
            const SliceResult r = SliceMesh(prism, plane);
            ASSERT_TRUE(r.Divided());
            for (const SliceSide* side : {&r.positive, &r.negative}) {
                const Vector3 capNormal = side == &r.positive ? -plane.normal : plane.normal;
                const std::vector<double> areas = MeshTest::CapTriangleAreas(side->parts.at(0), capNormal);
                for (double a : areas) EXPECT_GE(a, -1e-9);
                EXPECT_NEAR(std::accumulate(areas.begin(), areas.end(), 0.0), s.area, 1e-5);
            }
        }
    }
}

// A loose square lying in the plane, facing up, beside a box the plane cuts: the square goes to the
// lower side, whose border is then more than the upper side's run backwards. Each side still caps its
// own border: the upper side the box's section, the lower side the section and the square's back.
TEST(SlicerCaps, EachSideCapsItsOwnBorderWhenTheyDiffer) {
    Mesh mesh = MakeBox({1, 1, 1});
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    for (const Vector3& p : {Vector3(2, 0, 0), Vector3(2, 0, 0.5f), Vector3(2.5f, 0, 0.5f), Vector3(2.5f, 0, 0)}) {
        mesh.positions.push_back(p);
        mesh.normals.emplace_back(0, 1, 0);
        mesh.uvs.emplace_back(0, 0);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
    const Plane plane{{0, 1, 0}, 0};
    const SliceResult r = SliceMesh(mesh, plane);
    ASSERT_TRUE(r.Divided());
    const Mesh& upper = r.positive.parts.at(0);
    const Mesh& lower = r.negative.parts.at(0);
    EXPECT_EQ(OpenEdgeCount(upper), 0u);
    const auto sum = [](const std::vector<double>& areas) { return std::accumulate(areas.begin(), areas.end(), 0.0); };
    EXPECT_NEAR(sum(MeshTest::CapTriangleAreas(upper, -plane.normal)), 1.0, 1e-6);
    // The square's back faces down (seen from above its area counts against the section's); it may
    // take the other diagonal than the square's front, so only the areas are compared here.
    EXPECT_NEAR(sum(MeshTest::CapTriangleAreas(lower, plane.normal)), 1.0 - 0.25, 1e-6);
}

TEST(SlicerCaps, CapUvsArePlaneCoordinatesScaled) {
    SliceDef def;
    def.capUvScale = 2;
    const SliceResult r = SliceMesh(MakeBox({1, 1, 1}), {{0, 1, 0}, 0}, def);
    const Mesh& part = r.negative.parts.at(0);
    float minU = 1e9f, maxU = -1e9f;
    for (std::uint32_t k = part.submeshes[1].indexStart; k < part.indices.size(); ++k) {
        minU = std::min(minU, part.uvs[part.indices[k]].x);
        maxU = std::max(maxU, part.uvs[part.indices[k]].x);
    }
    EXPECT_NEAR(maxU - minU, 2.0f, 1e-5f);  // the unit box's section is one unit wide, times two
}

TEST(SlicerOptions, WithoutCapsTheCutIsLeftOpen) {
    SliceDef def;
    def.cap = false;
    const SliceResult r = SliceMesh(MakeSphere(1, 16, 8), {{0, 1, 0}, 0.1f}, def);
    ASSERT_TRUE(r.Divided());
    EXPECT_GT(OpenEdgeCount(r.positive.parts[0]), 0u);
    EXPECT_EQ(r.positive.parts[0].submeshes[1].indexCount, 0u);
}

// The same cut gives the same result bit for bit, whatever the heap held before.
TEST(SlicerOptions, TheSameCutGivesTheSameResult) {
    const Mesh torus = MakeTorus(1, 0.3f, 64, 32);
    const Plane plane = Plane::FromNormalAndPoint({0.3f, 1, 0.2f}, {0.05f, 0.1f, -0.02f});
    SliceDef def;
    def.splitDisjoint = true;
    const SliceResult first = SliceMesh(torus, plane, def);
    {
        // Freed blocks of about the cut's sizes, left full of other values.
        std::vector<std::vector<std::uint32_t>> junk;
        for (std::size_t size : {torus.positions.size(), torus.indices.size() / 3, 4 * torus.positions.size()})
            junk.emplace_back(size, 0xA5A5A5A5u);
    }
    const SliceResult second = SliceMesh(torus, plane, def);
    for (const auto& [a, b] : {std::pair{&first.positive, &second.positive}, std::pair{&first.negative, &second.negative}}) {
        ASSERT_EQ(a->parts.size(), b->parts.size());
        for (std::size_t i = 0; i < a->parts.size(); ++i) {
            const Mesh &x = a->parts[i], &y = b->parts[i];
            EXPECT_EQ(x.positions, y.positions);
            EXPECT_EQ(x.normals, y.normals);
            EXPECT_EQ(x.uvs, y.uvs);
            EXPECT_EQ(x.indices, y.indices);
            ASSERT_EQ(x.submeshes.size(), y.submeshes.size());
            for (std::size_t s = 0; s < x.submeshes.size(); ++s) {
                EXPECT_EQ(x.submeshes[s].indexStart, y.submeshes[s].indexStart);
                EXPECT_EQ(x.submeshes[s].indexCount, y.submeshes[s].indexCount);
            }
        }
    }
}

// A result kept from cut to cut: each cut into it equals a fresh cut, and once its arrays are large
// enough a later cut builds in them instead of making new ones.
TEST(SlicerOptions, CuttingIntoAKeptResultGivesAFreshCutsResultInTheSameStorage) {
    const Mesh sausage = MakeCylinder(0.3f, 3.4f, 24);
    SliceResult kept;
    const Vector3* storage[2] = {nullptr, nullptr};
    for (float x : {1.2f, 0.4f, 0.1f, 0.9f}) {
        SCOPED_TRACE(x);
        const Plane plane = Plane::FromNormalAndPoint({0, 1, 0.05f}, {0, x - 1.7f, 0});
        SliceMesh(sausage, plane, {}, kept);
        const SliceResult fresh = SliceMesh(sausage, plane);
        for (const auto& [a, b] : {std::pair{&kept.positive, &fresh.positive}, std::pair{&kept.negative, &fresh.negative}}) {
            ASSERT_EQ(a->parts.size(), 1u);
            ASSERT_EQ(b->parts.size(), 1u);
            EXPECT_EQ(a->parts[0].positions, b->parts[0].positions);
            EXPECT_EQ(a->parts[0].indices, b->parts[0].indices);
            EXPECT_EQ(a->parts[0].submeshes.size(), b->parts[0].submeshes.size());
        }
        // The sides are at their largest in the first cut; later ones fit in its arrays.
        const Vector3* now[2] = {kept.positive.parts[0].positions.data(), kept.negative.parts[0].positions.data()};
        if (storage[0]) {
            EXPECT_EQ(now[0], storage[0]);
            EXPECT_EQ(now[1], storage[1]);
        }
        if (!storage[0]) {
            // Make room for any later cut of this mesh, as a caller that knows its mesh would.
            for (Mesh* m : {&kept.positive.parts[0], &kept.negative.parts[0]}) {
                m->positions.reserve(2 * sausage.positions.size());
                m->normals.reserve(2 * sausage.positions.size());
                m->uvs.reserve(2 * sausage.positions.size());
                m->indices.reserve(2 * sausage.indices.size());
            }
            storage[0] = kept.positive.parts[0].positions.data();
            storage[1] = kept.negative.parts[0].positions.data();
        }
    }
}

TEST(SlicerOptions, SubmeshesAreKeptAndTheCapComesLast) {
    Mesh box = MakeBox({1, 1, 1});
    box.submeshes = {{0, 18}, {18, 18}};  // three faces each
    const SliceResult r = SliceMesh(box, {{1, 0, 0}, 0});
    for (const SliceSide* side : {&r.positive, &r.negative}) {
        ASSERT_EQ(side->parts.size(), 1u);
        const Mesh& part = side->parts[0];
        ASSERT_EQ(part.submeshes.size(), 3u);
        EXPECT_GT(part.submeshes[0].indexCount, 0u);
        EXPECT_GT(part.submeshes[1].indexCount, 0u);
        EXPECT_GT(part.submeshes[2].indexCount, 0u);
        EXPECT_EQ(part.submeshes[2].indexStart + part.submeshes[2].indexCount, part.indices.size());
        EXPECT_TRUE(IsClosed(part));
    }
}

TEST(SlicerDegenerate, OpenAndBrokenInputGivesASoundResult) {
    // A single triangle crossing the plane: split, no cap (its border is not a loop).
    Mesh tri;
    tri.positions = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.normals.assign(3, {0, 0, 1});
    tri.indices = {0, 1, 2};
    SliceResult r = SliceMesh(tri, {{1, 0, 0}, 0.25f});
    ASSERT_TRUE(r.Divided());
    EXPECT_EQ(r.positive.parts[0].submeshes[1].indexCount, 0u);
    EXPECT_NEAR(MeshTest::WorstSide(r.positive.parts, {{1, 0, 0}, 0.25f}, 1), 0.0f, 1e-6f);

    // Out-of-range indices and an empty mesh are skipped, not read.
    Mesh broken = tri;
    broken.indices = {0, 1, 7, 0, 1, 2};
    r = SliceMesh(broken, {{1, 0, 0}, 0.25f});
    EXPECT_TRUE(r.Divided());
    // A vertex with a NaN position counts as on the plane and welds with nothing; the cut still ends.
    Mesh nan = MakeBox({1, 1, 1});
    nan.positions[0].x = std::numeric_limits<float>::quiet_NaN();
    r = SliceMesh(nan, {{1, 0, 0}, 0.1f});
    EXPECT_TRUE(r.Divided());
    r = SliceMesh(Mesh{}, {{0, 1, 0}, 0});
    EXPECT_FALSE(r.Divided());
    EXPECT_TRUE(r.positive.Empty());
    EXPECT_TRUE(r.negative.Empty());
}

// Submesh ranges that overlap or start off a multiple of three are cut as listed, each on its own.
TEST(SlicerDegenerate, OverlappingAndMisalignedSubmeshRangesAreCutAsListed) {
    Mesh box = MakeBox({1, 1, 1});
    Mesh whole = box;
    whole.submeshes = {{0, 36}};
    box.submeshes = {{0, 36}, {1, 33}, {0, 36}};
    const Plane plane = Plane::FromNormalAndPoint({1, 0.2f, 0.1f}, {0.1f, 0, 0});
    const SliceResult r = SliceMesh(box, plane);
    const SliceResult reference = SliceMesh(whole, plane);
    for (const auto& [side, ref] : {std::pair{&r.positive, &reference.positive}, std::pair{&r.negative, &reference.negative}}) {
        ASSERT_EQ(side->parts.size(), 1u);
        const Mesh& part = side->parts[0];
        ASSERT_EQ(part.submeshes.size(), 4u);  // three ranges, then the cap
        // The ranges over the whole box are cut as the box alone is.
        EXPECT_EQ(part.submeshes[0].indexCount, ref->parts.at(0).submeshes[0].indexCount);
        EXPECT_EQ(part.submeshes[2].indexCount, ref->parts.at(0).submeshes[0].indexCount);
        EXPECT_GT(part.submeshes[1].indexCount, 0u);
        // The ranges follow each other and every index names a vertex.
        std::uint32_t at = 0;
        for (const SubMesh& sm : part.submeshes) {
            EXPECT_EQ(sm.indexStart, at);
            at += sm.indexCount;
        }
        EXPECT_EQ(at, part.indices.size());
        EXPECT_LT(*std::max_element(part.indices.begin(), part.indices.end()), part.positions.size());
    }
}

// "Points on the cut closer than the tolerance are one point", also when an earlier point that is
// not that close already sits in the same weld cell.
TEST(SlicerDegenerate, CutPointsCloserThanTheToleranceAreOnePoint) {
    // Thin vertical triangles, each crossing z = 0 at (x, 0, 0) and (x, 0.5, 0).
    Mesh soup;
    for (float x : {0.01f, 0.17f, 0.25f}) {
        const auto base = static_cast<std::uint32_t>(soup.positions.size());
        soup.positions.insert(soup.positions.end(), {{x, 0, -1}, {x, 0, 1}, {x, 1, 1}});
        soup.normals.insert(soup.normals.end(), 3, {1, 0, 0});
        soup.indices.insert(soup.indices.end(), {base, base + 1, base + 2});
    }
    SliceDef def;
    def.weldTolerance = 0.1f;  // cells 0.2 wide: 0.01 and 0.17 share one, 0.25 is 0.08 from 0.17
    const SliceResult r = SliceMesh(soup, {{0, 0, 1}, 0}, def);
    std::vector<Vector3> onCut;
    for (const SliceSide* side : {&r.positive, &r.negative})
        for (const Mesh& part : side->parts)
            for (const Vector3& p : part.positions)
                if (std::abs(p.z) < 1e-6f) onCut.push_back(p);
    ASSERT_FALSE(onCut.empty());
    for (const Vector3& a : onCut)
        for (const Vector3& b : onCut)
            if (a != b) {
                EXPECT_GT(glm::length(a - b), def.weldTolerance) << ToString(a) << " and " << ToString(b);
            }
}

TEST(SlicerOptions, UnusableSettingsAreRejectedAndAZeroToleranceWeldsOnlyEqualPoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Bad {
        float planeEpsilon, weldTolerance, capUvScale;
    };
    for (const Bad& b : {Bad{-1e-6f, 1e-5f, 1}, Bad{nan, 1e-5f, 1}, Bad{1e-6f, -1e-5f, 1}, Bad{1e-6f, nan, 1}, Bad{1e-6f, inf, 1},
                         Bad{1e-6f, 1e-5f, nan}}) {
        SliceDef def;
        def.planeEpsilon = b.planeEpsilon;
        def.weldTolerance = b.weldTolerance;
        def.capUvScale = b.capUvScale;
        EXPECT_THROW(SliceMesh(MakeBox(), {{0, 1, 0}, 0}, def), EngineError);
    }
    SliceDef exact;
    exact.weldTolerance = 0;
    const Mesh sphere = MakeSphere(1, 24, 12);
    const SliceResult r = SliceMesh(sphere, Plane::FromNormalAndPoint({0.3f, 1, 0.2f}, {0, 0.1f, 0}), exact);
    ASSERT_TRUE(r.Divided());
    for (const SliceSide* side : {&r.positive, &r.negative}) EXPECT_EQ(OpenEdgeCount(side->parts.at(0)), 0u);
    EXPECT_NEAR(MeshTest::Volume(r.positive.parts) + MeshTest::Volume(r.negative.parts), MeshVolume(sphere), 1e-4 * MeshVolume(sphere));
}

TEST(PlaneTest, ABadPlaneIsRejected) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(Plane::FromNormalAndPoint({0, 0, 0}, {1, 2, 3}), EngineError);
    EXPECT_THROW(Plane::FromNormalAndPoint({0, 1, 0}, {nan, 0, 0}), EngineError);
    EXPECT_THROW(SliceMesh(MakeBox(), Plane{{0, 0, 0}, 0}), EngineError);
    EXPECT_THROW(SliceMesh(MakeBox(), Plane{{0, 1, 0}, std::numeric_limits<float>::infinity()}), EngineError);
    EXPECT_NO_THROW(SliceMesh(MakeBox(), Plane{{0, 2, 0}, 0.25f}));  // a long normal is scaled, not refused
}

TEST(PlaneTest, TransformedPlaneHoldsTheSamePoints) {
    const Plane world = Plane::FromNormalAndPoint({1, 2, 0}, {3, 1, -2});
    Matrix4 m = glm::translate(Matrix4(1), Vector3(1, -2, 5));
    m = glm::rotate(m, 0.7f, glm::normalize(Vector3(1, 1, 0)));
    m = glm::scale(m, Vector3(2, 0.5f, 3));
    const Plane local = world.Transformed(glm::inverse(m));  // world to local
    for (const Vector3 local0 : {Vector3(0.3f, 0.1f, 2), Vector3(-1, 4, 0.5f)}) {
        // Any local point's side and distance ratio agree with its world image.
        const Vector3 w = Vector3(m * glm::vec4(local0, 1));
        EXPECT_EQ(std::signbit(world.SignedDistance(w)), std::signbit(local.SignedDistance(local0)));
    }
    const Vector3 onWorld(3, 1, -2);
    const Vector3 onLocal = Vector3(glm::inverse(m) * glm::vec4(onWorld, 1));
    EXPECT_NEAR(local.SignedDistance(onLocal), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(local.normal), 1.0f, 1e-6f);
}

}  // namespace

namespace {

// Many seeded planes through and near each shape, including planes snapped onto vertex positions:
// whatever the cut, the parts stay closed and keep the volume.
TEST(SlicerRobustness, SeededPlanesAlwaysGiveClosedPartsThatKeepTheVolume) {
    const std::vector<std::pair<std::string, Mesh>> shapes = {
        {"box", MakeBox({1, 2, 0.5f})},       {"sphere", MakeSphere(1, 20, 12)},
        {"torus", MakeTorus(1, 0.35f, 24, 12)}, {"capsule", MakeCapsule(0.4f, 2, 12, 4)},
        {"uPrism", Extrude(kUShape, 1)},
    };
    std::uint64_t state = 12345;
    auto next = [&] {  // a small local generator keeps the cases fixed
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((state >> 40) & 0xFFFFFF) / static_cast<float>(0xFFFFFF) * 2 - 1;
    };
    for (const auto& [name, mesh] : shapes) {
        const double volume = MeshVolume(mesh);
        for (int i = 0; i < 60; ++i) {
            Vector3 n(next(), next(), next());
            if (glm::length(n) < 1e-3f) n = {0, 1, 0};
            if (i % 4 == 0) {  // axis-like normals
                n = {std::round(n.x), std::round(n.y), std::round(n.z)};
                if (n == Vector3(0)) n = {0, 0, 1};
            }
            // Every third plane passes exactly through a vertex of the mesh.
            const Vector3 through = i % 3 == 0 ? mesh.positions[static_cast<std::size_t>(i * 7) % mesh.positions.size()]
                                               : Vector3(next(), next(), next()) * 0.8f;
            const Plane plane = Plane::FromNormalAndPoint(n, through);
            SliceDef def;
            def.splitDisjoint = i % 2 == 0;
            const SliceResult r = SliceMesh(mesh, plane, def);
            SCOPED_TRACE(name + " plane " + std::to_string(i));
            double sum = 0;
            for (const SliceSide* side : {&r.positive, &r.negative})
                for (const Mesh& part : side->parts) {
                    EXPECT_EQ(OpenEdgeCount(part), 0u);
                    sum += MeshVolume(part);
                }
            EXPECT_NEAR(sum, volume, 1e-4 * volume);
            EXPECT_GE(MeshTest::WorstSide(r.positive.parts, plane, 1), -1e-5f);
            EXPECT_GE(MeshTest::WorstSide(r.negative.parts, plane, -1), -1e-5f);
        }
    }
}

// A loop triangulated alone gives n - 2 triangles over its own points, every point used: for a long
// concave crescent (the ear walk's worst case) the triangles tile it exactly, and for loops without
// a proper ear (self-crossing, all points on a line) the walk still ends and closes the loop.
TEST(Triangulation, EveryLoopGivesItsTrianglesAndUsesEveryPoint) {
    std::vector<Vector2> crescent;
    constexpr int kArc = 180;
    for (int i = 0; i <= kArc; ++i) {  // outer arc counter-clockwise, inner arc back
        const float a = std::numbers::pi_v<float> * static_cast<float>(i) / kArc;
        crescent.emplace_back(std::cos(a), std::sin(a));
    }
    for (int i = kArc - 1; i >= 1; --i) {
        const float a = std::numbers::pi_v<float> * static_cast<float>(i) / kArc;
        crescent.emplace_back(0.8f * std::cos(a), 0.5f * std::sin(a));
    }
    // Many reflex corners that are clipped one after another: teeth along a bar, and a spiral arm.
    std::vector<Vector2> comb = {{0, 0}, {31, 0}, {31, 1}};
    for (int t = 30; t >= 0; --t) {
        comb.emplace_back(static_cast<float>(t) + 0.5f, 4);
        comb.emplace_back(static_cast<float>(t), 1);
    }
    std::vector<Vector2> spiral;
    constexpr int kTurnSteps = 60, kSteps = 3 * kTurnSteps;  // three turns, out along the outside, back inside
    for (int i = 0; i <= kSteps; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kTurnSteps;
        const float r = 1 + static_cast<float>(i) / kTurnSteps;
        spiral.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    for (int i = kSteps; i >= 0; --i) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kTurnSteps;
        const float r = 0.6f + static_cast<float>(i) / kTurnSteps;
        spiral.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    const auto area = [](const std::vector<Vector2>& l) {
        double sum = 0;
        for (std::size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
            sum += (static_cast<double>(l[j].x) - l[i].x) * (static_cast<double>(l[j].y) + l[i].y);
        return sum / 2;
    };
    const struct {
        std::string name;
        std::vector<Vector2> loop;
        bool tiles;  // a simple loop: its triangles face one way and add up to its area
    } cases[] = {
        {"crescent", crescent, true},
        {"comb", comb, true},
        {"spiral", spiral, true},
        {"u-shape", kUShape, true},
        {"bow-tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false},
        {"star crossing itself", {{0, 0}, {2, 1}, {-1, 1}, {1, 0}, {0.5f, 2}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1.5f, 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> tris = TriangulateLoops({c.loop});
        ASSERT_EQ(tris.size(), 3 * (c.loop.size() - 2));
        std::vector<bool> used(c.loop.size(), false);
        for (std::uint32_t i : tris) {
            ASSERT_LT(i, c.loop.size());
            used[i] = true;
        }
        EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
        if (!c.tiles) continue;
        double sum = 0;
        for (std::size_t t = 0; t < tris.size(); t += 3) {
            const double a = area({c.loop[tris[t]], c.loop[tris[t + 1]], c.loop[tris[t + 2]]});
            EXPECT_GE(a, -1e-9);
            sum += a;
        }
        EXPECT_NEAR(sum, area(c.loop), 1e-6 * area(c.loop));
    }
}

}  // namespace

namespace {

// Which sides hold a vertex at the position of input vertex 0 (projected onto the plane when it
// lies on it): both when it is on the plane, else its own side.
struct Holding {
    bool positive, negative;
};
Holding SidesHolding(const SliceResult& r, float x) {
    const auto holds = [x](const SliceSide& side) {
        for (const Mesh& part : side.parts)
            for (const Vector3& p : part.positions)
                if (p.x == x) return true;
        return false;
    };
    return {holds(r.positive), holds(r.negative)};
}

// A vertex exactly at the plane tolerance lies on the plane; one float step past it lies on its
// side, unless it is within the weld tolerance of the plane and its edges cross the plane within
// the weld tolerance of its foot (then it lies on it).
TEST(SlicerTolerance, AVertexAtExactlyTheToleranceLiesOnThePlane) {
    const float zero = 0, quarter = 0.25f;
    const struct {
        const char* name;
        float tolerance, weld, distance;
        bool positive, negative;  // which sides hold the vertex
    } cases[] = {
        {"tolerance 0, on the plane", zero, zero, 0.0f, true, true},
        {"tolerance 0, the least distance above", zero, zero, std::nextafter(zero, 1.0f), true, false},
        {"tolerance 0, the least distance below", zero, zero, std::nextafter(zero, -1.0f), false, true},
        {"at the tolerance above", quarter, zero, quarter, true, true},
        {"at the tolerance below", quarter, zero, -quarter, true, true},
        {"just past the tolerance above", quarter, zero, std::nextafter(quarter, 1.0f), true, false},
        {"just past the tolerance below", quarter, zero, std::nextafter(-quarter, -1.0f), false, true},
        // Its edges cross 0.2 from its foot: welded there, crossings could fold the surface.
        {"just past the tolerance, within the weld tolerance", quarter, 0.3f, std::nextafter(quarter, 1.0f), true, true},
        {"just past the tolerance, farther than the weld tolerance", quarter, 0.24f, std::nextafter(quarter, 1.0f), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Vertex 0 at the tested distance from the plane y = 0; the other two on either side of it.
        Mesh tri;
        tri.positions = {{0, c.distance, 0}, {1, 1, 0}, {1, -1, 0}};
        tri.normals.assign(3, {0, 0, 1});
        tri.indices = {0, 1, 2};
        SliceDef def;
        def.planeEpsilon = c.tolerance;
        def.weldTolerance = c.weld;
        const SliceResult r = SliceMesh(tri, {{0, 1, 0}, 0}, def);
        const Holding h = SidesHolding(r, 0);
        EXPECT_EQ(h.positive, c.positive);
        EXPECT_EQ(h.negative, c.negative);
    }
}

// Whether a vertex near the plane snaps onto it is decided from all its triangles, also those
// visited before the one whose edge decides it, however the submeshes list the triangles.
TEST(SlicerTolerance, ANearVertexSnapsForEveryTriangleAroundItWhateverTheSubmeshOrder) {
    // Vertex 0 a float step past the tolerance below y = 0. The first triangle's other corners lie
    // above, far off, so its edges cross the plane 2 from the vertex's foot: unsnapped it would be
    // split, snapped it lies above, touching the plane. The second triangle's edge to (0.5, 1)
    // crosses 0.1 from the foot, within the weld tolerance, and decides the snap.
    Mesh fan;
    const float y = std::nextafter(-0.25f, -1.0f);
    fan.positions = {{0, y, 0}, {0.5f, 1, 0}, {1, -1, 0}, {-10, 1, 0}, {-10, 2, 0}};
    fan.normals.assign(5, {0, 0, 1});
    fan.indices = {0, 3, 4, 0, 1, 2};
    SliceDef def;
    def.cap = false;
    def.planeEpsilon = 0.25f;
    def.weldTolerance = 0.3f;
    // Each side's triangles as corner positions, each turned to start at its least corner, sorted.
    using Corners = std::array<std::array<float, 3>, 3>;
    const auto triangles = [](const SliceSide& side) {
        std::vector<Corners> out;
        for (const Mesh& part : side.parts)
            for (std::size_t k = 0; k + 2 < part.indices.size(); k += 3) {
                Corners c;
                for (int i = 0; i < 3; ++i) {
                    const Vector3& p = part.positions[part.indices[k + i]];
                    c[i] = {p.x, p.y, p.z};
                }
                std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
                out.push_back(c);
            }
        std::sort(out.begin(), out.end());
        return out;
    };
    const struct {
        const char* name;
        std::vector<SubMesh> submeshes;
    } cases[] = {
        {"one submesh", {}},
        {"two in order", {{0, 3}, {3, 3}}},
        {"two in reverse order", {{3, 3}, {0, 3}}},
    };
    std::vector<Corners> expected[2];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = fan;
        mesh.submeshes = c.submeshes;
        const SliceResult r = SliceMesh(mesh, {{0, 1, 0}, 0}, def);
        // Snapped: the vertex is on the plane, at its foot, on both sides, and nowhere above it.
        EXPECT_TRUE(SidesHolding(r, 0).positive);
        EXPECT_TRUE(SidesHolding(r, 0).negative);
        for (const SliceSide* side : {&r.positive, &r.negative}) {
            for (const Mesh& part : side->parts) {
                for (const Vector3& p : part.positions) {
                    if (p.x == 0) {
                        EXPECT_EQ(p.y, 0.0f);
                    }
                }
            }
        }
        const std::vector<Corners> sides[2] = {triangles(r.positive), triangles(r.negative)};
        if (expected[0].empty()) {
            expected[0] = sides[0];
            expected[1] = sides[1];
            EXPECT_EQ(sides[0].size(), 2u);  // the whole first triangle and the second's upper piece
            EXPECT_EQ(sides[1].size(), 1u);  // the second's lower piece
        }
        EXPECT_EQ(sides[0], expected[0]);
        EXPECT_EQ(sides[1], expected[1]);
    }
}

// The cut points of a mesh do not depend on how its vertices are numbered, nor on whether its
// triangles share vertices or each carry their own copies (as at seams): bit for bit.
TEST(SlicerOptions, CutPointsDoNotDependOnVertexNumbering) {
    const Mesh sphere = MakeSphere(1, 24, 12);  // its UV seam already duplicates a column of vertices
    const Plane plane = Plane::FromNormalAndPoint({0.3f, 1, 0.2f}, {0.05f, 0.1f, -0.02f});
    std::uint64_t state = 99;
    const auto next = [&](std::size_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>((state >> 33) % n);
    };
    // Vertices renumbered at random, triangles reordered and their corners turned (same facing).
    Mesh renumbered = sphere;
    std::vector<std::uint32_t> order(sphere.positions.size());
    std::iota(order.begin(), order.end(), 0u);
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[next(i)]);
    for (std::size_t i = 0; i < order.size(); ++i) {
        renumbered.positions[order[i]] = sphere.positions[i];
        renumbered.normals[order[i]] = sphere.normals[i];
        renumbered.uvs[order[i]] = sphere.uvs[i];
    }
    renumbered.indices.clear();
    std::vector<std::size_t> triangles(sphere.TriangleCount());
    std::iota(triangles.begin(), triangles.end(), std::size_t{0});
    for (std::size_t i = triangles.size(); i > 1; --i) std::swap(triangles[i - 1], triangles[next(i)]);
    for (std::size_t t : triangles) {
        const std::size_t turn = next(3);
        for (std::size_t c = 0; c < 3; ++c) renumbered.indices.push_back(order[sphere.indices[3 * t + (c + turn) % 3]]);
    }
    // Every triangle with its own three vertices.
    Mesh unshared;
    for (std::uint32_t i : renumbered.indices) {
        unshared.indices.push_back(static_cast<std::uint32_t>(unshared.positions.size()));
        unshared.positions.push_back(renumbered.positions[i]);
        unshared.normals.push_back(renumbered.normals[i]);
        unshared.uvs.push_back(renumbered.uvs[i]);
    }
    const auto cutPoints = [&](const Mesh& mesh) {
        const SliceResult r = SliceMesh(mesh, plane);
        std::vector<std::array<float, 3>> points;
        for (const SliceSide* side : {&r.positive, &r.negative})
            for (const Mesh& part : side->parts) {
                const SubMesh cap = part.submeshes.back();
                for (std::uint32_t k = cap.indexStart; k < cap.indexStart + cap.indexCount; ++k) {
                    const Vector3 p = part.positions[part.indices[k]];
                    points.push_back({p.x, p.y, p.z});
                }
            }
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        return points;
    };
    const auto expected = cutPoints(sphere);
    ASSERT_GT(expected.size(), 10u);
    EXPECT_EQ(cutPoints(renumbered), expected);
    EXPECT_EQ(cutPoints(unshared), expected);
}

// Texture coordinates and normals where an edge crosses the plane are interpolated along it.
TEST(SlicerOptions, AttributesAreInterpolatedAtEdgeCrossings) {
    for (const float t : {0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(t);
        // The edge from (0, -1, 0) to (0, 1, 0) crosses y = 2t - 1 a fraction t along it.
        Mesh tri;
        tri.positions = {{0, -1, 0}, {0, 1, 0}, {1, -1, 0}};
        tri.normals = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
        tri.uvs = {{0, 0}, {1, 2}, {5, 5}};
        tri.indices = {0, 2, 1};
        const SliceResult r = SliceMesh(tri, {{0, 1, 0}, 2 * t - 1});
        ASSERT_TRUE(r.Divided());
        int found = 0;
        for (const SliceSide* side : {&r.positive, &r.negative})
            for (const Mesh& part : side->parts)
                for (std::size_t i = 0; i < part.positions.size(); ++i) {
                    if (part.positions[i].x != 0 || std::abs(part.positions[i].y - (2 * t - 1)) > 1e-6f) continue;
                    ++found;
                    EXPECT_NEAR(part.uvs[i].x, t, 1e-6f);
                    EXPECT_NEAR(part.uvs[i].y, 2 * t, 1e-6f);
                    const Vector3 n = glm::normalize(Vector3(1 - t, 0, t));
                    EXPECT_NEAR(part.normals[i].x, n.x, 1e-6f);
                    EXPECT_NEAR(part.normals[i].y, n.y, 1e-6f);
                    EXPECT_NEAR(part.normals[i].z, n.z, 1e-6f);
                }
        EXPECT_EQ(found, 2);  // one vertex on each side
    }
}

}  // namespace

namespace {

// A needle thinner than the weld tolerance cut across: two of its three crossings weld into one
// point, which folds the tip's two remaining faces flat onto each other. The tip, of no volume,
// is left out; the base stays closed.
TEST(SlicerDegenerate, ANeedleThinnerThanTheWeldToleranceLeavesNoFlatTip) {
    Mesh needle;
    needle.positions = {{0, -1, 0}, {8e-6f, -1, 0}, {0, -1, 3e-5f}, {0, 1, 0}};
    needle.normals.assign(4, {0, 1, 0});
    needle.indices = {0, 1, 2, 3, 1, 0, 3, 2, 1, 3, 0, 2};
    ASSERT_GT(MeshVolume(needle), 0.0);
    const SliceResult r = SliceMesh(needle, {{0, 1, 0}, 0});
    EXPECT_TRUE(r.positive.Empty());
    ASSERT_EQ(r.negative.parts.size(), 1u);
    EXPECT_EQ(MeshTest::SideFaults(r.negative.parts, {{0, 1, 0}, 0}, false, 1e-12), std::vector<std::string>{});
}

}  // namespace
