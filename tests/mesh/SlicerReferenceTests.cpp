// The fast slicer against the plain reference: closed meshes, moved and turned at random, cut by
// random planes and by the planes that find faults (through a vertex, a hair from one, along an edge,
// on a face, grazing, axis cuts of symmetric shapes). Each cut must give the reference's volumes,
// cross-section areas and pieces, with every side closed, two-manifold and free of degenerate triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "MeshTestUtil.h"
#include "ReferenceSlicer.h"
#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/mesh/Primitives.h"

using namespace Engine;

namespace {

struct Shape {
    std::string name;
    Mesh mesh;
};

std::vector<Shape> Shapes() {
    const std::vector<Vector2> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const std::vector<Vector2> hole = {{-0.4f, -0.4f}, {-0.4f, 0.4f}, {0.4f, 0.4f}, {0.4f, -0.4f}};
    const std::vector<Vector2> lShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const std::vector<Vector2> uShape = {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    return {
        {"box", MakeBox({1, 2, 0.5f})},
        {"cube", MakeBox({1, 1, 1})},
        {"sphere", MakeSphere(1, 20, 12)},
        {"torus", MakeTorus(1, 0.35f, 24, 12)},
        {"capsule", MakeCapsule(0.4f, 2, 12, 4)},
        {"cylinder", MakeCylinder(0.5f, 1, 16)},
        {"lPrism", MeshTest::Extrude(lShape, 1)},
        {"uPrism", MeshTest::Extrude(uShape, 1)},
        {"cubeWithHole", MeshTest::Extrude(std::vector<std::vector<Vector2>>{square, hole}, 2)},
    };
}

// A small fixed generator: the cases are the same on every run.
struct Random {
    std::uint64_t state;
    float Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((state >> 40) & 0xFFFFFF) / static_cast<float>(0xFFFFFF) * 2 - 1;
    }
    Vector3 Direction() {
        for (;;) {
            const Vector3 v(Next(), Next(), Next());
            if (glm::length(v) > 0.1f) return glm::normalize(v);
        }
    }
};

Mesh Moved(const Mesh& mesh, const Matrix4& m) {
    Mesh out = mesh;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    for (Vector3& p : out.positions) p = Vector3(m * glm::vec4(p, 1));
    for (Vector3& n : out.normals) n = glm::normalize(normalMatrix * n);
    return out;
}

struct Cut {
    std::string name;
    Plane plane;
};

// The planes that find faults, for one mesh.
std::vector<Cut> SpecialPlanes(const Mesh& mesh, Random& random) {
    std::vector<Cut> cuts;
    const Bounds b = mesh.ComputeBounds();
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 n(0);
        n[axis] = 1;
        cuts.push_back({"axis " + std::to_string(axis), Plane::FromNormalAndPoint(n, b.Center())});
    }
    for (int k = 0; k < 4; ++k) {
        const Vector3 p = mesh.positions[(static_cast<std::size_t>(k) * 7919) % mesh.positions.size()];
        const Vector3 n = random.Direction();
        cuts.push_back({"through a vertex", Plane::FromNormalAndPoint(n, p)});
        for (float offset : {1e-7f, 1e-6f, 3e-6f, 1e-5f, 1.1e-5f, 1.4e-5f, 2e-5f})
            for (float sign : {1.0f, -1.0f}) cuts.push_back({"a hair from a vertex " + std::to_string(offset * sign), Plane::FromNormalAndPoint(n, p + n * offset * sign)});
        // Along an edge of a triangle, and on its face.
        const std::size_t t = 3 * ((static_cast<std::size_t>(k) * 104729) % mesh.TriangleCount());
        const Vector3 a = mesh.positions[mesh.indices[t]], e = mesh.positions[mesh.indices[t + 1]], f = mesh.positions[mesh.indices[t + 2]];
        const Vector3 alongEdge = glm::cross(e - a, random.Direction());
        if (glm::length(alongEdge) > 1e-6f) cuts.push_back({"along an edge", Plane::FromNormalAndPoint(alongEdge, a)});
        const Vector3 face = glm::cross(e - a, f - a);
        if (glm::length(face) > 1e-9f) {
            cuts.push_back({"on a face", Plane::FromNormalAndPoint(face, a)});
            cuts.push_back({"on a face, flipped", Plane::FromNormalAndPoint(-face, a)});
        }
        // Grazing: just past the farthest vertex along a direction, by less and by more than the tolerance.
        float top = -1e30f;
        for (const Vector3& q : mesh.positions) top = std::max(top, glm::dot(n, q));
        for (float offset : {0.0f, 5e-7f, -5e-7f, -2e-6f, -2e-5f, 1e-3f}) cuts.push_back({"grazing " + std::to_string(offset), Plane{n, top + offset}});
    }
    for (int k = 0; k < 6; ++k) cuts.push_back({"random", Plane::FromNormalAndPoint(random.Direction(), b.Center() + random.Direction() * (0.3f * glm::length(b.Size()) * random.Next()))});
    return cuts;
}

