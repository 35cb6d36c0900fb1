/*
 * Parses OBJ text and checks the geometry, the error messages and which files may be opened at
 * all. The first half feeds strings straight to the parser, while the second goes through a scene
 * file and the content loader, or through the file loader itself. One cube text serves both
 * halves: as the model whose counts and normals are known, and as the valid file among the refused
 * ones. Failures are told apart by their exact wording, so a changed message breaks these tests.
 */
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
    // Six quads, each split into two triangles.
    EXPECT_EQ(m.TriangleCount(), 12u);
    ASSERT_EQ(model.materialNames, (std::vector<std::string>{"crust", "crumb"}));
    ASSERT_EQ(m.submeshes.size(), 2u);
    // Two crust quads make 2 x 2 x 3 = 12 indices, and the four crumb quads make 24. Group order
    // follows the first use of each material.
    EXPECT_EQ(m.submeshes[0].indexCount, 12u);
    EXPECT_EQ(m.submeshes[1].indexCount, 24u);
    // Also proves the relative indices: with 8 vertices, -8 -4 -1 -5 mean 1 5 8 4, the side at x =
    // 0. Any other reading would leave a hole.
    EXPECT_TRUE(IsClosed(m));
    EXPECT_NEAR(MeshVolume(m), 1.0, 1e-6);
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    // The given normal is kept; a computed one is the average of the faces around the corner.
    EXPECT_EQ(m.normals[m.indices[0]], Vector3(0, 0, -1));
    // The first crumb corner has no normal in the text. The sides at y = 0 and x = 0 meet there,
    // so the average must lean towards both -X and -Y.
    const Vector3 computed = m.normals[m.indices[m.submeshes[1].indexStart]];  // corner at the origin
    EXPECT_NEAR(glm::length(computed), 1.0f, 1e-5f);
    EXPECT_LT(computed.x, 0.0f);
    EXPECT_LT(computed.y, 0.0f);
}

// Each text has one fault, and the expected message names the line holding it, counted from 1. An
// index of 0 is refused as well, since OBJ counts from 1 and uses negative numbers for relative
// references.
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
            // Reached only when the parser accepted the text; without it, a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ObjError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A file that cannot be opened is reported with the same exception type as bad text.
    EXPECT_THROW(LoadObj("/nonexistent/model.obj"), ObjError);
}

}  // namespace

// An OBJ path in content goes through the content root like every other path: relative to it, never
// out of it, only a regular file, and a refusal quotes the path alone, never what the file holds.
#include <sys/stat.h>

#include "engine/content/ContentLoader.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/mesh/MeshTypes.h"
#include "engine/mesh/PrimitiveMesh.h"
#include "engine/reflect/TypeRegistry.h"
#include "support/ContentDir.h"

namespace {

// The path is pasted into the JSON as it is, so it must not contain quotes or backslashes.
std::string ObjScene(const std::string& path) {
    return R"({"entities": [{"name": "M", "components": [{"type": "Engine.PrimitiveMesh", "kind": "Obj", "path": ")" +
           path + R"("}]}]})";
}

