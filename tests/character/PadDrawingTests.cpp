// The on-screen stick drawn through the real GL renderer in an off-screen context.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/InputModule.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/JoystickPad.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"
#include "support/OffscreenGl.h"

namespace {

constexpr int kSize = 128;
using Rgb = std::array<int, 3>;

class PadDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // A skipped SetUp is still followed by TearDown, which therefore uses nothing that is
        // created below this line.
        if (!gl.Ok()) GTEST_SKIP() << "no off-screen OpenGL context: " << SDL_GetError();
        Engine::Screen::SetSize(kSize, kSize);
        Engine::Screen::SetInsets({});
        input = &Engine::Input::InputModule::Install(runtime);
        renderer = &runtime.AddModule(std::make_unique<Engine::GlRenderer>());
        scene->CreateEntity("Cam").AddComponent<Engine::Camera>().backgroundColor = {0, 0, 0, 1};

        Engine::Entity& ring = scene->CreateEntity("Ring");
        ring.AddComponent<Engine::Image>().color = {0.5f, 0.5f, 0.5f, 1};
        Engine::Entity& knob = scene->CreateEntity("Knob");
        knob.AddComponent<Engine::Image>().color = {1, 1, 1, 1};
        pad = &scene->CreateEntity("Stick").AddComponent<Engine::JoystickPad>();
        pad->radius = 20;
        pad->restAnchor = {0.5f, 0.5f};
        pad->base = Engine::Handle<Engine::RectTransform>(&ring.AddComponent<Engine::RectTransform>());
        pad->knob = Engine::Handle<Engine::RectTransform>(&knob.AddComponent<Engine::RectTransform>());
    }
    void TearDown() override {
        runtime.Scenes().UnloadAll();
        // The screen size is global, so the small square set for drawing would otherwise carry
        // over into later tests.
        Engine::Screen::SetSize(540, 960);
    }
    // Draws a frame; the pixel at (x, y) counted from the top-left.
    Rgb Pixel(int x, int y) {
        runtime.Step(1.0f / 60.0f);
        last = renderer->ReadPixels();
        return At(x, y);
    }
    // Reads the last drawn frame without drawing, so Pixel must have run first. There are four
    // bytes per pixel, with rows from the top: (79, 64) starts at (64 * 128 + 79) * 4 = 33084.
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
        return {last.pixels[i], last.pixels[i + 1], last.pixels[i + 2]};
    }

    // Declared before the runtime, so the GL context outlives the renderer that the runtime owns.
    TestSupport::OffscreenGl gl{kSize, kSize};
    Engine::Runtime runtime;
    Engine::Scene* scene = &runtime.Scenes().CreateScene("Pad");
    Engine::Input::InputModule* input = nullptr;
    Engine::GlRenderer* renderer = nullptr;
    Engine::JoystickPad* pad = nullptr;
    Engine::Bitmap last;
};

}  // namespace

TEST_F(PadDrawing, TheRingAndKnobAreDrawnAndTheKnobFollowsTheDrag) {
    const Rgb white{255, 255, 255}, black{0, 0, 0};
    // At rest the knob (half size 9) sits in the middle of the ring (half size 20).
    EXPECT_EQ(Pixel(64, 64), white);
    // 79 lies between the knob's edge at 73 and the ring's edge at 84; 94 below is outside both.
    const Rgb ring = At(64 + 15, 64);
    EXPECT_NE(ring, white);
    EXPECT_NE(ring, black);
    EXPECT_EQ(At(64 + 30, 64), black);

    input->PushFingerDown(1, 40, 64);
    // Called only for its frame: the pad must see the press at 40 before the move, as that is
    // where the drag is measured from.
    Pixel(0, 0);
    input->PushFingerMove(1, 60, 64);  // a full deflection to the right
    // 20 pixels of drag equal the radius. The knob now spans 51 to 69, so 65 shows it past the
    // ring's edge at 60, and 40 shows the ring again.
    EXPECT_EQ(Pixel(60, 64), white);
    EXPECT_EQ(At(40, 64), ring) << "the ring's centre is where the finger went down";
    EXPECT_EQ(At(40 + 25, 64), white) << "the knob reaches past the ring";
}