TEST(SlicerAgainstReference, CutsMatchThePlainSlicerAndKeepTheirPromises) {
    Random random{20261225};
    for (const Shape& shape : Shapes()) {
        for (int pose = 0; pose < 3; ++pose) {
            Matrix4 m(1);
            if (pose > 0) {  // the first pose keeps the shape's own symmetry for the axis cuts
                m = glm::translate(m, random.Direction() * 0.7f);
                m = glm::rotate(m, 3.0f * random.Next(), random.Direction());
                m = glm::scale(m, Vector3(1.0f + 0.5f * random.Next()));
            }
            const Mesh mesh = Moved(shape.mesh, m);
            const Bounds b = mesh.ComputeBounds();
            const double size = glm::length(glm::dvec3(b.Size()));
            const double volume = MeshVolume(mesh);
            for (const Cut& cut : SpecialPlanes(mesh, random)) {
                SCOPED_TRACE(shape.name + " pose " + std::to_string(pose) + ", " + cut.name + ": normal " + ToString(cut.plane.normal) +
                             " distance " + std::to_string(cut.plane.distance));
                SliceDef def;
                def.splitDisjoint = true;
                const SliceResult r = SliceMesh(mesh, cut.plane, def);
                const MeshTest::ReferenceCut ref = MeshTest::ReferenceSlice(mesh, cut.plane, def.planeEpsilon);
                for (const auto& [side, expected, positive] :
                     {std::tuple{&r.positive, &ref.positive, true}, std::tuple{&r.negative, &ref.negative, false}}) {
                    SCOPED_TRACE(positive ? "positive side" : "negative side");
                    for (const std::string& fault : MeshTest::SideFaults(side->parts, cut.plane, positive, kSliceMinAreaRelative * size * size))
                        ADD_FAILURE() << fault;
                    // Volumes to float rounding of the cut points; a side with no volume is empty.
                    const double tolerance = 1e-5 * volume;
                    EXPECT_NEAR(MeshTest::Volume(side->parts), expected->volume, tolerance);
                    if (expected->volume < tolerance) continue;
                    EXPECT_FALSE(side->Empty());
                    EXPECT_NEAR(MeshTest::CapArea(side->parts, cut.plane, positive), expected->capArea, 1e-5 * size * size);
                    std::vector<double> pieces;
                    for (const Mesh& part : side->parts) pieces.push_back(MeshVolume(part));
                    std::sort(pieces.begin(), pieces.end());
                    ASSERT_EQ(pieces.size(), expected->pieceVolumes.size());
                    for (std::size_t i = 0; i < pieces.size(); ++i) EXPECT_NEAR(pieces[i], expected->pieceVolumes[i], tolerance);
                }
            }
        }
    }
}

}  // namespace
