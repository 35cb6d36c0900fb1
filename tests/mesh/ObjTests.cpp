#include <gtest/gtest.h>

#include <string>

#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/ObjLoader.h"

using namespace Engine;

namespace {

// A unit cube of quads in two material groups, normals given for one group only, relative indices
// in the last face.
const char* kCube = R"(# cube
mtllib cube.mtl
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 -1
vn 0 0 1
usemtl crust
f 1/1/1 4/4/1 3/3/1 2/2/1
f 5/1/2 6/2/2 7/3/2 8/4/2
usemtl crumb
f 1/1 2/2 6/3 5/4
f 2 3 7 6
f 3 4 8 7
f -8 -4 -1 -5
)";

TEST(ObjLoader, ReadsAClosedModelWithMaterialGroups) {
    const ObjModel model = ParseObj(kCube, "cube.obj");
    const Mesh& m = model.mesh;
    EXPECT_EQ(m.TriangleCount(), 12u);
    ASSERT_EQ(model.materialNames, (std::vector<std::string>{"crust", "crumb"}));
    ASSERT_EQ(m.submeshes.size(), 2u);
    EXPECT_EQ(m.submeshes[0].indexCount, 12u);
    EXPECT_EQ(m.submeshes[1].indexCount, 24u);
    EXPECT_TRUE(IsClosed(m));
    EXPECT_NEAR(MeshVolume(m), 1.0, 1e-6);
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    // The given normal is kept; a computed one is the average of the faces around the corner.
    EXPECT_EQ(m.normals[m.indices[0]], Vector3(0, 0, -1));
    const Vector3 computed = m.normals[m.indices[m.submeshes[1].indexStart]];  // corner at the origin
    EXPECT_NEAR(glm::length(computed), 1.0f, 1e-5f);
    EXPECT_LT(computed.x, 0.0f);
    EXPECT_LT(computed.y, 0.0f);
}

TEST(ObjLoader, RejectsMalformedLinesNamingTheSourceAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "bad.obj:3: vertex index 3 out of range"},
                          Case{"v 0 0 x\n", "bad.obj:1: expected a number"},
                          Case{"v 0 0 0\nv 1 0 0\nf 1 2\n", "bad.obj:3: a face needs at least three corners"},
                          Case{"v 0 0 0\nf 0 1 1\n", "bad.obj:2: bad vertex index '0'"},
                          Case{"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2/1 3/1\n", "bad.obj:4: texture index 1 out of range"}}) {
        try {
            ParseObj(c.text, "bad.obj");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ObjError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(LoadObj("/nonexistent/model.obj"), ObjError);
}

}  // namespace
