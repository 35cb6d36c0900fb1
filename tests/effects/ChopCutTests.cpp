// The finish chop cuts only the food's end with the slicer: what it leaves and cuts off is what a cut
// of the whole food gives, chop after chop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/mesh/Primitives.h"
#include "game/effects/FinishChopCut.h"

namespace {

using Engine::Mesh;

// One triangle as its corners' position, normal and uv, in winding order.
using Corner = std::tuple<float, float, float, float, float, float, float, float>;
using Triangle = std::array<Corner, 3>;

// Each submesh's triangles, sorted: the same surface whatever order the triangles come in.
std::vector<std::vector<Triangle>> Surface(const Mesh& m) {
    std::vector<std::vector<Triangle>> out;
    for (const Engine::SubMesh& sm : m.submeshes) {
        std::vector<Triangle>& tris = out.emplace_back();
        for (std::uint32_t k = sm.indexStart; k + 3 <= sm.indexStart + sm.indexCount; k += 3) {
            Triangle t;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t v = m.indices[k + c];
                const Engine::Vector3 p = m.positions[v], n = m.normals[v];
                const Engine::Vector2 uv = v < m.uvs.size() ? m.uvs[v] : Engine::Vector2(0);
                t[c] = {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y};
            }
            tris.push_back(t);
        }
        std::sort(tris.begin(), tris.end());
    }
    return out;
}

struct ChopCase {
    std::string name;
    std::function<Mesh()> make;
};

class ChopCutMatchesAWholeCut : public ::testing::TestWithParam<ChopCase> {};

TEST_P(ChopCutMatchesAWholeCut, ChopAfterChop) {
    Mesh whole = GetParam().make();
    Mesh food = whole;
    ChopCut cut;
    cut.Reserve(food);
    int chops = 0;
    for (float y = -0.95f; y < 1.0f; y += 0.17f) {
        const Engine::Plane plane = Engine::Plane::FromNormalAndPoint({0, 1, 0}, {0.01f, y, 0.02f});
        const Engine::SliceResult full = Engine::SliceMesh(whole, plane, Engine::SliceDef{});
        const bool divided = cut.Cut(food, plane);
        ASSERT_EQ(divided, full.Divided()) << "at y " << y;
        if (!divided) continue;
        ++chops;
        const Mesh& off = full.negative.parts.front();
        // The slice and the food left are the same surfaces (the same triangles, corner for corner,
        // with the same normals and uvs in each submesh), their vertices and triangles in another order.
        EXPECT_EQ(Surface(cut.Off()), Surface(off)) << "at y " << y;
        whole = full.positive.parts.front();
        EXPECT_EQ(Surface(food), Surface(whole)) << "at y " << y;
        EXPECT_EQ(food.submeshes.size(), whole.submeshes.size()) << "at y " << y;
    }
    EXPECT_GE(chops, 8);
}

INSTANTIATE_TEST_SUITE_P(Foods, ChopCutMatchesAWholeCut,
                         ::testing::Values(ChopCase{"cylinder", [] { return Engine::MakeCylinder(0.4f, 2.0f, 32); }},
                                           ChopCase{"sphere", [] { return Engine::MakeSphere(1.0f, 32, 16); }}),
                         [](const ::testing::TestParamInfo<ChopCase>& info) { return info.param.name; });

}  // namespace
