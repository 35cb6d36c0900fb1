/*
 * Runs a small scene with the log controller installed and captures what is logged before, during
 * and after start-up. Lines up to the end of start-up get through, and later ones are dropped
 * whatever their level.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "game/services/LogController.h"

TEST(LogController, TheStartUpLineIsTheLastOneWrittenAndTheLogStaysOff) {
    Engine::Log::SetConsoleSinkEnabled(false);
    // Declared outside the runtime's block, so it outlives the runtime and would also catch lines
    // logged during its teardown.
    Engine::LogCapture capture;
    {
        Engine::Runtime runtime;
        TarnGame::LogController::Install();  // for this runtime only
        runtime.Scenes().SetBuildList({{"Game", [](Engine::Scene&) { Engine::Log::Info("building Game"); }}});
        runtime.Start();
        EXPECT_FALSE(Engine::Log::Enabled());
        Engine::Log::Info("[TriggerEventRaiser]: Piece");
        Engine::Log::Warning("a warning");
        runtime.RunFrames(3, 0.02f);
        Engine::Log::Error("an error");
    }
    std::vector<std::string> messages;
    for (const auto& line : capture.Lines()) messages.push_back(line.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"building Game", "Setting up logs"}));
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[1].level, Engine::LogLevel::Info);
    EXPECT_TRUE(capture.Lines()[1].context.empty());

    // The switch outlives the runtime, so it is turned back on for later tests.
    Engine::Log::SetEnabled(true);
    Engine::Log::SetConsoleSinkEnabled(true);
}
