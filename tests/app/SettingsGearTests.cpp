// The settings gear of the shipped Game scene, pressed through the same finger routing the window
// uses: it opens a panel whose switches store vibration and sound, and the finger that presses it is
// the interface's alone (it neither starts the game nor drops the knife).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ContentRun.h"
#include "app/InterfacePresses.h"
#include "engine/audio/Audio.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Entity.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"
#include "engine/services/Haptics.h"
#include "game/gameplay/GameManager.h"
#include "game/services/HapticController.h"
#include "game/services/PlaySound.h"

using GameAssets::Scripts::HapticController;
using TarnFramework::Game::Sound::PlaySound;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The shipped content in a headless runtime with presses routed as in the window; no bot.
struct ShippedMenu {
    explicit ShippedMenu(const std::vector<std::pair<std::string, int>>& stored = {})
        : store(Engine::Preferences::UseStore(std::make_shared<Engine::MemoryPreferencesStore>())),
          haptics(std::make_shared<Engine::RecordingHaptics>()),
          previousHaptics(Engine::Haptics::Use(haptics)) {
        Engine::Screen::SetSize(540, 960);
        Engine::Screen::SetInsets({});
        for (const auto& [key, value] : stored) Engine::Preferences::SetInt(key, value);
        Slicefall::RegisterProgramTypes(registry);
        content = std::make_unique<Engine::ContentLoader>(registry, SLICEFALL_CONTENT);
        Slicefall::UseContentResources(*content);
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        input = &Engine::Input::InputModule::Install(runtime);
        Slicefall::RouteFingerPressesToButtons(*input, runtime.Scenes(), nullptr);
        runtime.AddModule(std::make_unique<Engine::NullRenderer>());
        runtime.AddModule(Engine::AudioSystem::Create(true));
        Slicefall::AddContentModules(runtime);
        runtime.Scenes().SetBuildList(content->BuildList());
        game = &content->Assets().Load<TarnGame::GameManager>("game/GameManager");
        runtime.Start();
        Frames(10);  // the level scene arrives beside Game
    }
    ~ShippedMenu() {
        runtime.Scenes().UnloadAll();
        Engine::Haptics::Use(previousHaptics);
        Engine::Preferences::UseStore(store);
    }

    void Frames(int n) { runtime.RunFrames(n, kFrame); }
    Engine::Entity* Find(const char* name) { return runtime.Scenes().FindEntity(name); }
    bool Shown(const char* name) {
        const Engine::Entity* e = Find(name);
        return e && e->ActiveInHierarchy();
    }
    /// The middle of a shown interface element, in screen pixels.
    Engine::Vector2 Middle(const char* name) {
        const Engine::Entity* e = Find(name);
        EXPECT_TRUE(e && e->ActiveInHierarchy()) << name << " is not shown";
        if (!e) return {-1, -1};
        const Engine::Rect r = e->GetComponent<Engine::RectTransform>()->ScreenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    /// A finger down at `at` for `heldFrames` frames, then up.
    void Tap(Engine::Vector2 at, int heldFrames = 1) {
        input->PushFingerDown(1, at.x, at.y);
        Frames(heldFrames);
        input->PushFingerUp(1, at.x, at.y);
        Frames(1);
    }
    void Tap(const char* name) { Tap(Middle(name)); }
    std::string LabelOf(const char* name) {
        const Engine::Entity* e = Find(name);
        return e ? e->GetComponent<Engine::Label>()->GetText() : "(no " + std::string(name) + ")";
    }
    float KnifeHeight() { return Find("Knife")->GetTransform().Position().y; }

    std::shared_ptr<Engine::PreferencesStore> store;
    std::shared_ptr<Engine::RecordingHaptics> haptics;
    std::shared_ptr<Engine::HapticsBackend> previousHaptics;
    Engine::TypeRegistry registry;
    std::unique_ptr<Engine::ContentLoader> content;
    Engine::Runtime runtime;
    Engine::Input::InputModule* input = nullptr;
    TarnGame::GameManager* game = nullptr;
    std::vector<std::string> errors;
};

}  // namespace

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
    menu.input->PushFingerDown(1, menu.Middle("SettingsGear").x, menu.Middle("SettingsGear").y);
    menu.Frames(60);  // a second on the gear
    EXPECT_FALSE(menu.input->PointerHeld());
    EXPECT_FALSE(menu.game->IsGameStarted());
    EXPECT_FLOAT_EQ(menu.KnifeHeight(), knifeAtRest);
    menu.input->PushFingerUp(1, 0, 0);
    menu.Frames(1);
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
    menu.Frames(90);  // the lose panel shows after its delay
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
