// Hit-pauses and slow motions change the time scale for a while of real time and always give it back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/TimeWarp.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Member order matters: `warp` is obtained from `runtime`, so the runtime has to be declared, and
// so built, first.
struct Warped {
    Engine::Runtime runtime;
    Engine::TimeWarp& warp = Engine::TimeWarp::Of(runtime);
    void Frames(int n) { runtime.RunFrames(n, kFrame); }
};

}  // namespace

TEST(TimeWarp, RunsForItsRealTimeAndGivesTheScaleBack) {
    struct Case {
        const char* name;
        float before, scale, seconds;
        int framesInside;  // frames that still run at `scale`
    };
    // At 60 frames a second 0.5 s is 30 frames, 0.05 s is 3 and 0.1 s is 6. Each count is one
    // frame short of that, and the two frames run afterwards land one past it, so rounding at the
    // exact end can't decide the result.
    const Case cases[] = {
        {"slow motion", 1.0f, 0.3f, 0.5f, 29},
        {"a pause at scale 0 still ends", 1.0f, 0.0f, 0.05f, 2},
        {"from a scale that was not 1", 0.5f, 0.25f, 0.1f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Warped w;
        // Set before Play, as the scale in force at that moment is the one the warp has to give
        // back.
        Engine::Time::SetTimeScale(c.before);
        w.warp.Play(c.scale, c.seconds);
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), c.scale);
        w.Frames(c.framesInside);
        EXPECT_TRUE(w.warp.Active());
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), c.scale);
        w.Frames(2);
        EXPECT_FALSE(w.warp.Active());
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), c.before);
    }
}

TEST(TimeWarp, AWarpPlayedDuringAnotherGivesBackTheScaleFromBeforeBoth) {
    Warped w;
    w.warp.Play(0.3f, 0.5f);
    w.Frames(3);
    w.warp.Play(0.0f, 0.05f);  // a hit-pause inside a slow motion
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 0.0f);
    // Five frames are about 0.083 s, past the pause's 0.05 s, but only eight of the slow motion's
    // 30 have gone by. The scale is 1 and not 0.3, so the replaced slow motion isn't resumed.
    w.Frames(5);
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f);
    w.warp.Restore();  // nothing runs: nothing changes
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f);
}

TEST(TimeWarp, UnusableWarpsAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[][2] = {{nan, 0.5f}, {0.5f, nan}, {0.5f, inf}, {0.5f, 0.0f}, {0.5f, -1.0f}};
    for (const auto& b : bad) {
        Warped w;
        w.warp.Play(b[0], b[1]);
        EXPECT_FALSE(w.warp.Active()) << b[0] << " for " << b[1];
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f);
    }
}
