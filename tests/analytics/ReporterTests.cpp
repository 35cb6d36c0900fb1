/*
 * Checks what the reporter sends to analytics when a game starts, is won or is lost. The fixture
 * wires a wallet and a level system into the reporter and swaps in a recorder as the analytics
 * target. A test calls Start to store a counter and a balance and activate both assets, then
 * triggers the reporter and compares the recorded reports. The last test covers the managers list
 * on its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/services/Analytics.h"
#include "game/levels/LevelSystem.h"
#include "game/services/Managers.h"
#include "game/services/MallowReporter.h"

using Engine::AnalyticsEvent;
using Engine::AnalyticsReport;

namespace {

// A reporter on a wallet and a two-level system, reporting into a recorder.
class ReporterFixture : public ::testing::Test {
protected:
    // The recorder is declared before the saved predecessor, so it exists by the time Use receives
    // it. The assets are linked by address to members of this fixture and share its lifetime.
    ReporterFixture()
        : sdk(std::make_shared<Engine::RecordingAnalytics>()),
          previousSdk_(Engine::Analytics::Use(sdk)) {
        TarnGame::LevelSystem::LevelSystem::SubLevel chapter;
        for (auto& level : levelAssets) chapter.levels.emplace_back(&level);
        levels.levels.push_back(std::move(chapter));
        levels.onLevelPassed = &levelPassed;
        levels.onChapterPassed = &chapterPassed;
        wallet.onCurrencyChanged = &changed;
        wallet.onCurrencyReset = &reset;
        wallet.onCurrencyChangedBy = &changedBy;
        reporter.currency = &wallet;
        reporter.levels = &levels;
    }
    // The analytics target is shared beyond this fixture, so the predecessor goes back for
    // whatever test runs next.
    ~ReporterFixture() override {
        Engine::Analytics::Use(previousSdk_);
    }

    /// Activates the assets as a run would, with a stored counter and balance.
    void Start(int counter, int balance) {
        // Both values are stored before the assets are activated, so that activation finds them.
        Engine::Preferences::SetInt(TarnGame::LevelSystem::LevelSystem::virtualLevel, counter);
        Engine::Preferences::SetInt(Framework::Game::Currency::Currency::currencyKey, balance);
        levels.Activate();
        wallet.Activate();
    }

    // Builds the whole expected report. Fields not set here keep their defaults, so the equality
    // check also catches unexpected extra data.
    static AnalyticsReport Finished(bool completed, float score, std::string level) {
        AnalyticsReport r;
        r.event = AnalyticsEvent::GameFinished;
        r.completed = completed;
        r.score = score;
        r.levelName = std::move(level);
        return r;
    }

    Engine::Runtime runtime;  // its own in-memory preferences store
    std::shared_ptr<Engine::RecordingAnalytics> sdk;
    std::shared_ptr<Engine::AnalyticsSdk> previousSdk_;
    Relay::IntGameEvent levelPassed, chapterPassed, changed, changedBy;
    Relay::GameEvent reset;
    GameAssets::Scripts::Level::GameLevel levelAssets[2];
    GameAssets::Scripts::Level::GameLevelSystem levels;
    Framework::Game::Currency::Currency wallet;
    MallowReporter reporter;
};

}  // namespace

TEST_F(ReporterFixture, ALossAndAWinReportTheBalanceAsScoreAndTheCounterAsLevel) {
    Start(0, 250);
    reporter.OnGameLost();
    reporter.OnGameWon();
    // A loss and a win differ in the completed flag alone: both carry score 250 and "Level0".
    EXPECT_EQ(sdk->Reports(), (std::vector<AnalyticsReport>{Finished(false, 250.0f, "Level0"),
                                                             Finished(true, 250.0f, "Level0")}));
    EXPECT_FALSE(sdk->Reports()[0].properties.has_value());
}

TEST_F(ReporterFixture, AStartNamesTheLevelByTheCounterWithoutOffset) {
    // The counter goes far past the two levels in the system, yet the name is "Level10": it is
    // neither wrapped to a level index nor shifted by one.
    Start(10, 0);
    reporter.OnGameStart();
    ASSERT_EQ(sdk->Reports().size(), 1u);
    EXPECT_EQ(sdk->Reports()[0].event, AnalyticsEvent::GameStarted);
    EXPECT_EQ(sdk->Reports()[0].levelName, "Level10");
}

TEST_F(ReporterFixture, ValuesAreReadWhenTheReportIsMade) {
    Start(3, -40);
    reporter.OnGameLost();
    // Both sources change between the two reports. The first keeps -40 and "Level3", while the
    // second has 75 and, with the counter moved from 3 to 4, "Level4".
    wallet.SetCurrency(75);
    levels.ProceedToNextLevel();
    reporter.OnGameWon();
    EXPECT_EQ(sdk->Reports(), (std::vector<AnalyticsReport>{Finished(false, -40.0f, "Level3"),
                                                             Finished(true, 75.0f, "Level4")}));
}

TEST_F(ReporterFixture, AnUnsetFieldIsAClearErrorNamingIt) {
    MallowReporter unwired;
    unwired.SetName("Reporter");
    try {
        unwired.OnGameStart();
        // FAIL records the failure and returns without throwing by default, so the handler below
        // does not swallow it.
        FAIL() << "expected a missing-reference error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("levels"), std::string::npos) << e.what();
    }
    // The error comes before anything is sent, so no half-filled report is recorded.
    EXPECT_TRUE(sdk->Reports().empty());
}

TEST(Managers, GetManagersHandsOutTheListItself) {
    TarnFramework::Game::Managers managers;
    GameAssets::Scripts::Level::GameLevel a;
    managers.managers.emplace_back(&a);
    auto& list = managers.GetManagers();
    // The addresses are compared because a copy would have equal contents but would hide later
    // changes to the list.
    EXPECT_EQ(&list, &managers.managers);
    EXPECT_EQ(list.at(0).Get(), &a);
}