TEST(ObjContentPath, PathsAreResolvedInsideTheContentRootOnly) {
    TestSupport::ContentDir outside;
    // Not valid OBJ on purpose: if it were parsed, an error quoting the line would carry the
    // marker words that are searched for below.
    outside.Write("secret.obj", "root:x:0:0:hidden-words\n");
    TestSupport::ContentDir content;
    content.Write("build.json", R"({"scenes": ["Main"]})");
    content.Write("models/cube.obj", kCube);
    // The link's own path is inside the root but its target is not, so checking the text of the
    // path would not be enough.
    std::filesystem::create_symlink(outside.Root() / "secret.obj", content.Root() / "models/leak.obj");
    std::filesystem::create_directories(content.Root() / "models/dir.obj");
    // Opening a pipe that nobody writes to would block, so it has to be refused by its type before
    // it is read.
    ASSERT_EQ(::mkfifo((content.Root() / "models/fifo.obj").c_str(), 0600), 0);
    // Every refusal begins with the scene file and the exact field, so an author can find the
    // entry.
    const std::string field = "content/scenes/Main.json: entities[0].components[0].path: ";
    const struct {
        std::string path;
        std::string message;  // empty: loads
    } cases[] = {
        {"models/cube.obj", ""},
        {"../" + (outside.Root().filename() / "secret.obj").string(), field + "file \"../" +
                                                                          (outside.Root().filename() / "secret.obj").string() +
                                                                          "\" escapes the content root"},
        {(outside.Root() / "secret.obj").string(),
         field + "file \"" + (outside.Root() / "secret.obj").string() + "\" escapes the content root"},
        {"/etc/shadow", field + "file \"/etc/shadow\" escapes the content root"},
        {"models/leak.obj", field + "file \"models/leak.obj\" escapes the content root"},
        {"models/dir.obj", field + "no such file \"models/dir.obj\" under the content root"},
        {"models/fifo.obj", field + "no such file \"models/fifo.obj\" under the content root"},
        {"models/none.obj", field + "no such file \"models/none.obj\" under the content root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The same scene file is rewritten for each case. The loader and the scene are new each
        // time, so no earlier reading is reused.
        content.Write("scenes/Main.json", ObjScene(c.path));
        Engine::TypeRegistry registry;
        RegisterMeshTypes(registry);
        Engine::ContentLoader loader(registry, content.Root());
        Engine::Scene scene("Main", 0);
        try {
            loader.BuildScene(scene, "Main");
            // The scene was built, so this case must be one that expects no message; a path that
            // should have been refused fails here.
            EXPECT_EQ(c.message, "");
            const auto* mesh = scene.RootEntities().at(0)->GetComponent<PrimitiveMesh>();
            ASSERT_NE(mesh, nullptr);
            // The component holds the resolved absolute path, not the relative one from the
            // content, so Build does not depend on the working directory.
            EXPECT_EQ(mesh->path, std::filesystem::canonical(content.Root() / c.path).string());
            EXPECT_EQ(mesh->Build()->positions.size(), ParseObj(kCube).mesh.positions.size());
        } catch (const Engine::ContentError& e) {
            EXPECT_EQ(e.what(), c.message);
            // Guards the marker separately, so it still holds if the expected messages are edited.
            EXPECT_EQ(std::string(e.what()).find("hidden-words"), std::string::npos);
        }
    }
}

// Calls the file loader directly, without a content root, so it must check type and size on its
// own. Directories, pipes and devices are refused by type; a device such as /dev/zero would never
// reach an end.
TEST(ObjContentPath, OnlyRegularFilesUpToTheCapAreRead) {
    TestSupport::ContentDir dir;
    std::filesystem::create_directories(dir.Root() / "d.obj");
    ASSERT_EQ(::mkfifo((dir.Root() / "fifo.obj").c_str(), 0600), 0);
    {
        std::ofstream big(dir.Root() / "big.obj", std::ios::binary);
        // Seeking to the cap and writing one byte makes the file exactly one byte too large
        // without writing all that data. The surrounding block closes the stream, so the size is
        // final before the file is loaded.
        big.seekp(static_cast<std::streamoff>(kMaxObjBytes));
        big.put('\n');
    }
    const struct {
        std::filesystem::path file;
        std::string message;
    } cases[] = {
        {dir.Root() / "d.obj", ": not a regular file"},
        {dir.Root() / "fifo.obj", ": not a regular file"},
        {"/dev/zero", ": not a regular file"},
        {dir.Root() / "big.obj", ": larger than 32 MiB"},
        {dir.Root() / "none.obj", ": cannot be opened"},
    };
    for (const auto& c : cases) {
        try {
            LoadObj(c.file.string());
            ADD_FAILURE() << c.file << " was read";
        } catch (const ObjError& e) {
            // Compared whole: the message is the path followed by the reason and nothing else.
            EXPECT_EQ(e.what(), c.file.string() + c.message);
        }
    }
}

}  // namespace
