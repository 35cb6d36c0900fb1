// The autoplay bot on a shipped level whose obstacles change after the bot has looked the level over:
// what it watches is found once per load, but whether each thing is still there and active is asked
// every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/Difficulty.h"
#include "game/bot/PlayerModel.h"
#include "engine/core/Entity.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/levelcontent/MovingObstacle.h"
#include "support/ShippedContent.h"

using GameAssets::Scripts::Bot::LevelResult;
using GameAssets::Scripts::LevelContent::MovingObstacle;

namespace {

// The second chapter's first level (two moving obstacles in the knife's way), the bot at the finger.
struct ObstacleLevel : TestSupport::ShippedContent {
    ObstacleLevel() : ShippedContent({{"chapter", 1}, {"level", 0}}) {
        bot = Slicefall::MakeBot(*content, *input, "bot", [this](const LevelResult& r) { results.push_back(r); });
        AddModules();
        runtime.Start();
    }

    void Frame() {
        bot->Update();
        runtime.Step(1.0f / 60.0f);
    }
    /// Frames until the level scene is in and the bot has had a frame to look it over.
    std::vector<Engine::Entity*> WaitForObstacles() {
        std::vector<Engine::Entity*> found;
        for (int frame = 0; frame < 600 && found.empty(); ++frame) {
            Frame();
            runtime.Scenes().ForEachComponent([&](Engine::Component& c) {
                if (dynamic_cast<MovingObstacle*>(&c)) found.push_back(&c.GetEntity());
                return true;
            });
        }
        Frame();
        return found;
    }
    /// Plays the level out; returns how often the finger was lifted on the way down.
    int PlayOut() {
        int lifts = 0;
        bool wasHolding = bot->Holding();
        for (int frame = 0; frame < 60 * 60 && results.empty() && errors.empty(); ++frame) {
            Frame();
            const auto* movement = runtime.Scenes().FindFirstActive<PlayerMovement>();
            const bool onTheWayDown = movement && !movement->IsReachedFinish();
            if (wasHolding && !bot->Holding() && onTheWayDown) ++lifts;
            wasHolding = bot->Holding();
        }
        return lifts;
    }

    std::unique_ptr<GameAssets::Scripts::Bot::AutoplayBot> bot;
    std::vector<LevelResult> results;
    std::vector<std::string> errors;
};

enum class Change { None, Deactivate, Destroy };

TEST(AutoplayBotLookAhead, WaitsOnlyForObstaclesThatAreStillThereAndActive) {
    struct Case {
        const char* name;
        Change change;
        bool lifts;  // whether the bot has to let go on the way down
    };
    const Case cases[] = {{"obstacles as shipped", Change::None, true},
                          {"obstacles deactivated", Change::Deactivate, false},
                          {"obstacles destroyed", Change::Destroy, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObstacleLevel level;
        const std::vector<Engine::Entity*> obstacles = level.WaitForObstacles();
        ASSERT_EQ(obstacles.size(), 2u);
        for (Engine::Entity* o : obstacles) {
            if (c.change == Change::Deactivate) o->SetActive(false);
            if (c.change == Change::Destroy) Engine::Destroy(*o);
        }
        const int lifts = level.PlayOut();
        ASSERT_TRUE(level.errors.empty()) << level.errors.front();
        ASSERT_EQ(level.results.size(), 1u);
        EXPECT_EQ(level.results[0].level, "Level6");
        EXPECT_TRUE(level.results[0].won);
        EXPECT_EQ(lifts > 0, c.lifts) << lifts << " lifts";
    }
}

}  // namespace

// The simulated player: the same seed plays the same, other seeds play differently, and what a run
// reports is what happened in play.
TEST(PlayerModel, ASeedAlwaysPlaysTheSameAndTheFiguresComeFromPlay) {
    // The second chapter's first level: two gates in the knife's way.
    const auto play = [](const std::string& player, std::uint64_t seed) {
        return Slicefall::PlayLevel(SLICEFALL_CONTENT, 1, 0, player, seed, 4);
    };
    std::vector<double> firstTries;
    for (std::uint64_t seed = 0; seed < 4; ++seed) {
        SCOPED_TRACE(seed);
        const Slicefall::LevelPlay a = play("careful", seed), b = play("careful", seed);
        EXPECT_EQ(Slicefall::PlayLine(a, "careful", seed), Slicefall::PlayLine(b, "careful", seed));
        ASSERT_FALSE(a.attempts.empty());
        EXPECT_EQ(a.level, "Level6");
        // Tries end in a win or run out; every one took game time.
        for (std::size_t i = 0; i + 1 < a.attempts.size(); ++i) EXPECT_FALSE(a.attempts[i].won);
        EXPECT_TRUE(a.Won() || a.attempts.size() == 4u);
        for (const auto& attempt : a.attempts) EXPECT_GT(attempt.seconds, 0.5);
        firstTries.push_back(a.attempts[0].seconds);
    }
    EXPECT_NE(*std::min_element(firstTries.begin(), firstTries.end()), *std::max_element(firstTries.begin(), firstTries.end()))
        << "reaction times drawn per seed change how a try goes";
    // The look-ahead wins at once; a finger that never lets go breaks on the first gate every time.
    EXPECT_TRUE(play("bot", 0).attempts.at(0).won);
    const Slicefall::LevelPlay held = play("hold", 0);
    EXPECT_EQ(held.attempts.size(), 4u);
    EXPECT_FALSE(held.Won());
    EXPECT_THROW(play("lucky", 0), std::invalid_argument);
}

TEST(PlayerModel, ActsOnWhatItSawAReactionAgo) {
    using GameAssets::Scripts::Bot::PlayerModel;
    using GameAssets::Scripts::Bot::SeenFrame;
    using GameAssets::Scripts::Bot::SeenObstacle;
    PlayerModel model({.seed = 3, .timingNoise = 0});
    // An obstacle right under a resting knife, in its way until t = 1, then far aside.
    const auto frame = [](double t) {
        SeenFrame f{.time = t, .bladeBottom = 5, .bladeTop = 6, .bladeHalfX = 0.03f};
        f.obstacles.push_back(SeenObstacle{.x = t < 1 ? 0.0f : 3.0f, .halfX = 0.6f, .y = 4, .reachY = 0.2f});
        return f;
    };
    bool holding = false;
    double pressedAt = -1;
    for (int step = 0; step <= 120; ++step) {
        const double t = step / 60.0;
        model.See(frame(t));
        const bool now = model.Finger(t, holding);
        if (now && !holding) pressedAt = t;
        holding = now;
    }
    EXPECT_GE(pressedAt, 1.0 + 0.12) << "never before the way was seen open";
    EXPECT_LE(pressedAt, 1.0 + 0.45 + 1.0 / 60);
}
