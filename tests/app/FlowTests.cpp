// The way from level to level as a player taps it: Next and Retry land on a ready level with its
// number and coins on screen, where the first press plays; each tutorial shows once, in its level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/ShippedLevels.h"
#include "tests/app/ShippedMenu.h"

TEST(Flow, NextAndRetryLandOnAReadyLevelWhereTheFirstPressPlays) {
    struct Case {
        const char* button;
        bool win;
        const char* caption;
        const char* coins;
    };
    // The Retry case expects Level 1 and 0 coins although the Next case before it earned 10, so
    // progress must not carry over between cases; that is why the menu is built inside the loop.
    for (const Case& c : {Case{"NextButton", true, "Level 2", "10"}, Case{"RetryButton", false, "Level 1", "0"}}) {
        SCOPED_TRACE(c.button);
        ShippedMenu menu;
        EXPECT_EQ(menu.LabelOf("LevelCaption"), "Level 1");
        menu.Tap({10, 300});
        // The result is forced right after the starting tap, so this test depends on the way
        // between levels and not on how the knife plays.
        c.win ? menu.game->WinGame() : menu.game->LoseGame();
        menu.Frames(120);  // the result panel comes after its delay (slowed by the end's slow motion) and moves in
        menu.Tap(c.button);
        menu.Frames(10);  // the next level scene arrives

        ASSERT_TRUE(menu.Shown("Menu"));
        EXPECT_FALSE(menu.Shown("WinPanel"));
        EXPECT_FALSE(menu.Shown("LosePanel"));
        EXPECT_EQ(menu.LabelOf("LevelCaption"), c.caption);
        EXPECT_EQ(menu.LabelOf("Coins"), c.coins);
        // One press, held: the game starts and the knife drops.
        const float start = menu.KnifeHeight();
        // This finger is never lifted: the same press has to start the game and hold the knife's
        // descent, with no second tap in between.
        menu.input->PushFingerDown(1, 10, 300);
        menu.Frames(30);
        EXPECT_TRUE(menu.game->IsGameStarted());
        EXPECT_LT(menu.KnifeHeight(), start - 0.5f);
        menu.Frames(20);
        EXPECT_FALSE(menu.Shown("Menu")) << "the ready screen moved out";
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(menu.errors.empty()) << menu.errors.front();
    }
}

TEST(Flow, EachTutorialShowsOnceInTheFirstLevelThatHasItsThing) {
    const auto tutorials = ShippedLevels::Tutorials();
    std::vector<std::string> names;
    for (const auto& [name, level] : tutorials) names.push_back(name);
    // The comparison is exact, so adding, renaming or reordering a tutorial fails here. The names
    // also build the stored keys and the element names below.
    EXPECT_EQ(names, (std::vector<std::string>{"hold", "roll", "obstacle", "swing", "bar", "gold", "cook"}));
    for (const auto& [name, level] : tutorials) {
        SCOPED_TRACE(name);
        const std::string key = "tutorial_" + name;
        for (const bool seenBefore : {false, true}) {
            auto stored = ShippedLevels::At(level);
            // The stored mark stands for an earlier showing. It goes into this round's own copy of
            // the level's values, so the unseen round starts without it.
            if (seenBefore) stored.emplace_back(key, 1);
            ShippedMenu menu(stored);
            menu.input->PushFingerDown(1, 10, 300);
            menu.Frames(20);
            // Every tutorial is checked, not just the level's own. In the roll level the first
            // round expects Tutorial_roll shown and the other six hidden; the second round expects
            // all seven hidden.
            for (const std::string& other : names)
                EXPECT_EQ(menu.Shown(("Tutorial_" + other).c_str()), !seenBefore && other == name)
                    << other << (seenBefore ? " after it was seen" : "");
            // Read while the tutorial is still up, so in the unseen round the mark must be stored
            // by the time it shows, not when it goes.
            EXPECT_EQ(Engine::Preferences::GetInt(key, 0), 1);
            menu.Frames(300);  // it goes after a few seconds
            // The finger is still down here, so the tutorial has to leave without a lift.
            EXPECT_FALSE(menu.Shown(("Tutorial_" + name).c_str()));
            EXPECT_TRUE(menu.errors.empty()) << menu.errors.front();
        }
    }
}

