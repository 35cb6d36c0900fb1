// A finger that goes down on a button is the interface's: the game's finger handlers (added after the
// routing, as every behaviour is) hear nothing of it and it does not hold the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/InterfacePresses.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/InputModule.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"

using namespace Engine;

namespace {

class ClaimedFinger : public ::testing::Test {
protected:
    ClaimedFinger() : input(Input::InputModule::Install(runtime)) {
        Screen::SetSize(540, 960);
        Slicefall::RouteFingerPressesToButtons(input, runtime.Scenes(), nullptr);
        Entity& e = runtime.Scenes().CreateScene("Ui").CreateEntity("Gear");
        auto& rt = e.AddComponent<RectTransform>();
        rt.anchorMin = {0, 0.9f};  // a strip along the top
        e.AddComponent<Button>().AddListener([this] { told.push_back("button"); });
        input.AddFingerDown([this](const Input::Finger& f) { told.push_back("down " + std::to_string(f.id)); });
        input.AddFingerUp([this](const Input::Finger& f) { told.push_back("up " + std::to_string(f.id)); });
    }
    void Frame() { runtime.Step(1.0f / 60.0f); }

    Runtime runtime;
    Input::InputModule& input;
    std::vector<std::string> told;
};

}  // namespace

TEST_F(ClaimedFinger, OnlyTheButtonHearsAFingerOnIt) {
    input.PushFingerDown(1, 100, 930);
    Frame();
    EXPECT_TRUE(told.empty()) << "a button fires when its finger is lifted";
    EXPECT_FALSE(input.PointerHeld());
    ASSERT_EQ(input.Fingers().size(), 1u);
    EXPECT_TRUE(input.Fingers()[0].claimed);

    // A second finger beside the button while the first stays on it: the game hears and holds that one.
    input.PushFingerDown(2, 100, 300);
    Frame();
    EXPECT_TRUE(input.PointerHeld());
    input.PushFingerUp(1, 100, 930);
    input.PushFingerUp(2, 100, 300);
    Frame();
    EXPECT_EQ(told, (std::vector<std::string>{"down 2", "button", "up 2"}));
    EXPECT_FALSE(input.PointerHeld());
}

TEST_F(ClaimedFinger, TheSpaceBarIsNeverClaimed) {
    input.PushFingerDown(Input::kKeyboardFinger, 100, 930);  // no place on screen, whatever it carries
    Frame();
    EXPECT_EQ(told, (std::vector<std::string>{"down -1"}));
    EXPECT_TRUE(input.PointerHeld());
}
