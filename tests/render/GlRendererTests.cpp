// Draws through the real GL renderer in an off-screen context and reads the pixels back.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <set>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/Material.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Primitives.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshClosure.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/Screen.h"
#include "engine/render/SurfaceParams.h"
#include "engine/render/Ui.h"
#include "support/OffscreenGl.h"

using namespace Engine;

namespace {

// Side in pixels of the square picture, shared by the GL context, the Screen size and the
// arithmetic that finds a pixel. Tests build a small scene, step the runtime one frame and compare
// the pixels read back. The fixture's camera sits 5 units from the origin with a 60-degree field,
// so the front face of a unit box there, 4.5 units away, is drawn at about 128 / (2 * 4.5 * tan
// 30) = 24.6 pixels per unit. The pixel offsets in the tests follow from that scale.
constexpr int kSize = 128;

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here returns from SetUp and keeps the test body from running, so renderer and
        // camera may stay null. TearDown still runs.
        if (!gl.Ok()) GTEST_SKIP() << "no off-screen OpenGL context: " << SDL_GetError();
        Screen::SetSize(kSize, kSize);
        Screen::SetInsets({});
        renderer = &runtime.AddModule(std::make_unique<GlRenderer>());
        Entity& cam = scene.CreateEntity("Cam");
        camera = &cam;
        cam.GetTransform().SetPosition({0, 0, -5});
        auto& c = cam.AddComponent<Camera>();
        c.backgroundColor = {0, 0, 0, 1};
        c.fieldOfView = 60;
    }
    // The Screen size is static state that outlives the fixture, so it is set back for whichever
    // test runs next in this process.
    void TearDown() override { Screen::SetSize(540, 960); }

    Entity& AddBox(const std::string& name, const Vector3& at, std::shared_ptr<Material> material) {
        Entity& e = scene.CreateEntity(name);
        e.GetTransform().SetPosition(at);
        e.AddComponent<MeshFilter>(std::make_shared<Mesh>(MakeBox({1, 1, 1})));
        e.AddComponent<MeshRenderer>().materials = {std::move(material)};
        return e;
    }
    // Pixel at (x, y) counted from the top-left.
    std::array<int, 3> Pixel(int x, int y) {
        // Draws a new frame and keeps it in last, while At only reads last. After a change to the
        // scene, call Pixel once and then At for further points of the same frame; several tests
        // call Pixel(0, 0) just to draw.
        runtime.Step(1.0f / 60.0f);
        last = renderer->ReadPixels();
        return At(x, y);
    }
    std::array<int, 3> At(int x, int y) const {
        // Four bytes a pixel, rows from the top: At(2, 2) starts at byte (2 * 128 + 2) * 4 = 1032.
        // There is no range check, so x and y must lie in 0 to 127, and a frame must have been
        // drawn first.
        const std::size_t i = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
        return {last.pixels[i], last.pixels[i + 1], last.pixels[i + 2]};
    }

    // Must stay ahead of runtime: members are built in this order and destroyed in reverse, so the
    // context exists before the renderer and outlives it. For the same reason scene has to follow
    // runtime.
    TestSupport::OffscreenGl gl{kSize, kSize};
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Test");
    GlRenderer* renderer = nullptr;
    Entity* camera = nullptr;
    Bitmap last;
};

}  // namespace

