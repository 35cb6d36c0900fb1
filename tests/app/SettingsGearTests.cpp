// The settings gear of the shipped Game scene, pressed through the same finger routing the window
// uses: it opens a panel whose switches store vibration and sound, and the finger that presses it is
// the interface's alone (it neither starts the game nor drops the knife).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/ShippedMenu.h"
#include "game/services/HapticController.h"
#include "game/services/PlaySound.h"

using GameAssets::Scripts::HapticController;
using TarnFramework::Game::Sound::PlaySound;

TEST(SettingsGear, OnTheMenuItOpensTheSwitchesWhichStoreAndApplyTheirSetting) {
    // Each switch, pressed twice: off, then on again; what is stored and what the service does.
    struct Case {
        const char* button;
        const char* label;
        std::string caption;
        const char* key;
        std::function<bool(ShippedMenu&)> serviceOn;
    };
    const std::vector<Case> cases{
        {"VibrationSwitch", "VibrationSwitchLabel", "Vibration", "vibrate-enabled",
         [](ShippedMenu& m) {
             m.haptics->Clear();
             HapticController::Instance()->Haptic(Engine::HapticKind::LightImpact);
             return !m.haptics->Played().empty();
         }},
        {"SoundSwitch", "SoundSwitchLabel", "Sound", "sound-enabled",
         [](ShippedMenu& m) { return !m.runtime.Scenes().FindFirstActive<PlaySound>()->source->Mute(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ShippedMenu menu;
        ASSERT_TRUE(menu.Shown("Menu"));
        EXPECT_FALSE(menu.Shown("SettingsPanel"));
        const float knifeAtRest = menu.KnifeHeight();

        menu.Tap("SettingsGear");
        ASSERT_TRUE(menu.Shown("SettingsPanel"));
        const std::string& caption = c.caption;
        EXPECT_EQ(menu.LabelOf(c.label), caption + ": on");
        EXPECT_TRUE(c.serviceOn(menu));

        menu.Tap(c.button);
        EXPECT_EQ(Engine::Preferences::GetInt(c.key, -1), 1);
        EXPECT_EQ(menu.LabelOf(c.label), caption + ": off");
        EXPECT_FALSE(c.serviceOn(menu));

        menu.Tap(c.button);
        EXPECT_EQ(Engine::Preferences::GetInt(c.key, -1), 0);
        EXPECT_EQ(menu.LabelOf(c.label), caption + ": on");
        EXPECT_TRUE(c.serviceOn(menu));

        // None of these presses reached the game.
        EXPECT_FALSE(menu.game->IsGameStarted());
        EXPECT_TRUE(menu.Shown("Menu"));
        EXPECT_FLOAT_EQ(menu.KnifeHeight(), knifeAtRest);
        EXPECT_TRUE(menu.errors.empty()) << menu.errors.front();
    }
}

TEST(SettingsGear, HoldingTheGearNeitherStartsTheGameNorDropsTheKnife) {
    ShippedMenu menu;
    const float knifeAtRest = menu.KnifeHeight();
    const Engine::Vector2 gear = menu.Middle("SettingsGear");
    menu.input->PushFingerDown(1, gear.x, gear.y);
    menu.Frames(60);  // a second on the gear
    EXPECT_FALSE(menu.input->PointerHeld());
    EXPECT_FALSE(menu.game->IsGameStarted());
    EXPECT_FLOAT_EQ(menu.KnifeHeight(), knifeAtRest);
    menu.input->PushFingerUp(1, gear.x, gear.y);  // lifted on it: the gear fires
    menu.Frames(20);
    EXPECT_TRUE(menu.Shown("SettingsPanel"));

    // A tap beside the card closes the panel, and is not a start either.
    menu.Tap({270, 100});
    EXPECT_FALSE(menu.Shown("SettingsPanel"));
    EXPECT_FALSE(menu.game->IsGameStarted());

    // With the panel closed, a tap there starts the game as before, and playing hides the gear.
    menu.Tap({270, 100});
    EXPECT_TRUE(menu.game->IsGameStarted());
    menu.Frames(2);
    EXPECT_FALSE(menu.Shown("SettingsGear"));
    EXPECT_TRUE(menu.errors.empty()) << menu.errors.front();
}

TEST(SettingsGear, StoredSwitchesShowAndApplyOnTheNextRun) {
    ShippedMenu menu({{"vibrate-enabled", 1}, {"sound-enabled", 1}});
    EXPECT_TRUE(menu.runtime.Scenes().FindFirstActive<PlaySound>()->source->Mute());
    menu.Tap("SettingsGear");
    EXPECT_EQ(menu.LabelOf("VibrationSwitchLabel"), "Vibration: off");
    EXPECT_EQ(menu.LabelOf("SoundSwitchLabel"), "Sound: off");
    menu.Tap("SoundSwitch");
    EXPECT_FALSE(menu.runtime.Scenes().FindFirstActive<PlaySound>()->source->Mute());
    EXPECT_EQ(menu.LabelOf("SoundSwitchLabel"), "Sound: on");
}

TEST(SettingsGear, TheResultPanelsOfferTheGearInsteadOfSwitchRows) {
    ShippedMenu menu;
    menu.Tap({270, 100});  // start
    menu.Frames(2);
    menu.game->LoseGame();
    menu.Frames(120);  // the lose panel shows after its delay (and the slow motion of the loss) and moves in
    ASSERT_TRUE(menu.Shown("LosePanel"));
    const Engine::Entity* panel = menu.Find("LosePanel");
    EXPECT_EQ(panel->FindChild("VibrationSwitch"), nullptr);
    EXPECT_EQ(panel->FindChild("SoundSwitch"), nullptr);
    EXPECT_TRUE(menu.Shown("SettingsGear"));

    // The gear opens the switches over the panel; Retry (which reloads both scenes) was not pressed.
    const Engine::Handle<Engine::Entity> knife(menu.Find("Knife"));
    menu.Tap("SettingsGear");
    EXPECT_TRUE(menu.Shown("SettingsPanel"));
    menu.Tap("VibrationSwitch");
    EXPECT_EQ(Engine::Preferences::GetInt("vibrate-enabled", -1), 1);
    EXPECT_TRUE(knife.Alive()) << "the Game scene was reloaded";
    EXPECT_TRUE(menu.Shown("LosePanel"));
    EXPECT_TRUE(menu.errors.empty()) << menu.errors.front();
}
