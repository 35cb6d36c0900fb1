// The shipped Game scene played in process by the bot: what its data wiring does around a win and a
// loss (coins, analytics reports, the result panels and their buttons).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/Autoplay.h"
#include "engine/core/Entity.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/services/Analytics.h"
#include "engine/services/Haptics.h"
#include "game/gameplay/GameManager.h"
#include "game/levels/LevelSystem.h"
#include "game/ui/Currency.h"
#include "support/ShippedContent.h"

using Engine::AnalyticsEvent;
using GameAssets::Scripts::Bot::LevelResult;

namespace {

// The shipped content in a headless runtime, the bot at the finger, fresh progress.
struct ShippedGame : TestSupport::ShippedContent {
    /// `progress`: preference keys and values stored before the content is loaded.
    explicit ShippedGame(const std::string& mode, const std::vector<std::pair<std::string, int>>& progress = {})
        : ShippedContent(progress),
          analytics(std::make_shared<Engine::RecordingAnalytics>()),
          previousAnalytics(Engine::Analytics::Use(analytics)),
          haptics(std::make_shared<Engine::RecordingHaptics>()),
          previousHaptics(Engine::Haptics::Use(haptics)) {
        bot = Slicefall::MakeBot(*content, *input, mode, [this](const LevelResult& r) { results.push_back(r); });
        AddModules();
    }
    ~ShippedGame() {
        runtime.Scenes().UnloadAll();
        Engine::Haptics::Use(previousHaptics);
        Engine::Analytics::Use(previousAnalytics);
    }
    /// Plays until `levels` results are in (or a generous frame limit passes).
    void PlayLevels(std::size_t levels) {
        for (int frame = 0; frame < 60 * 60 * static_cast<int>(levels) && results.size() < levels && errors.empty(); ++frame) {
            bot->Update();
            runtime.Step(1.0f / 60.0f);
        }
    }
    /// Frames without the bot, for the wiring's delayed responses.
    void Wait(int frames) { runtime.RunFrames(frames, 1.0f / 60.0f); }
    bool Shown(const char* name) {
        const Engine::Entity* e = runtime.Scenes().FindEntity(name);
        return e && e->ActiveInHierarchy();
    }

    std::shared_ptr<Engine::RecordingAnalytics> analytics;
    std::shared_ptr<Engine::AnalyticsSdk> previousAnalytics;
    std::shared_ptr<Engine::RecordingHaptics> haptics;
    std::shared_ptr<Engine::HapticsBackend> previousHaptics;
    std::unique_ptr<GameAssets::Scripts::Bot::AutoplayBot> bot;
    std::vector<LevelResult> results;
};

}  // namespace

TEST(GameWiring, AWinIsReportedCreditedAndOpensTheNextLevel) {
    ShippedGame game("bot");
    game.runtime.Start();
    EXPECT_TRUE(game.Shown("Menu"));
    game.PlayLevels(1);
    ASSERT_TRUE(game.errors.empty()) << game.errors.front();
    ASSERT_EQ(game.results.size(), 1u);
    EXPECT_TRUE(game.results[0].won);
    EXPECT_EQ(game.results[0].coins, 10);
    EXPECT_EQ(Engine::Preferences::GetInt("currency"), 10);

    const auto& reports = game.analytics->Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].event, AnalyticsEvent::GameStarted);
    EXPECT_EQ(reports[1].event, AnalyticsEvent::GameFinished);
    EXPECT_TRUE(reports[1].completed);
    EXPECT_EQ(reports[0].levelName, reports[1].levelName);
    EXPECT_FALSE(game.haptics->Played().empty()) << "every cut taps";

    // The bot pressed Next: the position advanced and the next level scene sits beside a fresh Game.
    game.Wait(30);
    EXPECT_EQ(Engine::Preferences::GetInt("level"), 1);
    EXPECT_NE(game.runtime.Scenes().GetSceneByName("Level2"), nullptr);
    EXPECT_EQ(game.runtime.Scenes().GetSceneByName("Level1"), nullptr);
    EXPECT_TRUE(game.Shown("Menu"));
    EXPECT_FALSE(game.Shown("WinPanel"));
}

TEST(GameWiring, ALossIsReportedEarnsNothingAndOffersRetry) {
    // Straight to the second chapter's first level, where a held knife meets the obstacle.
    ShippedGame game("hold", {{"chapter", 1}, {"level", 0}});
    game.runtime.Start();
    game.PlayLevels(1);
    ASSERT_TRUE(game.errors.empty()) << game.errors.front();
    ASSERT_EQ(game.results.size(), 1u);
    EXPECT_FALSE(game.results[0].won);
    EXPECT_EQ(game.results[0].level, "Level6");
    EXPECT_EQ(game.results[0].coins, 0) << "a loss earns nothing";
    const auto& reports = game.analytics->Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].event, AnalyticsEvent::GameFinished);
    EXPECT_FALSE(reports[1].completed);

    // Retry reloads the same level.
    game.Wait(30);
    EXPECT_EQ(Engine::Preferences::GetInt("chapter"), 1);
    EXPECT_EQ(Engine::Preferences::GetInt("level"), 0);
    EXPECT_NE(game.runtime.Scenes().GetSceneByName("Level6"), nullptr);
    EXPECT_FALSE(game.Shown("LosePanel"));
}

TEST(AutoplayBotWiring, EveryMissingAssetIsRefusedByName) {
    Engine::Runtime runtime;
    auto& input = Engine::Input::InputModule::Install(runtime);
    TarnGame::GameManager manager;
    GameAssets::Scripts::Level::GameLevelSystem levels;
    Framework::Game::Currency::Currency wallet;
    struct Case {
        GameAssets::Scripts::Bot::BotDef def;
        const char* field;
    };
    const Case cases[] = {{{.gameManager = nullptr, .levels = &levels, .wallet = &wallet}, "gameManager"},
                          {{.gameManager = &manager, .levels = nullptr, .wallet = &wallet}, "levels"},
                          {{.gameManager = &manager, .levels = &levels, .wallet = nullptr}, "wallet"}};
    for (const Case& c : cases) {
        try {
            GameAssets::Scripts::Bot::AutoplayBot bot(input, c.def);
            ADD_FAILURE() << "accepted a bot without " << c.field;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

TEST(GameWiring, TheCookInTheKnifesWayMustBeWalkedAsideWithTheStick) {
    // The third chapter's last level: a walking cook stands under the knife.
    const std::vector<std::pair<std::string, int>> atCook{{"chapter", 2}, {"level", 5}};
    struct Case {
        const char* mode;
        bool won;
    };
    for (const Case c : {Case{"hold", false}, Case{"bot", true}}) {
        SCOPED_TRACE(c.mode);
        ShippedGame game(c.mode, atCook);
        game.runtime.Start();
        game.PlayLevels(1);
        ASSERT_TRUE(game.errors.empty()) << game.errors.front();
        ASSERT_EQ(game.results.size(), 1u);
        EXPECT_EQ(game.results[0].level, "Level17");
        EXPECT_EQ(game.results[0].won, c.won);
    }
}
