// Steady play of every shipped level makes no heap allocation in any frame: from a quarter of a second
// after the level started to its result, chops, sounds, timers, tweens, telegraphs, tutorials, cuts
// and their pieces (made in the storage of earlier pieces, their hulls built into kept lists), pieces
// that end and a roll's released half included. The bot plays, as in `slicefall --headless
// --autoplay`; the counter is the benchmarks' (global new replaced). Frames that make pieces (new
// objects appear, a cut is computed, or the physics step after either builds hulls) are counted apart
// in the report, since they are where allocations came from before pieces were recycled.
// SLICEFALL_BENCH_ALLOC_TRACE=N prints the call stacks of every Nth allocation counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/AllocationCount.h"
#include "bench/LevelRun.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/mesh/SliceableAsync.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxWaitFrames = 60 * 20;
constexpr int kMaxPlayFrames = 60 * 60;

// The numbers of every level of the shipped level list (1-based over all chapters), in play order.
std::vector<int> ShippedLevels() {
    std::ifstream in(fs::path(SLICEFALL_CONTENT) / "assets/levels/GameLevels.json");
    const nlohmann::json list = nlohmann::json::parse(in);
    std::vector<int> numbers;
    for (const auto& chapter : list.at("levels"))
        for (std::size_t i = 0; i < chapter.at("levels").size(); ++i) numbers.push_back(static_cast<int>(numbers.size()) + 1);
    return numbers;
}

struct PlayCount {
    int frames = 0;
    long long allocations = 0;  // in every measured frame
    int makingFrames = 0;       // frames that made new objects, built their hulls or computed a cut's pieces
    long long allocationsElsewhere = 0;  // in the frames that made nothing new
    long long worstFrame = 0;  // of those
    int worstFrameIndex = -1;
    bool started = false;
    bool won = false;
    std::string error;
};

// The newest object among the loaded scenes' entities and components: a frame that makes one raises it.
std::uint64_t NewestObject(Engine::Runtime& runtime) {
    std::uint64_t newest = 0;
    const auto visit = [&](const auto& self, const Engine::Entity& e) -> void {
        newest = std::max(newest, e.Id());
        for (const auto& c : e.Components()) newest = std::max(newest, c->Id());
        for (std::size_t i = 0; i < e.ChildCount(); ++i) self(self, e.Child(i));
    };
    for (const Engine::Scene* scene : runtime.Scenes().LoadedScenes())
        for (const Engine::Entity* root : scene->RootEntities()) visit(visit, *root);
    return newest;
}

// Plays one level with the bot from its start to its result, counting allocations per frame.
PlayCount PlayAndCount(int number) {
    Slicefall::Bench::LevelRun run(SLICEFALL_CONTENT, number);
    PlayCount count;
    run.WaitForPlay();
    count.started = run.GameStarted();
    const long long traceEvery = Slicefall::Bench::TraceEveryFromEnvironment(1);
    if (traceEvery > 0) Slicefall::Bench::StartTrace(traceEvery, 400);
    // The walk over the scenes allocates: it runs outside the counted frames and untraced.
    const auto newestObject = [&] {
        Slicefall::Bench::StopTrace();
        const std::uint64_t id = NewestObject(run.Runtime());
        if (traceEvery > 0) Slicefall::Bench::StartTrace(traceEvery, 400);
        return id;
    };
    // New objects' hulls are built by the first physics step after they were made: within one fixed
    // step of game time.
    double buildingUntil = -1;
    while (count.started && !run.Ended() && count.frames < kMaxPlayFrames) {
        const bool building = Engine::Time::GameTime() < buildingUntil;
        const std::uint64_t newest = newestObject();
        const long long before = Slicefall::Bench::Allocations();
        run.Frame();
        const long long made = Slicefall::Bench::Allocations() - before;
        count.allocations += made;
        const Engine::SliceJobs* jobs = run.Runtime().FindModule<Engine::SliceJobs>();
        const bool madeObjects = newestObject() > newest;
        const bool piecesFrame = madeObjects || building || (jobs && jobs->InFlight() > 0);
        if (madeObjects) buildingUntil = Engine::Time::GameTime() + Engine::Time::FixedDeltaTime();
        if (piecesFrame) {
            ++count.makingFrames;
        } else {
            count.allocationsElsewhere += made;
            if (made > count.worstFrame) {
                count.worstFrame = made;
                count.worstFrameIndex = count.frames;
            }
        }
        ++count.frames;
    }
    Slicefall::Bench::StopTrace();
    Slicefall::Bench::PrintTrace();
    // The bot reports the result a few frames after the game ended.
    for (int i = 0; i < kMaxWaitFrames && run.LevelsPlayed() == 0 && run.FirstError().empty(); ++i) run.Frame();
    count.error = run.FirstError();
    count.won = run.won;
    return count;
}

class SteadyPlay : public ::testing::TestWithParam<int> {};

TEST_P(SteadyPlay, MakesNoHeapAllocationUpToTheResultCutsIncluded) {
    const int number = GetParam();
    const PlayCount count = PlayAndCount(number);
    ASSERT_TRUE(count.started) << "Level" << number << " did not start: " << count.error;
    EXPECT_TRUE(count.error.empty()) << count.error;
    EXPECT_TRUE(count.won) << "Level" << number << " was not won by the bot";
    RecordProperty("allocations", static_cast<int>(count.allocations));
    RecordProperty("frames", count.frames);
    std::printf("Level%d: %lld heap allocations in %d frames of steady play, %lld of them in the %d frames that "
                "made or cut pieces\n",
                number, count.allocations, count.frames, count.allocations - count.allocationsElsewhere,
                count.makingFrames);
    EXPECT_EQ(count.allocationsElsewhere, 0)
        << "Level" << number << ": " << count.allocationsElsewhere << " allocations in the "
        << count.frames - count.makingFrames << " frames that made nothing new, " << count.worstFrame
        << " in frame " << count.worstFrameIndex << " of steady play (SLICEFALL_BENCH_ALLOC_TRACE=1 shows where)";
    EXPECT_EQ(count.allocations - count.allocationsElsewhere, 0)
        << "Level" << number << ": allocations in the " << count.makingFrames
        << " frames that made or cut pieces (SLICEFALL_BENCH_ALLOC_TRACE=1 shows where)";
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, SteadyPlay, ::testing::ValuesIn(ShippedLevels()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

}  // namespace
