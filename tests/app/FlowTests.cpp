// The way from level to level as a player taps it: Next and Retry land on a ready level with its
// number and coins on screen, where the first press plays; each tutorial shows once, in its level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/ShippedMenu.h"

TEST(Flow, NextAndRetryLandOnAReadyLevelWhereTheFirstPressPlays) {
    struct Case {
        const char* button;
        bool win;
        const char* caption;
        const char* coins;
    };
    for (const Case& c : {Case{"NextButton", true, "Level 2", "10"}, Case{"RetryButton", false, "Level 1", "0"}}) {
        SCOPED_TRACE(c.button);
        ShippedMenu menu;
        EXPECT_EQ(menu.LabelOf("LevelCaption"), "Level 1");
        menu.Tap({10, 300});
        c.win ? menu.game->WinGame() : menu.game->LoseGame();
        menu.Frames(90);  // the result panel comes after its delay
        menu.Tap(c.button);
        menu.Frames(10);  // the next level scene arrives

        ASSERT_TRUE(menu.Shown("Menu"));
        EXPECT_FALSE(menu.Shown("WinPanel"));
        EXPECT_FALSE(menu.Shown("LosePanel"));
        EXPECT_EQ(menu.LabelOf("LevelCaption"), c.caption);
        EXPECT_EQ(menu.LabelOf("Coins"), c.coins);
        // One press, held: the game starts and the knife drops.
        const float start = menu.KnifeHeight();
        menu.input->PushFingerDown(1, 10, 300);
        menu.Frames(30);
        EXPECT_TRUE(menu.game->IsGameStarted());
        EXPECT_LT(menu.KnifeHeight(), start - 0.5f);
        menu.Frames(20);
        EXPECT_FALSE(menu.Shown("Menu")) << "the ready screen moved out";
        EXPECT_TRUE(menu.errors.empty()) << menu.errors.front();
    }
}

TEST(Flow, EachTutorialShowsOnceInTheFirstLevelThatHasItsThing) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> position;
    };
    const std::vector<Case> cases{
        {"hold", {}},
        {"roll", {{"level", 1}}},
        {"obstacle", {{"level", 3}}},
        {"gold", {{"chapter", 1}, {"level", 1}}},
        {"cook", {{"chapter", 2}, {"level", 4}}},
    };
    const std::vector<std::string> all{"hold", "roll", "obstacle", "gold", "cook"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = std::string("tutorial_") + c.name;
        for (const bool seenBefore : {false, true}) {
            auto stored = c.position;
            if (seenBefore) stored.emplace_back(key, 1);
            ShippedMenu menu(stored);
            menu.input->PushFingerDown(1, 10, 300);
            menu.Frames(20);
            for (const std::string& other : all)
                EXPECT_EQ(menu.Shown(("Tutorial_" + other).c_str()), !seenBefore && other == c.name)
                    << other << (seenBefore ? " after it was seen" : "");
            EXPECT_EQ(Engine::Preferences::GetInt(key, 0), 1);
            menu.Frames(300);  // it goes after a few seconds
            EXPECT_FALSE(menu.Shown(("Tutorial_" + std::string(c.name)).c_str()));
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
