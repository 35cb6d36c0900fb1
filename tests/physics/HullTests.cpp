// Convex hulls of mesh colliders: few points, the rounded shape on the mesh (never beyond it), cut halves
// that touch without overlapping, and one build per distinct mesh in a world.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/core/Errors.h"
#include "engine/mesh/Mesh.h"
#include "engine/physics/ConvexHull.h"

using namespace Engine;
using namespace PhysicsTest;

namespace {
constexpr float kPi = 3.14159265358979f;

// A UV sphere: rings of `segments` points, poles included.
std::vector<Vector3> SpherePoints(float radius, int segments, int rings) {
    std::vector<Vector3> points{{0, radius, 0}, {0, -radius, 0}};
    for (int r = 1; r < rings; ++r) {
        const float polar = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s < segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            points.push_back(radius * Vector3(std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a)));
        }
    }
    return points;
}

// The half of a sphere on the side x <= 0 (x >= 0 when `positive`), with the cut's ring on the plane.
std::vector<Vector3> HemispherePoints(bool positive) {
    std::vector<Vector3> out;
    for (const Vector3& p : SpherePoints(0.5f, 32, 16))
        if (positive ? p.x >= 0 : p.x <= 0) out.push_back(p);
    for (int s = 0; s < 32; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / 32;
        out.push_back({0, 0.5f * std::cos(a), 0.5f * std::sin(a)});
    }
    return out;
}

// A bevelled block: every corner of a box cut off, 24 corners, with `extra` points inside and on its faces.
std::vector<Vector3> BevelledBlockPoints(int extra = 200) {
    std::vector<Vector3> out;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int sz : {-1, 1}) {
                const Vector3 s(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz));
                out.push_back(s * Vector3(0.3f, 0.2f, 0.19f));
                out.push_back(s * Vector3(0.29f, 0.2f, 0.2f));
                out.push_back(s * Vector3(0.3f, 0.19f, 0.2f));
            }
    for (int i = 0; i < extra; ++i)
        out.push_back({0.6f * static_cast<float>(i % 10) / 10 - 0.27f, 0.3f * static_cast<float>(i % 7) / 7 - 0.15f, 0.2f});
    return out;
}

// A box's faces as a grid of points, with one corner standing 2 mm out of the middle of an edge: it is
// farthest only along directions in a thin band, which none of the spread directions falls in.
std::vector<Vector3> BoxWithARidgePoints() {
    std::vector<Vector3> out;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.2f, 0.2f})
            for (int i = 0; i <= 10; ++i)
                for (int j = 0; j <= 10; ++j) {
                    Vector3 p(0);
                    p[axis] = side;
                    p[(axis + 1) % 3] = 0.04f * static_cast<float>(i) - 0.2f;
                    p[(axis + 2) % 3] = 0.04f * static_cast<float>(j) - 0.2f;
                    out.push_back(p);
                }
    out.push_back({0.202f, 0.0f, 0.202f});
    return out;
}

std::vector<Vector3> Directions(int count) {
    std::vector<Vector3> out;
    for (int i = 0; i < count; ++i) {
        const float y = 1 - (2 * static_cast<float>(i) + 1) / static_cast<float>(count);
        const float r = std::sqrt(1 - y * y);
        const float a = 2.39996f * static_cast<float>(i);
        out.push_back({r * std::cos(a), y, r * std::sin(a)});
    }
    return out;
}

float Support(const std::vector<Vector3>& points, const Vector3& d) {
    float best = -1e9f;
    for (const Vector3& p : points) best = std::max(best, glm::dot(p, d));
    return best;
}
// How far the margin-rounded hull reaches along a unit direction.
float Support(const detail::ConvexHull& hull, const Vector3& d) { return Support(hull.points, d) + hull.margin; }

std::shared_ptr<Mesh> MeshOf(std::vector<Vector3> points) {
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = std::move(points);
    return mesh;
}
}  // namespace

TEST(ConvexHulls, KeepFewPointsAndTheRoundedShapeOnTheMeshNeverBeyondIt) {
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        Vector3 scale;
        float tolerance;  // how far inside the mesh the rounded hull may fall short, in metres (64 points of a
                          // sphere fall short by up to 6 % of its radius; a margin-rounded corner by 2 mm)
    };
    const std::vector<Case> cases{
        {"smooth sphere, 482 points", SpherePoints(0.5f, 32, 16), {1, 1, 1}, 0.032f},
        {"half sphere", HemispherePoints(false), {1, 1, 1}, 0.03f},
        {"bevelled block keeps every corner", BevelledBlockPoints(), {1, 1, 1}, 0.0025f},
        {"bevelled block of many points keeps every corner", BevelledBlockPoints(800), {1, 1, 1}, 0.0025f},
        {"stretched and mirrored sphere", SpherePoints(0.5f, 32, 16), {-2, 0.5f, 1}, 0.06f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const detail::ConvexHull hull = detail::BuildConvexHull(c.points, c.scale);
        EXPECT_LE(hull.points.size(), detail::kHullDirections);
        EXPECT_GT(hull.margin, 0);
        std::vector<Vector3> scaled;
        for (const Vector3& p : c.points) scaled.push_back(p * c.scale);
        for (const Vector3& d : Directions(500)) {
            const float mesh = Support(scaled, d), rounded = Support(hull, d);
            EXPECT_LE(rounded, mesh + 1e-4f);
            EXPECT_GE(rounded, mesh - c.tolerance);
        }
    }
}

