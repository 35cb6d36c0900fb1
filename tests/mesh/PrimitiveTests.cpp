/*
 * Checks the primitive mesh builders and the welding of points by position. Each shape is a named
 * case with a builder and an expected volume, and two parameterised tests run on every case: one
 * for array sizes, index range, closedness, volume, normal length and texture coordinates, the
 * other for the direction of the normals. The welding test stands apart and feeds WeldByPosition
 * first with pairs of points, then with a large grid and its shifted copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/Primitives.h"

using namespace Engine;

namespace {

constexpr double kPi = std::numbers::pi;

struct PrimitiveCase {
    std::string name;
    std::function<Mesh()> build;
    double volume;     // expected enclosed volume
    // Multiplied by the volume at the check: the box's 1e-6 allows 24 * 1e-6 = 0.000024 either
    // way.
    double tolerance;  // relative
};

// Volume of the polygonal prism a cylinder of n segments really is.
double PrismVolume(double r, double h, int n) { return 0.5 * n * r * r * std::sin(2 * kPi / n) * h; }

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, IsClosedOutwardAndHasTheExpectedVolume) {
    const Mesh m = GetParam().build();
    // The size and index checks are assertions because the later checks index these arrays by
    // vertex; going on after a failure could read out of range.
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (std::uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
    EXPECT_EQ(OpenEdgeCount(m), 0u);
    EXPECT_NEAR(MeshVolume(m), GetParam().volume, GetParam().volume * GetParam().tolerance);
    for (const Vector3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    for (const Vector2& uv : m.uvs) {
        EXPECT_GE(uv.x, 0.0f);
        EXPECT_LE(uv.x, 1.0f);
        EXPECT_GE(uv.y, 0.0f);
        EXPECT_LE(uv.y, 1.0f);
    }
}

TEST_P(PrimitiveTest, NormalsPointAwayFromTheCentre) {
    const Mesh m = GetParam().build();
    // Every primitive is star-shaped about the origin except the torus, whose normals point away
    // from the tube's centre line instead.
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        Vector3 centre(0);
        // Normalising the flattened point gives the nearest point of a circle of radius 1, so this
        // holds only while the torus case has a main radius of 1. A vertex at (1.25, 0, 0) gets
        // the centre (1, 0, 0) and the offset (0.25, 0, 0).
        if (GetParam().name == "torus") {
            Vector3 flat(m.positions[i].x, 0, m.positions[i].z);
            centre = glm::normalize(flat);
        }
        EXPECT_GT(glm::dot(m.normals[i], m.positions[i] - centre), 0.0f) << "vertex " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveTest,
    ::testing::Values(
        PrimitiveCase{"box", [] { return MakeBox({2, 3, 4}); }, 24.0, 1e-6},
        PrimitiveCase{"cylinder3", [] { return MakeCylinder(1, 2, 3); }, PrismVolume(1, 2, 3), 1e-5},
        PrimitiveCase{"cylinder64", [] { return MakeCylinder(0.5f, 3, 64); }, PrismVolume(0.5, 3, 64), 1e-5},
        PrimitiveCase{"sphere", [] { return MakeSphere(1, 96, 64); }, 4.0 / 3.0 * kPi, 2e-3},
        PrimitiveCase{"coarseSphere", [] { return MakeSphere(1, 3, 2); }, std::sin(2 * kPi / 3), 1e-5},
        PrimitiveCase{"capsule", [] { return MakeCapsule(0.5f, 3, 96, 32); }, kPi * 0.25 * 2 + 4.0 / 3.0 * kPi * 0.125, 2e-3},
        PrimitiveCase{"ballCapsule", [] { return MakeCapsule(1, 2, 64, 32); }, 4.0 / 3.0 * kPi, 3e-3},
        PrimitiveCase{"torus", [] { return MakeTorus(1, 0.25f, 128, 64); }, 2 * kPi * kPi * 1 * 0.0625, 3e-3}),
    [](const auto& info) { return info.param.name; });

TEST(WeldByPosition, APointWeldsToTheFirstWithinTheToleranceWhateverCellItFallsIn) {
    constexpr float tol = 1e-3f;
    struct Case {
        const char* what;
        Vector3 first, second;
        bool welded;
    };
    const Case cases[] = {
        {"same place", {1, 2, 3}, {1, 2, 3}, true},
        {"within, same cell", {0.0005f, 0, 0}, {0.0011f, 0, 0}, true},
        {"within, across a cell edge", {0.00199f, 0.5f, 0}, {0.00201f, 0.5f, 0}, true},
        {"within, across a corner", {-0.00001f, -0.00001f, -0.00001f}, {0.0003f, 0.0003f, 0.0003f}, true},
        {"just beyond", {0, 0, 0}, {0.0011f, 0, 0}, false},
        {"far", {0, 0, 0}, {5, -7, 9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint32_t> weld = WeldByPosition({c.first, c.second}, tol);
        ASSERT_EQ(weld.size(), 2u);
        // The result holds, for each point, the index of the point it welds to, or its own index
        // if it is the first there.
        EXPECT_EQ(weld[0], 0u);
        EXPECT_EQ(weld[1], c.welded ? 0u : 1u);
    }
    // Many cells at once: a grid of points, then each again a little off; the copies weld to the originals.
    std::vector<Vector3> points;
    // Makes 40 * 40 * 4 = 6400 points at least 0.01 apart, ten times the tolerance, so no two
    // originals may weld.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            for (int k = 0; k < 4; ++k) points.emplace_back(0.01f * static_cast<float>(i), -0.01f * static_cast<float>(j), static_cast<float>(k));
    const std::size_t originals = points.size();
    // The shift is about 0.00054 long, inside the tolerance of 0.001. The bound is the saved
    // count, since the vector grows in the loop.
    for (std::size_t n = 0; n < originals; ++n) points.push_back(points[n] + Vector3(0.0004f, -0.0003f, 0.0002f));
    const std::vector<std::uint32_t> weld = WeldByPosition(points, tol);
    for (std::size_t n = 0; n < originals; ++n) {
        ASSERT_EQ(weld[n], n);
        ASSERT_EQ(weld[originals + n], n);
    }
}

}  // namespace