TEST(Flow, TheSettingsCardClosesWithItsCloseButtonOrATapBesideIt) {
    struct Case {
        const char* what;
        std::function<void(ShippedMenu&)> close;
    };
    const std::vector<Case> cases{
        {"close button", [](ShippedMenu& m) { m.Tap("SettingsClose"); }},
        {"tap near the bottom edge", [](ShippedMenu& m) { m.Tap({270, 3}); }},
        {"tap beside the card", [](ShippedMenu& m) { m.Tap({4, 480}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShippedMenu menu;
        menu.Tap("SettingsGear");
        ASSERT_TRUE(menu.Shown("SettingsPanel"));
        menu.Tap("SettingsCard");  // on the card itself: nothing
        EXPECT_TRUE(menu.Shown("SettingsPanel"));
        c.close(menu);
        EXPECT_FALSE(menu.Shown("SettingsPanel"));
        EXPECT_FALSE(menu.game->IsGameStarted()) << "closing is not a start";
    }
}

TEST(Flow, TheCookWalkedToTheBoardsEdgeStaysOnTheBoard) {
    // Every way off the board: the stick held over to one side for four seconds.
    const std::vector<Engine::Vector2> drags{{200, 0}, {-200, 0}, {0, 200}, {0, -200}};
    for (const Engine::Vector2& drag : drags) {
        SCOPED_TRACE(std::to_string(drag.x) + ", " + std::to_string(drag.y));
        auto stored = ShippedLevels::At(ShippedLevels::TutorialLevel("cook"));
        // Marked as seen so that the cook's tutorial does not come up during the walk.
        stored.emplace_back("tutorial_cook", 1);
        ShippedMenu menu(stored);
        const Engine::Vector2 at{270, 500};
        menu.input->PushFingerDown(1, at.x, at.y);
        menu.Frames(1);
        // The drag is measured from where the finger went down, so the press gets a frame of its
        // own before the move. The finger then stays there, which keeps the stick over for all 240
        // frames.
        menu.input->PushFingerMove(1, at.x + drag.x, at.y + drag.y);
        float lowest = 1e9f, widest = 0;
        for (int i = 0; i < 240; ++i) {
            menu.Frames(1);
            // Looked up again each frame, because a pointer kept from an earlier frame would
            // dangle if the cook were destroyed.
            const Engine::Entity* cook = menu.Find("Cook");
            ASSERT_NE(cook, nullptr) << "the cook vanished after " << i << " frames";
            const Engine::Vector3 p = cook->GetTransform().Position();
            lowest = std::min(lowest, p.y);
            // Taking the larger of the two sideways distances lets one pair of limits serve all
            // four drags: a cook at x -2.5, z 0.4 counts as 2.5.
            widest = std::max({widest, std::abs(p.x), std::abs(p.z)});
        }
        EXPECT_GT(lowest, 0.3f) << "the cook stays standing on the board";
        EXPECT_LT(widest, 3.6f) << "the board's rim stops it";
        // Without this lower limit a cook that never moved would pass the two checks above.
        EXPECT_GT(widest, 1.0f) << "it did walk";
    }
}

TEST(Flow, TheLastLevelsWinSaysEveryLevelIsDoneAndPlayGoesOnAtTheSecondChapter) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> stored;
        bool finale;
        const char* nextCaption;
    };
    // Stored levels count from 0 and captions from 1: index 6 is Level 7, so its Next leads to
    // Level 8, and index last leads to Level last + 2.
    const int last = ShippedLevels::Count() - 1;
    auto atLast = ShippedLevels::At(last);
    for (const auto& [name, level] : ShippedLevels::Tutorials()) atLast.emplace_back("tutorial_" + name, 1);
    // The case table keeps only a pointer into this string, so it must outlive the loop over the
    // cases.
    const std::string afterLast = "Level " + std::to_string(last + 2);
    const std::vector<Case> cases{
        {"a level in the middle", ShippedLevels::At(6), false, "Level 8"},
        {"the last level", atLast, true, afterLast.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShippedMenu menu(c.stored);
        menu.Tap({10, 300});
        menu.game->WinGame();
        menu.Frames(120);
        ASSERT_TRUE(menu.Shown("WinPanel"));
        EXPECT_EQ(menu.Shown("WinFinale"), c.finale);
        EXPECT_EQ(menu.Shown("WinCoins"), !c.finale);
        menu.Tap("NextButton");
        menu.Frames(10);
        EXPECT_EQ(menu.LabelOf("LevelCaption"), c.nextCaption) << "the counter keeps counting";
        if (c.finale) {
            // The stored level goes back to 0 as the chapter goes up, while the caption counts on,
            // so the caption cannot come from the stored level alone.
            EXPECT_EQ(Engine::Preferences::GetInt("chapter"), 1);
            EXPECT_EQ(Engine::Preferences::GetInt("level"), 0);
        }
    }
}
