// Routine frames are reused from a small pool once their routine has ended: routines alive at the same
// time must never share a frame, a reused frame starts from the new routine's own arguments, and
// frames of any size work.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "Recorder.h"
#include "engine/core/Scene.h"

using namespace Engine;
using TestSupport::QuietRuntime;

namespace {

struct Host : Behaviour {};

// Counts its own frames in a local and reports its id and count at the end.
Routine CountFrames(int id, int frames, std::vector<std::array<int, 2>>& finished) {
    int seen = 0;
    while (seen < frames) {
        co_await NextFrame{};
        ++seen;
    }
    finished.push_back({id, seen});
}

// Holds a local of `Size` bytes across a suspension and reports whether it survived intact.
template <std::size_t Size>
Routine KeepsBigLocal(unsigned char seed, std::vector<bool>& intact) {
    std::array<unsigned char, Size> bytes;
    for (std::size_t i = 0; i < Size; ++i) bytes[i] = static_cast<unsigned char>(seed + i);
    co_await NextFrame{};
    bool same = true;
    for (std::size_t i = 0; i < Size; ++i) same = same && bytes[i] == static_cast<unsigned char>(seed + i);
    intact.push_back(same);
}

}  // namespace

TEST(RoutineFrames, ManyRoutinesAliveAtOnceKeepTheirOwnStateRoundAfterRound) {
    QuietRuntime q;
    auto& host = q.runtime.Scenes().CreateScene("T").CreateEntity("Host").AddComponent<Host>();
    constexpr int kRoutines = 30;  // more than the pool keeps of one size
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::array<int, 2>> finished;
        for (int id = 0; id < kRoutines; ++id) host.StartRoutine(CountFrames(id, 1 + id % 4, finished));
        q.runtime.RunFrames(6, 0.01f);
        ASSERT_EQ(finished.size(), static_cast<std::size_t>(kRoutines));
        std::vector<int> ids;
        for (const auto& [id, seen] : finished) {
            EXPECT_EQ(seen, 1 + id % 4) << "routine " << id;
            ids.push_back(id);
        }
        std::sort(ids.begin(), ids.end());
        std::vector<int> expected(kRoutines);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(ids, expected);
    }
    EXPECT_TRUE(q.errors.empty());
}

TEST(RoutineFrames, SmallAndLargeFramesKeepTheirLocalsAcrossFrames) {
    QuietRuntime q;
    auto& host = q.runtime.Scenes().CreateScene("T").CreateEntity("Host").AddComponent<Host>();
    std::vector<bool> intact;
    for (int round = 0; round < 2; ++round) {
        host.StartRoutine(KeepsBigLocal<8>(1, intact));
        host.StartRoutine(KeepsBigLocal<200>(2, intact));
        host.StartRoutine(KeepsBigLocal<900>(3, intact));
        host.StartRoutine(KeepsBigLocal<5000>(4, intact));  // beyond the pooled sizes
        q.runtime.RunFrames(2, 0.01f);
    }
    EXPECT_EQ(intact, std::vector<bool>(8, true));
    EXPECT_TRUE(q.errors.empty());
}