TEST_F(GlRendererTest, UnlitMaterialDrawsItsColourOverTheBackground) {
    auto red = std::make_shared<Material>("Red", ShaderKind::Unlit);
    red->SetMainColor({1, 0, 0, 1});
    AddBox("Box", {0, 0, 0}, red);
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(At(2, 2), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(GlRendererTest, ChangingASharedMaterialRecoloursEveryHolder) {
    auto shared = std::make_shared<Material>("Zone", ShaderKind::Unlit);
    shared->SetMainColor({0, 1, 0, 1});
    AddBox("Left", {-1.2f, 0, 0}, shared);
    AddBox("Right", {1.2f, 0, 0}, shared);
    // A box centred 1.2 units off the axis has its front face centred 1.2 * 24.6, about 30 pixels,
    // from the middle.
    const int leftX = kSize / 2 - 30, rightX = kSize / 2 + 30, midY = kSize / 2;
    EXPECT_EQ(Pixel(leftX, midY), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(At(rightX, midY), (std::array<int, 3>{0, 255, 0}));

    shared->SetColor("Color_1419722C", {0, 0, 1, 1});  // the zone colour, as zoning writes it
    // White is written last on purpose: both boxes must still come out blue, so the main colour
    // may not replace the zone colour.
    shared->SetMainColor({1, 1, 1, 1});
    EXPECT_EQ(Pixel(leftX, midY), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(At(rightX, midY), (std::array<int, 3>{0, 0, 255}));
}

// The faces of a closed mesh turned away from the viewer are skipped only where nobody could see them:
// each picture is the one an open copy of the same mesh gives (drawn whole), seen from outside,
// mirrored, from inside, and in the shadow it casts on a floor.
TEST_F(GlRendererTest, SkippingTheHiddenFacesOfClosedMeshesChangesNothingSeen) {
    auto lit = std::make_shared<Material>("White", ShaderKind::Lit);
    Entity& sun = scene.CreateEntity("Sun");
    sun.GetTransform().SetEulerAngles({50, 30, 0});
    sun.AddComponent<Light>();
    AddBox("Floor", {0, -1.4f, 0}, lit).GetTransform().SetLocalScale({6, 0.2f, 6});
    Entity& box = AddBox("Box", {0, 0, 0}, lit);
    // Open by one zero-area triangle hidden inside, so it is drawn with every face.
    const auto closedMesh = std::make_shared<Mesh>(MakeSphere(0.8f, 16, 12));
    auto openMesh = std::make_shared<Mesh>(*closedMesh);
    // Taken before the insertions, so n, n + 1 and n + 2 name the three new vertices. They lie on
    // one line, which gives the triangle no area.
    const auto n = static_cast<std::uint32_t>(openMesh->positions.size());
    openMesh->positions.insert(openMesh->positions.end(), {{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}});
    openMesh->normals.insert(openMesh->normals.end(), 3, {0, 1, 0});
    openMesh->indices.insert(openMesh->indices.end(), {n, n + 1, n + 2});
    // The added vertices have no uvs, so the list would no longer match the positions. Both meshes
    // drop theirs, which leaves the extra triangle as their only difference.
    openMesh->uvs.clear();
    auto closedCopy = std::make_shared<Mesh>(*closedMesh);
    closedCopy->uvs.clear();
    // These two checks give the comparison its meaning: if both meshes were classed alike, both
    // would be drawn the same way and the pictures would agree whatever the renderer skipped.
    ASSERT_EQ(ClosureOf(*closedCopy), MeshClosure::ClosedCounterClockwise);
    ASSERT_EQ(ClosureOf(*openMesh), MeshClosure::Open);

    struct Case {
        const char* what;
        Vector3 scale, cameraAt;
    };
    // The negative x scale reverses the winding of the triangles on screen, so skipping by the
    // unmirrored winding would drop the near faces. Scale 6 grows the ball around a camera that is
    // about 1.2 units from its centre.
    for (const Case& c : {Case{"outside", {1, 1, 1}, {0, 0, -5}}, Case{"mirrored", {-1, 1.3f, 1}, {0, 0, -5}},
                          Case{"inside", {6, 6, 6}, {0.5f, 0.3f, -1}}}) {
        SCOPED_TRACE(c.what);
        box.GetTransform().SetLocalScale(c.scale);
        box.GetTransform().SetEulerAngles({20, 35, 0});
        camera->GetTransform().SetPosition(c.cameraAt);
        box.GetComponent<MeshFilter>()->SetMesh(openMesh);
        Pixel(0, 0);
        // A copy, because the next Pixel call overwrites last.
        const Bitmap whole = last;
        box.GetComponent<MeshFilter>()->SetMesh(closedCopy);
        Pixel(0, 0);
        int differing = 0, lit = 0;
        for (std::size_t i = 0; i < whole.pixels.size(); i += 4) {
            bool differs = false;
            // A colour channel may be off by up to 8 before the pixel counts as different; alpha
            // is not compared.
            for (std::size_t k = 0; k < 3; ++k) differs = differs || std::abs(whole.pixels[i + k] - last.pixels[i + k]) > 8;
            differing += differs ? 1 : 0;
            lit += whole.pixels[i] > 0 ? 1 : 0;
        }
        // Guards against two black pictures passing as equal: more than 4096 of the 16384 pixels
        // must have some red.
        EXPECT_GT(lit, kSize * kSize / 4);  // the box or its walls fill a good part of the view
        // Silhouette pixels, where the near and far faces meet at one depth, may go either way.
        EXPECT_LE(differing, kSize * kSize / 100);
    }
}

TEST_F(GlRendererTest, CameraRightIsScreenRight) {
    auto red = std::make_shared<Material>("Red", ShaderKind::Unlit);
    red->SetMainColor({1, 0, 0, 1});
    AddBox("PlusX", {1.5f, 0, 0}, red);
    // The front face covers x from 1 to 2, about 25 to 49 pixels right of the middle, so 35 falls
    // inside it. A mirrored picture would swap the two results.
    EXPECT_EQ(Pixel(kSize / 2 + 35, kSize / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(At(kSize / 2 - 35, kSize / 2), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(GlRendererTest, LitSurfacesAreShadedByTheLight) {
    auto white = std::make_shared<Material>("White", ShaderKind::Lit);
    Entity& box = AddBox("Box", {0, 0, 0}, white);
    box.GetTransform().SetEulerAngles({30, 45, 0});  // three faces at different angles to the light
    std::set<int> shades;
    Pixel(0, 0);
    for (int y = 30; y < 100; y += 4)
        for (int x = 30; x < 100; x += 4) {
            const auto p = At(x, y);
            // Black samples are left out so that the background does not count as a shade. A box
            // drawn in one flat colour would leave a single entry and fail.
            if (p[0] || p[1] || p[2]) shades.insert(p[0]);
        }
    EXPECT_GE(shades.size(), 2u);
}

TEST_F(GlRendererTest, ImageFillCoversOnlyItsFilledPart) {
    Entity& e = scene.CreateEntity("Bar");
    auto& rt = e.AddComponent<RectTransform>();  // the whole screen
    auto& image = e.AddComponent<Image>();
    image.color = {1, 1, 1, 1};
    image.fillMethod = FillMethod::Horizontal;
    image.SetFillAmount(0.5f);
    (void)rt;
    // Half of 128 columns is filled from the left, so column 10 is white and column 118 still
    // shows the background.
    EXPECT_EQ(Pixel(10, 64), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(At(kSize - 10, 64), (std::array<int, 3>{0, 0, 0}));
    image.SetFillAmount(2);  // clamped to full
    EXPECT_EQ(Pixel(kSize - 10, 64), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(GlRendererTest, LabelDrawsTextOfItsColourInsideItsRect) {
    Entity& e = scene.CreateEntity("Title");
    auto& rt = e.AddComponent<RectTransform>();
    // Anchors count upwards while pixel rows count down from the top, so the upper half is rows 0
    // to 63.
    rt.anchorMin = {0, 0.5f};  // upper half only
    auto& label = e.AddComponent<RichText>();
    label.fontSize = 28;
    label.color = {0, 0, 0, 1};
    // The label's own colour is black, as is the background, so the yellow pixels counted below
    // can come only from the colour tag.
    label.SetText("<color=#ffff00>WW</color>");
    Pixel(0, 0);
    int upper = 0, lower = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const auto p = At(x, y);
            // The limits let slightly blended yellow through but leave out the fainter edges of
            // the letters.
            if (p[0] > 200 && p[1] > 200 && p[2] < 60) (y < kSize / 2 ? upper : lower)++;
        }
    EXPECT_GT(upper, 40);
    EXPECT_EQ(lower, 0);
}

TEST_F(GlRendererTest, TexturesAreSampledSharpUpCloseAndAveragedFarAway) {
    // A red and blue checker: a complete mip chain averages it to purple when minified; an incomplete
    // one would sample as black.
    auto checker = std::make_shared<Material>("Checker", ShaderKind::Unlit);
    checker->SetTexture(kMainTextureProperty,
                        MakeCheckerTexture({.width = 64, .height = 64, .cells = 8, .a = {1, 0, 0, 1}, .b = {0, 0, 1, 1}}));
    Entity& box = AddBox("Box", {0, 0, 0}, checker);
    Pixel(0, 0);
    // The face is about 25 pixels wide and holds 8 cells, roughly 3 pixels a cell, so sampling at
    // a step of 2 meets both colours.
    std::set<std::array<int, 3>> near;
    for (int y = 50; y < 78; y += 2)
        for (int x = 50; x < 78; x += 2) near.insert(At(x, y));
    EXPECT_TRUE(near.count({255, 0, 0})) << "red cells up close";
    EXPECT_TRUE(near.count({0, 0, 255})) << "blue cells up close";

    checker->SetFloat(kTilingProperty, 64);  // 512 cells across the face: every pixel spans many texels
    const auto far = Pixel(kSize / 2, kSize / 2);
    // Equal parts of red and blue average to 127.5 in both channels. A black sample (0) or a
    // single cell's colour (255 and 0) falls well outside the tolerance.
    EXPECT_NEAR(far[0], 128, 24);
    EXPECT_EQ(far[1], 0);
    EXPECT_NEAR(far[2], 128, 24);
    (void)box;
}

// Stands outside the fixture because it needs a context created with different arguments, so it
// repeats the set-up itself.
TEST(GlRendererPixels, ReadPixelsIsOpaqueWhereBlendingLeftTheFramebufferTranslucent) {
    TestSupport::OffscreenGl gl(kSize, kSize, 8);  // a framebuffer that keeps alpha
    if (!gl.Ok()) GTEST_SKIP() << "no off-screen OpenGL context: " << SDL_GetError();
    Screen::SetSize(kSize, kSize);
    Screen::SetInsets({});
    Runtime runtime;
    auto& renderer = runtime.AddModule(std::make_unique<GlRenderer>());
    Scene& scene = runtime.Scenes().CreateScene("Test");
    scene.CreateEntity("Cam").AddComponent<Camera>().backgroundColor = {0, 0, 0, 1};
    Entity& veil = scene.CreateEntity("Veil");
    veil.AddComponent<RectTransform>();  // the whole screen
    veil.AddComponent<Image>().color = {1, 1, 1, 0.5f};
    runtime.Step(1.0f / 60.0f);
    const Bitmap shot = renderer.ReadPixels();
    // Restored before the assertion below, since a failed ASSERT leaves the test at once and there
    // is no TearDown here to do it.
    Screen::SetSize(540, 960);
    ASSERT_EQ(shot.pixels.size(), static_cast<std::size_t>(kSize * kSize * 4));
    int translucent = 0;
    // Starting at 3 and stepping by 4 visits just the alpha bytes.
    for (std::size_t i = 3; i < shot.pixels.size(); i += 4) translucent += shot.pixels[i] != 255;
    EXPECT_EQ(translucent, 0);
    // White at half alpha over black gives 127.5, so making the result opaque must not change the
    // blended colour.
    EXPECT_NEAR(shot.pixels[0], 128, 2) << "the veil is still blended half over the background";
}

// The three entities are created in the order they must be painted. Drawing all images first and
// all labels afterwards would put the text on top of the patch, and the count of red pixels would
// fall short.
TEST_F(GlRendererTest, InterfaceKeepsSceneOrderAcrossImagesAndLabels) {
    // A white panel, black text on it, then a red patch over the text's left half.
    Entity& panel = scene.CreateEntity("Panel");
    panel.AddComponent<RectTransform>();
    panel.AddComponent<Image>().color = {1, 1, 1, 1};
    Entity& title = scene.CreateEntity("Title");
    title.AddComponent<RectTransform>();
    auto& label = title.AddComponent<RichText>();
    label.fontSize = 40;
    label.color = {0, 0, 0, 1};
    label.SetText("WWWW");
    Entity& patch = scene.CreateEntity("Patch");
    auto& rt = patch.AddComponent<RectTransform>();
    rt.anchorMax = {0.5f, 1};
    patch.AddComponent<Image>().color = {1, 0, 0, 1};
    Pixel(0, 0);
    int dark = 0, red = 0, white = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const auto p = At(x, y);
            if (x < kSize / 2) {
                red += p == std::array<int, 3>{255, 0, 0};
            } else {
                // Grey pixels on the edges of the letters are neither dark nor white and go
                // uncounted, so the two limits below leave room for them.
                dark += p[0] < 60 && p[1] < 60 && p[2] < 60;
                white += p == std::array<int, 3>{255, 255, 255};
            }
        }
    // The patch spans 64 columns by 128 rows, 8192 pixels, and all of them must be pure red; a
    // single pixel of text showing through fails this.
    EXPECT_EQ(red, kSize * kSize / 2) << "the patch covers the text under it";
    EXPECT_GT(dark, 40) << "the text shows over the panel";
    EXPECT_GT(white, kSize * kSize / 4) << "the panel shows around the text";
}
