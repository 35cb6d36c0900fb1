// Steady play of real levels: the shipped content in a headless runtime, as `slicefall --headless
// --autoplay` runs it, started at one level. The figures cover every frame of play from a quarter of a
// second after the game started to the level's result, cuts and the finish included: heap allocations
// per frame (the mean, and the median frame, which leaves out one-off events such as a cut) and CPU
// per frame.
// With SLICEFALL_BENCH_ALLOC_TRACE=N set, the call stacks of every Nth measured allocation (every 5th
// when N is not a number) are printed, up to a few hundred.
#include "bench/PlayBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/HeadlessContent.h"
#include "bench/AllocationCount.h"
#include "bench/LevelRun.h"
#include "game/levels/LevelSystem.h"

namespace Slicefall::Bench {
namespace {

// A level that has not ended after two minutes of game time is reported, not measured for ever.
constexpr int kMaxMeasured = 120 * 60;

void PlayLevel(benchmark::State& state, const std::filesystem::path& content, int number) {
    const long long traceEvery = TraceEveryFromEnvironment(5);
    for (auto _ : state) {
        state.PauseTiming();
        LevelRun run(content, number);
        if (!run.WaitForPlay()) {
            state.SkipWithError(("the level did not start: " + run.FirstError()).c_str());
            return;
        }
        std::vector<long long> perFrame;
        perFrame.reserve(kMaxMeasured);
        if (traceEvery > 0) StartTrace(traceEvery, 400);
        state.ResumeTiming();
        while (static_cast<int>(perFrame.size()) < kMaxMeasured && !run.Ended()) {
            const long long before = Allocations();
            run.Frame();
            perFrame.push_back(Allocations() - before);
        }
        StopTrace();
        state.PauseTiming();
        if (const std::string error = run.FirstError(); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (!run.Ended()) {
            state.SkipWithError("the level did not end within two minutes of game time");
            return;
        }
        long long total = 0;
        for (const long long n : perFrame) total += n;
        const auto frames = static_cast<double>(perFrame.size());
        std::vector<long long> sorted = perFrame;
        std::sort(sorted.begin(), sorted.end());
        state.counters["frames"] = frames;
        state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(total) / frames : 0.0;
        state.counters["allocs_median_frame"] = sorted.empty() ? 0.0 : static_cast<double>(sorted[sorted.size() / 2]);
        state.counters["allocs_max_frame"] = sorted.empty() ? 0.0 : static_cast<double>(sorted.back());
        state.counters["cpu_ms_per_frame"] =
            benchmark::Counter(frames / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.ResumeTiming();
    }
    PrintTrace();
}

}  // namespace

void RegisterPlayBenchmarks(const std::filesystem::path& content) {
    // Every shipped level; the level loader names level N's scene "LevelN".
    int levels = 0;
    {
        HeadlessContent probe(content);
        levels = probe.content->Assets().Load<TarnGame::LevelSystem::LevelSystem>("levels/GameLevels").TotalLevelCount();
    }
    for (int number = 1; number <= levels; ++number)
        benchmark::RegisterBenchmark(("play/Level" + std::to_string(number)).c_str(),
                                     [content, number](benchmark::State& s) { PlayLevel(s, content, number); })
            ->Iterations(1)
            ->Repetitions(5)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace Slicefall::Bench
