#include <gtest/gtest.h>

#include "app/InterfacePresses.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/InputModule.h"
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

TEST_F(InterfacePresses, TouchAndMouseDownsPressTheButtonUnderThem) {
    RouteFingerPressesToButtons(input, runtime.Scenes(), nullptr);
    input.PushFingerDown(1, 400, 300);  // a touch on the button
    Frame();
    EXPECT_EQ(presses, 1);
    input.PushFingerUp(1, 400, 300);
    input.PushFingerDown(Input::kMouseFinger, 100, 300);  // the mouse, beside it
    Frame();
    EXPECT_EQ(presses, 1);
    input.PushFingerUp(Input::kMouseFinger, 100, 300);
    input.PushFingerDown(Input::kMouseFinger, 500, 900);
    Frame();
    EXPECT_EQ(presses, 2);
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
    Frame();
    EXPECT_EQ(presses, 1);
    input.PushFingerUp(1, 200, 100);
    input.PushFingerDown(1, 100, 100);  // 200 px across: beside it
    Frame();
    EXPECT_EQ(presses, 1);
}
