// Cuts after ReserveSlice make no heap allocation: the slicer's working arrays, the cap's loops and
// triangulation (holes included) and the kept result's first parts all have room for any cut of the
// mesh, whatever the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "bench/AllocationCount.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/mesh/Primitives.h"
#include "engine/physics/ConvexHull.h"

namespace {

using Engine::Mesh;
using Engine::Plane;
using Engine::Vector3;

struct ReservedCase {
    std::string name;
    std::function<Mesh()> make;
    bool splitDisjoint;
};

class ReservedSlice : public ::testing::TestWithParam<ReservedCase> {};

// Planes through the mesh's bounds in many directions (a golden-angle spiral of normals), some through
// its middle, some near its ends, so that caps range from none to the widest.
std::vector<Plane> PlanesThrough(const Mesh& mesh, int count) {
    const Engine::Bounds b = mesh.ComputeBounds();
    std::vector<Plane> planes;
    for (int i = 0; i < count; ++i) {
        const float z = 1 - 2 * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float r = std::sqrt(1 - z * z), a = 2.39996323f * static_cast<float>(i);
        const Vector3 normal(r * std::cos(a), z, r * std::sin(a));
        const float along = static_cast<float>(i % 5) / 4.0f;  // 0, 1/4, ... 1 of the way across
        planes.push_back(Plane::FromNormalAndPoint(normal, glm::mix(b.min, b.max, along * 0.9f + 0.05f)));
    }
    return planes;
}

TEST_P(ReservedSlice, CutsIntoAKeptResultAllocateNothing) {
    const ReservedCase& c = GetParam();
    const Mesh mesh = c.make();
    Engine::SliceDef def;
    def.splitDisjoint = c.splitDisjoint;
    Engine::SliceResult result;
    Engine::ReserveSlice(mesh, def, &result);
    const std::vector<Plane> planes = PlanesThrough(mesh, 60);
    int divided = 0;
    const long long before = Slicefall::Bench::Allocations();
    for (const Plane& plane : planes) {
        Engine::SliceMesh(mesh, plane, def, result);
        divided += result.Divided() ? 1 : 0;
    }
    EXPECT_EQ(Slicefall::Bench::Allocations() - before, 0) << c.name;
    EXPECT_GT(divided, 40) << c.name << ": the planes should mostly cut through";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReservedSlice,
    ::testing::Values(ReservedCase{"box", [] { return Engine::MakeBox({1, 2, 0.5f}); }, true},
                      ReservedCase{"sphere", [] { return Engine::MakeSphere(1, 48, 24); }, true},
                      ReservedCase{"cylinder", [] { return Engine::MakeCylinder(0.5f, 2, 32); }, false},
                      // Cut across its ring, a torus's cap has a hole to bridge.
                      ReservedCase{"torus", [] { return Engine::MakeTorus(1, 0.3f, 48, 24); }, false}),
    [](const ::testing::TestParamInfo<ReservedCase>& info) { return info.param.name; });

// Pieces' collision hulls: after Reserve, new meshes (cut halves of a sphere) are hulled into kept
// entries without allocating, and the hulls are those BuildConvexHull gives.
TEST(ReservedHulls, NewMeshesAreHulledIntoKeptEntriesWithoutAllocating) {
    const Mesh sphere = Engine::MakeSphere(1, 32, 16);
    std::vector<Mesh> halves;
    for (const Plane& plane : PlanesThrough(sphere, 6)) {
        const Engine::SliceResult r = Engine::SliceMesh(sphere, plane, Engine::SliceDef{});
        for (const Engine::SliceSide* side : {&r.positive, &r.negative})
            for (const Mesh& part : side->parts) halves.push_back(part);
    }
    ASSERT_GE(halves.size(), 8u);
    Engine::detail::ConvexHullCache cache;
    cache.Reserve(halves.size(), 2 * sphere.positions.size());
    std::vector<std::shared_ptr<const Engine::detail::ConvexHull>> hulls;
    hulls.reserve(halves.size());
    const long long before = Slicefall::Bench::Allocations();
    for (const Mesh& half : halves) hulls.push_back(cache.Get(half.positions, {1, 1, 1}));
    EXPECT_EQ(Slicefall::Bench::Allocations() - before, 0);
    for (std::size_t i = 0; i < halves.size(); ++i) {
        const Engine::detail::ConvexHull built = Engine::detail::BuildConvexHull(halves[i].positions, {1, 1, 1});
        EXPECT_EQ(hulls[i]->points, built.points) << "half " << i;
        EXPECT_EQ(hulls[i]->margin, built.margin) << "half " << i;
    }
}

}  // namespace
