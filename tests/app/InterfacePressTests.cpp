#include <gtest/gtest.h>

#include <vector>

#include "app/InterfacePresses.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Behaviour.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputModule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"

using namespace Engine;
using Slicefall::RouteFingerPressesToButtons;

namespace {

class InterfacePresses : public ::testing::Test {
protected:
    InterfacePresses() : input(Input::InputModule::Install(runtime)) {
        Screen::SetSize(540, 960);
        Entity& e = runtime.Scenes().CreateScene("Ui").CreateEntity("Next");
        auto& rt = e.AddComponent<RectTransform>();
        rt.anchorMin = {0.5f, 0};  // the right half of the screen
        e.AddComponent<Button>().AddListener([this] { ++presses; });
    }
    void Frame() { runtime.Step(1.0f / 60.0f); }

    Runtime runtime;
    Input::InputModule& input;
    int presses = 0;
};

}  // namespace

TEST_F(InterfacePresses, TouchAndMouseTapsPressTheButtonUnderThemOnceWhenLifted) {
    RouteFingerPressesToButtons(input, runtime.Scenes(), nullptr);
    const Button& button = *runtime.Scenes().FindEntity("Next")->GetComponent<Button>();
    input.PushFingerDown(1, 400, 300);  // a touch on the button
    Frame();
    EXPECT_EQ(presses, 0) << "held, it has not fired yet";
    EXPECT_TRUE(button.IsHeldDown());
    input.PushFingerUp(1, 400, 300);
    Frame();
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button.IsHeldDown());
    input.PushFingerDown(Input::kMouseFinger, 100, 300);  // the mouse, beside it
    input.PushFingerUp(Input::kMouseFinger, 100, 300);
    Frame();
    EXPECT_EQ(presses, 1);
    input.PushFingerDown(Input::kMouseFinger, 500, 900);  // down and up within one frame
    input.PushFingerUp(Input::kMouseFinger, 500, 900);
    Frame();
    EXPECT_EQ(presses, 2);
}

TEST_F(InterfacePresses, APressSlidOffTheButtonIsCancelled) {
    RouteFingerPressesToButtons(input, runtime.Scenes(), nullptr);
    const Button& button = *runtime.Scenes().FindEntity("Next")->GetComponent<Button>();
    // Each finger goes down on the button, moves along `path` (one frame per point) and is lifted at
    // its last point.
    struct Case {
        const char* what;
        std::vector<Vector2> path;
        int presses;
    };
    const std::vector<Case> cases{
        {"lifted where it went down", {{400, 300}}, 1},
        {"moved about on the button", {{410, 320}, {300, 500}, {500, 100}}, 1},
        {"lifted at its very edge (inside the button, outside its dip)", {{272, 2}}, 1},
        {"slid off and lifted beside it", {{200, 300}}, 0},
        {"slid off and back before lifting", {{200, 300}, {400, 300}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presses = 0;
        input.PushFingerDown(1, 400, 300);
        Frame();
        for (const Vector2& at : c.path) {
            input.PushFingerMove(1, at.x, at.y);
            Frame();
        }
        EXPECT_EQ(button.IsHeldDown(), c.presses == 1) << "held down while on it, let go once off it";
        EXPECT_FALSE(input.PointerHeld()) << "the finger stays the interface's";
        input.PushFingerUp(1, c.path.back().x, c.path.back().y);
        Frame();
        EXPECT_EQ(presses, c.presses);
        EXPECT_FALSE(button.IsHeldDown());
    }
}

TEST_F(InterfacePresses, SpaceBarHoldsButPressesNoButton) {
    RouteFingerPressesToButtons(input, runtime.Scenes(), nullptr);
    input.PushFingerDown(Input::kKeyboardFinger, 400, 480);
    Frame();
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_EQ(presses, 0);
}

TEST_F(InterfacePresses, PositionsAreScaledToDrawablePixels) {
    // On a high-DPI window, finger positions in window units are doubled into pixels.
    RouteFingerPressesToButtons(input, runtime.Scenes(), [] { return 2.0f; });
    input.PushFingerDown(1, 200, 100);  // 400 px across: on the button
    input.PushFingerUp(1, 200, 100);
    Frame();
    EXPECT_EQ(presses, 1);
    input.PushFingerDown(1, 100, 100);  // 200 px across: beside it
    input.PushFingerUp(1, 100, 100);
    Frame();
    EXPECT_EQ(presses, 1);
}

namespace {
struct Clicked : Behaviour {
    int* count = nullptr;
    void OnPointerPress() override { ++*count; }
};
}  // namespace

TEST_F(InterfacePresses, PressBesideEveryButtonReachesTheColliderUnderIt) {
    PhysicsWorld::Of(runtime);
    Scene& world = runtime.Scenes().CreateScene("World");
    Entity& cam = world.CreateEntity("Cam");
    cam.GetTransform().SetPosition({0, 0, -10});
    cam.AddComponent<Camera>();
    // A box left of centre on screen (the camera's right is +X, so left is -X).
    Entity& box = world.CreateEntity("Gear");
    box.GetTransform().SetPosition({-2, 0, 0});
    box.AddComponent<BoxCollider>();
    int clicks = 0;
    box.AddComponent<Clicked>().count = &clicks;
    RouteFingerPressesToButtons(input, runtime.Scenes(), nullptr);
    Frame();  // let the collider join the world

    const Vector2 onBox = [&] {
        // Project the box centre to find its pixel.
        const Vector4 clip = cam.GetComponent<Camera>()->ProjectionMatrix() * cam.GetComponent<Camera>()->ViewMatrix() *
                             Vector4(-2, 0, 0, 1);
        return Vector2((clip.x / clip.w * 0.5f + 0.5f) * 540, (clip.y / clip.w * 0.5f + 0.5f) * 960);
    }();
    ASSERT_LT(onBox.x, 270);  // in the left half, where no button is
    input.PushFingerDown(1, onBox.x, onBox.y);
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(presses, 0);

    input.PushFingerUp(1, onBox.x, onBox.y);
    input.PushFingerDown(1, onBox.x, 50);  // below the box: nothing there
    Frame();
    EXPECT_EQ(clicks, 1);
}
