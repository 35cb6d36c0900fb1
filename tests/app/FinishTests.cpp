// The finish of the shipped first level: a player still holding from the descent, or one who let go
// there, is told that the chop needs a fresh press; a player who presses at once is told nothing; once
// the level is won, pressing on the win panel wins nothing more.
#include <gtest/gtest.h>

#include "game/gameplay/PlayerMovement.h"
#include "game/ui/Currency.h"
#include "tests/app/ShippedMenu.h"

namespace {

constexpr Engine::Vector2 kScreenMiddle{270, 480};

// Holds a finger from the menu until the knife rests at the finish (level 1 has nothing in the way).
void HoldDownToTheFinish(ShippedMenu& menu) {
    menu.input->PushFingerDown(1, kScreenMiddle.x, kScreenMiddle.y);
    const PlayerMovement* knife = menu.runtime.Scenes().FindFirstActive<PlayerMovement>();
    ASSERT_NE(knife, nullptr);
    for (int frame = 0; frame < 60 * 30 && !knife->IsReachedFinish(); ++frame) menu.Frames(1);
    ASSERT_TRUE(knife->IsReachedFinish()) << "the knife did not reach the finish in 30 s of holding";
}

}  // namespace

TEST(FinishHint, AppearsAfterAMomentAtTheFinishAndMatchesTheFingerThenGoesAtThePress) {
    ShippedMenu menu;
    HoldDownToTheFinish(menu);
    EXPECT_FALSE(menu.Shown("LiftThenPress")) << "shown before the player had a moment to press";
    menu.Frames(70);
    EXPECT_TRUE(menu.Shown("LiftThenPress"));
    EXPECT_FALSE(menu.Shown("PressToChop"));

    menu.input->PushFingerUp(1, kScreenMiddle.x, kScreenMiddle.y);
    menu.Frames(15);  // hints move in and out
    EXPECT_TRUE(menu.Shown("PressToChop"));
    EXPECT_FALSE(menu.Shown("LiftThenPress"));

    menu.input->PushFingerDown(1, kScreenMiddle.x, kScreenMiddle.y);
    menu.Frames(15);
    EXPECT_FALSE(menu.Shown("PressToChop"));
    EXPECT_FALSE(menu.Shown("LiftThenPress"));
    EXPECT_TRUE(menu.Shown("HoldToChop")) << "the chop's own tutorial takes over";

    for (int frame = 0; frame < 60 * 20 && !menu.game->IsGameEnded(); ++frame) menu.Frames(1);
    ASSERT_TRUE(menu.game->IsGameEnded()) << "the chop did not win the level";
    menu.Frames(90);
    EXPECT_TRUE(menu.Shown("WinPanel"));
    EXPECT_FALSE(menu.Shown("HoldToChop")) << "the chop tutorial stays over the win panel";
    EXPECT_FALSE(menu.Shown("PressToChop"));
    EXPECT_FALSE(menu.Shown("LiftThenPress"));
    EXPECT_TRUE(menu.errors.empty()) << menu.errors.front();
}

TEST(FinishHint, APlayerWhoPressesAgainAtOnceNeverSeesIt) {
    ShippedMenu menu;
    HoldDownToTheFinish(menu);
    menu.input->PushFingerUp(1, kScreenMiddle.x, kScreenMiddle.y);
    menu.Frames(10);
    menu.input->PushFingerDown(1, kScreenMiddle.x, kScreenMiddle.y);
    for (int frame = 0; frame < 60 * 20 && !menu.game->IsGameEnded(); ++frame) {
        menu.Frames(1);
        ASSERT_FALSE(menu.Shown("PressToChop") || menu.Shown("LiftThenPress")) << "at frame " << frame;
    }
    EXPECT_TRUE(menu.game->IsGameEnded());
}

TEST(FinishAfterTheWin, PressingBesideTheButtonsCreditsNoMoreCoins) {
    ShippedMenu menu;
    HoldDownToTheFinish(menu);
    menu.input->PushFingerUp(1, kScreenMiddle.x, kScreenMiddle.y);
    menu.Frames(2);
    menu.input->PushFingerDown(1, kScreenMiddle.x, kScreenMiddle.y);
    for (int frame = 0; frame < 60 * 20 && !menu.game->IsGameEnded(); ++frame) menu.Frames(1);
    menu.input->PushFingerUp(1, kScreenMiddle.x, kScreenMiddle.y);
    menu.Frames(120);
    ASSERT_TRUE(menu.Shown("WinPanel"));
    const auto& wallet = menu.content->Assets().Load<Framework::Game::Currency::Currency>("wallet/Wallet");
    const std::int32_t credited = wallet.CurrentCurrency();
    EXPECT_EQ(credited, 10);

    // The lower part of the win panel holds no button.
    menu.Tap({400, 850}, 60);
    menu.Tap({400, 850}, 60);
    EXPECT_EQ(wallet.CurrentCurrency(), credited);
    EXPECT_FALSE(menu.Shown("HoldToChop"));
    EXPECT_TRUE(menu.errors.empty()) << menu.errors.front();
}
