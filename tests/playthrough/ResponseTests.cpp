// The shipped knife answers a press at once: it visibly moves within two frames, under gravity alone.
#include <gtest/gtest.h>

#include "engine/core/Entity.h"
#include "engine/core/SceneManager.h"
#include "game/gameplay/Player.h"
#include "support/ShippedContent.h"

namespace {

// At 60 frames a second the camera shows the level column at about 60 pixels a metre: 4 cm is a few pixels.
constexpr float kVisibleDrop = 0.04f;

}  // namespace

TEST(KnifeResponse, ThePressedKnifeVisiblyMovesWithinTwoFrames) {
    TestSupport::ShippedContent game;
    game.AddModules();
    game.runtime.Start();
    const Player* knife = nullptr;
    for (int frame = 0; frame < 300 && !knife; ++frame) {
        game.runtime.Step(1.0f / 60.0f);
        knife = game.runtime.Scenes().FindFirstActive<Player>();
    }
    ASSERT_NE(knife, nullptr);
    game.runtime.RunFrames(30, 1.0f / 60.0f);  // the level is in and the knife at its start height
    const float before = knife->GetTransform().Position().y;
    game.input->PushFingerDown(1, 10, 10);
    game.runtime.Step(1.0f / 60.0f);
    const float afterOne = knife->GetTransform().Position().y;
    game.runtime.Step(1.0f / 60.0f);
    const float afterTwo = knife->GetTransform().Position().y;
    ASSERT_TRUE(game.errors.empty()) << game.errors.front();
    EXPECT_LT(afterOne, before) << "it starts falling in the frame of the press";
    EXPECT_GE(before - afterTwo, kVisibleDrop);
}