TEST(ConvexHulls, AManyPointMeshOfFewCornersKeepsEveryCornerEvenOneNoSpreadDirectionFinds) {
    const std::vector<Vector3> points = BoxWithARidgePoints();
    ASSERT_GT(points.size(), detail::kExactHullPoints);  // hulled from its extremes first
    const detail::ConvexHull hull = detail::BuildConvexHull(points, {1, 1, 1});
    EXPECT_EQ(hull.points.size(), 9u);  // the box's corners and the ridge's
    const auto ridge = std::find_if(hull.points.begin(), hull.points.end(), [](const Vector3& p) {
        return std::abs(p.y) < 0.05f && p.x > 0.19f && p.z > 0.19f;
    });
    EXPECT_NE(ridge, hull.points.end());
}

TEST(ConvexHulls, TheHalvesOfACutTouchAtTheCutWithoutOverlapping) {
    const detail::ConvexHull left = detail::BuildConvexHull(HemispherePoints(false), {1, 1, 1});
    const detail::ConvexHull right = detail::BuildConvexHull(HemispherePoints(true), {1, 1, 1});
    EXPECT_LE(Support(left, {1, 0, 0}), 1e-4f);
    EXPECT_GE(-Support(right, {-1, 0, 0}), -1e-4f);
}

TEST(ConvexHulls, FlatAndTinyMeshesStillGetAShape) {
    const std::vector<std::vector<Vector3>> meshes{
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // a quad
        {{0, 0, 0}, {1, 0, 0}},                        // a line
        {{0.2f, 0.1f, 0}},                             // a point
    };
    for (const auto& points : meshes) {
        const detail::ConvexHull hull = detail::BuildConvexHull(points, {1, 1, 1});
        ASSERT_FALSE(hull.points.empty());
        EXPECT_FLOAT_EQ(hull.margin, detail::kHullMargin);  // nothing to shrink: rounded outward
        for (const Vector3& p : points) EXPECT_GE(Support(hull.points, glm::normalize(p + Vector3(0.01f))), -1e-4f);
    }
    EXPECT_THROW(detail::BuildConvexHull({}, {1, 1, 1}), EngineError);
}

TEST(ConvexHulls, TheHullShapeAnswersEverySupportQueryExactlyAsBulletsOwnHull) {
    // Ties matter: a block's faces tie along the axes and the first point of equal reach must win, as in
    // Bullet's scan. Hulls of 1 to 5 points cover the padding of the shape's four-point turns, hulls of 64
    // and 65 points the most it holds in its columns and the first it leaves to Bullet.
    const std::vector<std::pair<const char*, std::vector<Vector3>>> meshes{
        {"bevelled block", BevelledBlockPoints()},
        {"sphere", SpherePoints(0.5f, 32, 16)},
        {"five points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.4f, 0.4f, 0.4f}}},
        {"four points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"a quad", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
        {"a point", {{0.2f, 0.1f, 0}}},
    };
    std::vector<Vector3> directions = Directions(2000);
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f, -0.0f}) {
            Vector3 d(0);
            d[axis] = sign;
            directions.push_back(d);
        }
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    directions.insert(directions.end(), {{1, 1, 1}, {-1, 1, -1}, {0, 0, 0}, {nan, nan, nan}, {nan, 1, 0}, {inf, 0, 0},
                                         {-inf, inf, 0}, {1e30f, -1e30f, 1e-30f}});
    const auto same = [](const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0; };
    std::vector<std::pair<std::string, detail::ConvexHull>> hulls;
    for (const auto& [name, points] : meshes) hulls.emplace_back(name, detail::BuildConvexHull(points, {1, 1, 1}));
    // The most points a built hull keeps, and one more (all the points of a set with no hull).
    for (const std::size_t count : {detail::kHullDirections, detail::kHullDirections + 1}) {
        detail::ConvexHull many;
        many.margin = detail::kHullMargin;
        for (const Vector3& d : Directions(static_cast<int>(count))) many.points.push_back(0.3f * d);
        hulls.emplace_back(std::to_string(count) + " points", many);
    }
    for (const auto& [name, hull] : hulls) {
        SCOPED_TRACE(name);
        const auto shape = detail::MakeHullShape(hull);
        const auto& ours = static_cast<const btConvexShape&>(*shape);
        btConvexHullShape bullets;
        for (const Vector3& p : hull.points) bullets.addPoint(btVector3(p.x, p.y, p.z), false);
        bullets.setMargin(hull.margin);
        bullets.recalcLocalAabb();
        EXPECT_EQ(ours.getMarginNonVirtual(), bullets.getMarginNonVirtual());
        const btTransform turned(btQuaternion(btVector3(1, 2, 3).normalized(), 0.7f), btVector3(1, -2, 3));
        btVector3 lo0, hi0, lo1, hi1;
        ours.getAabbNonVirtual(turned, lo0, hi0);
        bullets.getAabbNonVirtual(turned, lo1, hi1);
        EXPECT_TRUE(same(lo0, lo1) && same(hi0, hi1));
        btVector3 inertia0, inertia1;
        ours.calculateLocalInertia(2, inertia0);
        bullets.calculateLocalInertia(2, inertia1);
        EXPECT_TRUE(same(inertia0, inertia1));
        int differing = 0;
        for (const Vector3& d : directions) {
            const btVector3 dir(d.x, d.y, d.z);
            if (!same(ours.localGetSupportVertexWithoutMarginNonVirtual(dir), bullets.localGetSupportVertexWithoutMarginNonVirtual(dir)) ||
                !same(ours.localGetSupportVertexNonVirtual(dir), bullets.localGetSupportVertexNonVirtual(dir)))
                ++differing;
        }
        EXPECT_EQ(differing, 0) << "of " << directions.size() << " directions";
    }
}

