/*
 * Checks the bounds and repeatability of random draws, and what a log line carries. Random is
 * called statically, but a living Runtime supplies the generator: the newest one is drawn from,
 * and the one before it resumes when that one is destroyed. The log test changes global switches
 * and puts them back before its assertions, so that a failed one cannot leave logging off.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"

using namespace Engine;

TEST(Random, IntegerRangeExcludesTheUpperBoundAndCoversTheRest) {
    Random::InitState(7);
    std::set<int> seen;
    // With five possible values, 2000 draws leave practically no chance of missing one, and the
    // fixed seed makes the outcome repeatable.
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    // An empty or reversed range returns its first argument: (4, 4) gives 4 and (5, 1) gives 5.
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(5, 1), 5);
}

TEST(Random, FloatRangeIncludesBothEnds) {
    Random::InitState(1);
    for (int i = 0; i < 5000; ++i) {
        const float v = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

TEST(Random, EachRuntimeDrawsFromItsOwnGeneratorSeededFromItsOptions) {
    const auto draws = [](int count) {
        std::vector<std::uint32_t> out;
        for (int i = 0; i < count; ++i) out.push_back(Random::NextBits());
        return out;
    };
    std::vector<std::uint32_t> alone;
    {
        Runtime reference(RuntimeOptions{.seed = 5});
        alone = draws(4);
    }
    // Two draws now and two after the inner runtimes are gone must join into the reference's four.
    Runtime first(RuntimeOptions{.seed = 5});
    std::vector<std::uint32_t> seen = draws(2);
    {
        // A second runtime (a tool, a test) neither reseeds nor advances the first one's generator.
        Runtime second(RuntimeOptions{.seed = 9});
        const std::vector<std::uint32_t> inner = draws(3);
        // Starts seed 9 from the beginning, although "second" is already three draws in.
        Runtime again(RuntimeOptions{.seed = 9});
        EXPECT_EQ(draws(3), inner);
    }
    for (std::uint32_t bits : draws(2)) seen.push_back(bits);
    EXPECT_EQ(seen, alone);
}

TEST(Random, SameSeedSameSequence) {
    Random::InitState(42);
    std::vector<int> a, b;
    for (int i = 0; i < 20; ++i) a.push_back(Random::Range(0, 1000));
    Random::InitState(42);
    for (int i = 0; i < 20; ++i) b.push_back(Random::Range(0, 1000));
    EXPECT_EQ(a, b);
    Random::InitState(43);
    std::vector<int> c;
    for (int i = 0; i < 20; ++i) c.push_back(Random::Range(0, 1000));
    EXPECT_NE(a, c);
}

TEST(Log, LinesCarryLevelAndContextAndAreDiscardedWhileOff) {
    Log::SetConsoleSinkEnabled(false);
    LogCapture capture;
    DataAsset context;
    context.SetName("Raiser");
    Log::Info("[TriggerEventRaiser]: X", &context);
    Log::Warning("careful");
    Log::SetEnabled(false);
    Log::Info("discarded");
    Log::Error("also discarded");
    Log::SetEnabled(true);
    Log::SetConsoleSinkEnabled(true);
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(capture.Lines()[0].message, "[TriggerEventRaiser]: X");
    EXPECT_EQ(capture.Lines()[0].context, "Raiser");
    EXPECT_EQ(capture.Lines()[1].level, LogLevel::Warning);
    EXPECT_FALSE(capture.Contains("discarded"));
}
