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
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"

using namespace Engine;

namespace {

constexpr int kSize = 128;

class GlContext {
public:
    GlContext() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
    }
    ~GlContext() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Ok() const { return context_ != nullptr; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl.Ok()) GTEST_SKIP() << "no off-screen OpenGL context: " << SDL_GetError();
        Screen::SetSize(kSize, kSize);
        Screen::SetInsets({});
        renderer = &runtime.AddModule(std::make_unique<GlRenderer>());
        Entity& cam = scene.CreateEntity("Cam");
        cam.GetTransform().SetPosition({0, 0, -5});
        auto& c = cam.AddComponent<Camera>();
        c.backgroundColor = {0, 0, 0, 1};
        c.fieldOfView = 60;
    }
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
        runtime.Step(1.0f / 60.0f);
        last = renderer->ReadPixels();
        return At(x, y);
    }
    std::array<int, 3> At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
        return {last.pixels[i], last.pixels[i + 1], last.pixels[i + 2]};
    }

    GlContext gl;
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Test");
    GlRenderer* renderer = nullptr;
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
    const int leftX = kSize / 2 - 30, rightX = kSize / 2 + 30, midY = kSize / 2;
    EXPECT_EQ(Pixel(leftX, midY), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(At(rightX, midY), (std::array<int, 3>{0, 255, 0}));

    shared->SetColor("Color_1419722C", {0, 0, 1, 1});  // the zone colour, as zoning writes it
    shared->SetMainColor({1, 1, 1, 1});
    EXPECT_EQ(Pixel(leftX, midY), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(At(rightX, midY), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(GlRendererTest, CameraRightIsScreenRight) {
    auto red = std::make_shared<Material>("Red", ShaderKind::Unlit);
    red->SetMainColor({1, 0, 0, 1});
    AddBox("PlusX", {1.5f, 0, 0}, red);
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
    EXPECT_EQ(Pixel(10, 64), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(At(kSize - 10, 64), (std::array<int, 3>{0, 0, 0}));
    image.SetFillAmount(2);  // clamped to full
    EXPECT_EQ(Pixel(kSize - 10, 64), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(GlRendererTest, LabelDrawsTextOfItsColourInsideItsRect) {
    Entity& e = scene.CreateEntity("Title");
    auto& rt = e.AddComponent<RectTransform>();
    rt.anchorMin = {0, 0.5f};  // upper half only
    auto& label = e.AddComponent<RichText>();
    label.fontSize = 28;
    label.color = {0, 0, 0, 1};
    label.SetText("<color=#ffff00>WW</color>");
    Pixel(0, 0);
    int upper = 0, lower = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const auto p = At(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] < 60) (y < kSize / 2 ? upper : lower)++;
        }
    EXPECT_GT(upper, 40);
    EXPECT_EQ(lower, 0);
}
