// The autoplay bot on a shipped level whose obstacles change after the bot has looked the level over:
// what it watches is found once per load, but whether each thing is still there and active is asked
// every frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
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
        EXPECT_EQ(level.results[0].level, "Level5");
        EXPECT_TRUE(level.results[0].won);
        EXPECT_EQ(lifts > 0, c.lifts) << lifts << " lifts";
    }
}

}  // namespace