TEST(ConvexHulls, TheCacheBuildsOncePerMeshAndScaleAndChecksEveryPoint) {
    detail::ConvexHullCache cache;
    const std::vector<Vector3> sphere = SpherePoints(0.5f, 16, 8);
    const auto first = cache.Get(sphere, {1, 1, 1});
    EXPECT_EQ(cache.Get(sphere, {1, 1, 1}), first);
    EXPECT_NE(cache.Get(sphere, {2, 2, 2}), first);
    std::vector<Vector3> moved = sphere;
    moved[5].x += 0.1f;
    const auto other = cache.Get(moved, {1, 1, 1});
    EXPECT_NE(other, first);
    EXPECT_GT(Support(*other, glm::normalize(moved[5])), Support(*first, glm::normalize(moved[5])));
    EXPECT_EQ(cache.Size(), 3u);
    // The oldest go first once it is full.
    for (int i = 0; i < static_cast<int>(detail::ConvexHullCache::kCapacity); ++i)
        cache.Get(SpherePoints(0.5f, 8 + i, 4), {1, 1, 1});
    EXPECT_EQ(cache.Size(), detail::ConvexHullCache::kCapacity);
    EXPECT_NE(cache.Get(sphere, {1, 1, 1}), first);
    // A mesh bigger than the point budget is hulled every time, and pushes nothing out.
    const std::size_t before = cache.Size();
    const std::vector<Vector3> huge(detail::ConvexHullCache::kPointBudget + 1, Vector3(0.1f, 0.2f, 0.3f));
    EXPECT_NE(cache.Get(huge, {1, 1, 1}), cache.Get(huge, {1, 1, 1}));
    EXPECT_EQ(cache.Size(), before);
}

class Hulls : public PhysicsFixture {};

TEST_F(Hulls, HalvesBornFromACutStayWhereTheyAreInsteadOfBeingPushedApart) {
    world->SetGravity({0, 0, 0});
    std::vector<Rigidbody*> bodies;
    for (bool positive : {false, true}) {
        Entity& half = Make(positive ? "Right" : "Left", {0, 2, 0});
        half.AddComponent<MeshCollider>(MeshColliderDef{MeshOf(HemispherePoints(positive)), true});
        bodies.push_back(&half.AddComponent<Rigidbody>());
    }
    Steps(30);
    EXPECT_TRUE(errors.empty());
    for (const Rigidbody* body : bodies) {
        EXPECT_LT(glm::length(body->Velocity()), 1e-3f);
        EXPECT_NEAR(std::abs(body->Position().x), 0, 1e-3f);
    }
}

TEST_F(Hulls, AConvexMeshRestsOnTheFloorWithItsLowestPointOnIt) {
    Floor({0, -0.5f, 0});  // top at y = 0
    Entity& block = Make("Block", {0, 0.5f, 0});
    block.AddComponent<MeshCollider>(MeshColliderDef{MeshOf(BevelledBlockPoints()), true});
    block.AddComponent<Rigidbody>();
    Steps(150);
    EXPECT_TRUE(errors.empty());
    // Its lowest face is 0.2 below its origin; a hull grown by its margin would rest 5 mm higher.
    EXPECT_NEAR(block.GetTransform().Position().y, 0.2f, 0.002f);
}
