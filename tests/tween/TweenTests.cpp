/*
 * Tests tweens by stepping a runtime in known time slices and comparing the target's pose, the
 * completion count and the handle's state with hand-computed values. Most tests start a tween
 * through MoveX or RotateTo, run frames of 0.02 s and count calls of onComplete. Two clocks are
 * covered: the frame update, which is the default, and the physics step, where time advances in
 * whole steps. The later tests cover overlapping tweens, destroyed targets, failing callbacks,
 * reuse of records and bad arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "../core/Recorder.h"
#include "../reflect/AllocationCounter.h"
#include "engine/core/Errors.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenModule.h"

using namespace Engine;
using namespace Engine::Tweening;
using TestSupport::QuietRuntime;

namespace {
/// A runtime with tweens and one target entity; one frame of 0.02 s holds exactly one physics step.
struct TweenFixture : ::testing::Test {
    // Has to stay the first member: the ones below are initialised from its runtime.
    QuietRuntime q;
    TweenModule& tweens = TweenModule::Install(q.runtime);
    Entity& target = q.runtime.Scenes().CreateScene("T").CreateEntity("Target");
    Transform& t = target.GetTransform();

    void Frames(int n) { q.runtime.RunFrames(n, 0.02f); }
    /// The angle in degrees of the target's world rotation about world X (rotations here stay about X).
    float AngleAboutX() const {
        // For a turn by angle a about X, x is sin(a/2) and w is cos(a/2), so doubling the arc
        // tangent gives a back. With any other axis mixed in the result would be wrong.
        const Quaternion r = t.Rotation();
        return glm::degrees(2.0f * std::atan2(r.x, r.w));
    }
};

// With speedBased set, the number passed to MoveX or RotateTo is a speed in units or degrees per
// second instead of a duration. The linear ease lets the tests expect speed times time.
TweenDef PhysicsSpeed() {
    TweenDef d;
    d.speedBased = true;
    d.update = UpdateMode::PhysicsStep;
    d.ease = Ease::Linear;
    return d;
}
}  // namespace

TEST(Ease, EveryCurveRunsFromZeroToOneAndRisesMonotonically) {
    for (Ease e : {Ease::Default, Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad,
                   Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic}) {
        EXPECT_FLOAT_EQ(Evaluate(e, 0), 0) << static_cast<int>(e);
        EXPECT_FLOAT_EQ(Evaluate(e, 1), 1) << static_cast<int>(e);
        // Compares 20 neighbouring pairs of samples; equal values pass, a drop does not.
        for (int i = 1; i <= 20; ++i) EXPECT_GE(Evaluate(e, i / 20.0f), Evaluate(e, (i - 1) / 20.0f)) << static_cast<int>(e);
    }
    // Out-quad at one half is 1 - 0.5 * 0.5 = 0.75.
    EXPECT_FLOAT_EQ(Evaluate(Ease::Default, 0.5f), 0.75f) << "the default is out-quad";
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 1.5f), 1.0f) << "progress is clamped";
}

TEST_F(TweenFixture, SpeedBasedPhysicsStepMoveArrivesAfterDistanceOverSpeedAndCompletesOnce) {
    t.SetPosition({1.0f, 2.0f, 3.0f});
    int completions = 0;
    TweenDef def = PhysicsSpeed();
    def.onComplete = [&] { ++completions; };
    Tween move = MoveX(t, -0.15f, 0.5f, def);  // 1.15 units at 0.5 units/s: 2.3 s, 115 steps
    EXPECT_FLOAT_EQ(move.Duration(), 2.3f);
    Frames(57);
    EXPECT_NEAR(t.Position().x, 1.0f - 0.5f * 57 * 0.02f, 1e-4);
    EXPECT_FLOAT_EQ(t.Position().y, 2.0f) << "only x moves";
    // 114 steps make 2.28 s, one step short of the end; the next frame is the 115th.
    Frames(57);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(move.IsActive());
    Frames(1);
    EXPECT_EQ(completions, 1);
    // The end value has to be exact, not the sum of 115 rounded steps.
    EXPECT_FLOAT_EQ(t.Position().x, -0.15f);
    EXPECT_TRUE(move.IsComplete());
    Frames(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenFixture, PhysicsStepTweensAdvanceOnlyOnPhysicsSteps) {
    Tween move = MoveX(t, 1, 1, PhysicsSpeed());
    q.runtime.RunFrames(3, 0.005f);  // three short frames, no step yet
    EXPECT_FLOAT_EQ(t.Position().x, 0);
    q.runtime.Step(0.005f);  // the fourth completes a 0.02 s step
    // One step of 0.02 s at 1 unit/s; the time of the three short frames was saved up, not lost.
    EXPECT_NEAR(t.Position().x, 0.02f, 1e-6);
}

TEST_F(TweenFixture, KillStopsWithoutCompletingAndKillingAFinishedTweenDoesNothing) {
    int completions = 0;
    TweenDef def = PhysicsSpeed();
    def.onComplete = [&] { ++completions; };
    Tween move = MoveX(t, 1, 1, def);
    Frames(10);
    move.Kill();
    const float stoppedAt = t.Position().x;
    Frames(100);
    EXPECT_EQ(completions, 0);
    EXPECT_FLOAT_EQ(t.Position().x, stoppedAt);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(move.IsComplete());

    // Starts at 0.2, where the killed tween stopped, so 0.3 units at 10 units/s take 0.03 s, or
    // two steps. The shared counter shows that the killed tween added nothing.
    Tween done = MoveX(t, 0.5f, 10, def);
    Frames(30);
    ASSERT_EQ(completions, 1);
    done.Kill();
    // Asking for completion must not run the callback again on a tween that has finished.
    done.Kill(true);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(done.IsComplete());
    Tween().Kill();  // an empty handle
}

TEST_F(TweenFixture, KillWithCompleteJumpsToTheEndAndCallsOnComplete) {
    int completions = 0;
    TweenDef def = PhysicsSpeed();
    def.onComplete = [&] { ++completions; };
    Tween move = MoveX(t, 4, 1, def);
    Frames(5);
    move.Kill(true);
    // The callback has run by the time Kill returns, with no further frame.
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(t.Position().x, 4);
}

TEST_F(TweenFixture, ASlideOfNoLengthCompletesInTheNextPhysicsStepNotAtOnce) {
    t.SetPosition({-0.15f, 0, 0});
    int completions = 0;
    TweenDef def = PhysicsSpeed();
    def.onComplete = [&] { ++completions; };
    // The distance and so the duration are zero. The callback still waits for a step, so the
    // caller has the returned handle before it runs.
    MoveX(t, -0.15f, 2, def);
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, DurationRotationUsesTheDefaultEaseOnTheFrameUpdate) {
    int completions = 0;
    TweenDef def;
    def.onComplete = [&] { ++completions; };
    RotateTo(t, {40, 0, 0}, 0.2f, def);
    q.runtime.RunFrames(5, 0.02f);  // half way in time
    // Half the time gives 0.75 of the way with the default ease, so 30 of 40 degrees.
    EXPECT_NEAR(AngleAboutX(), 40 * 0.75f, 1e-3);
    q.runtime.RunFrames(5, 0.02f);
    EXPECT_NEAR(AngleAboutX(), 40, 1e-3);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, FrameTweensFollowTheTimeScale) {
    TweenDef def;
    def.ease = Ease::Linear;
    MoveX(t, 1, 1, def);
    Time::SetTimeScale(0.5f);
    // 0.2 s at half the time scale is 0.1 s for the tween.
    q.runtime.RunFrames(10, 0.02f);
    EXPECT_NEAR(t.Position().x, 0.1f, 1e-5);
}

TEST_F(TweenFixture, RotationTakesTheShortestWay) {
    // From 350 to 10 degrees the short way is 20 degrees through 0. Blending the plain angles
    // would pass through 180 and make forward.z -1.
    t.SetEulerAngles({0, 350, 0});
    TweenDef def;
    def.ease = Ease::Linear;
    RotateTo(t, {0, 10, 0}, 0.2f, def);
    Frames(5);
    const Vector3 forward = t.Rotation() * Vector3(0, 0, 1);
    EXPECT_NEAR(forward.x, 0, 1e-4) << "half way passes through 0, not 180";
    EXPECT_NEAR(forward.z, 1, 1e-4);
}

TEST_F(TweenFixture, SpeedBasedRotationTakesTheAngleOverTheSpeed) {
    t.SetEulerAngles({30, 0, 0});
    TweenDef def = PhysicsSpeed();
    Tween chop = RotateTo(t, {0, 0, 0}, 60, def);  // 30 degrees at 60 degrees/s
    EXPECT_NEAR(chop.Duration(), 0.5f, 1e-4);
    Frames(12);
    // After 12 steps 14.4 degrees are done and 15.6 remain.
    EXPECT_NEAR(AngleAboutX(), 30 - 60 * 0.24f, 1e-2);
}

TEST_F(TweenFixture, EndlessYoyoGoesToTheTargetAndBackForEverWithoutCompleting) {
    int completions = 0;
    TweenDef def = PhysicsSpeed();
    def.loops = -1;
    def.loopType = LoopType::Yoyo;
    def.onComplete = [&] { ++completions; };
    Tween loop = MoveX(t, 1, 1, def);  // one second (50 steps) each way
    struct Sample {
        int frames;
        float x;
    };
    // The frames add up to 10, 40, 60, 90, 110 and 150. Frame 60 is 10 steps into the way back, so
    // x is 0.8 again, and frame 150 ends the third leg at the target.
    for (const Sample s : {Sample{10, 0.2f}, Sample{30, 0.8f}, Sample{20, 0.8f}, Sample{30, 0.2f}, Sample{20, 0.2f},
                         Sample{40, 1.0f}}) {
        Frames(s.frames);
        EXPECT_NEAR(t.Position().x, s.x, 1e-3) << Time::GameTime();
    }
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(loop.IsActive());
    loop.Kill();
    EXPECT_FALSE(loop.IsActive());
}

TEST_F(TweenFixture, FiniteRestartLoopsCompleteAfterEveryCycle) {
    int completions = 0;
    TweenDef def = PhysicsSpeed();
    def.loops = 2;
    def.onComplete = [&] { ++completions; };
    MoveX(t, 1, 2, def);  // 0.5 s a cycle
    Frames(30);
    // A cycle is 25 steps, so frame 30 is 5 steps into the second: 5 * 0.02 * 2 = 0.2.
    EXPECT_NEAR(t.Position().x, 0.2f, 1e-3) << "second cycle restarted from 0";
    Frames(19);
    EXPECT_EQ(completions, 0);
    Frames(1);
    // The callback runs once, after the last of the 50 steps, and not at the end of each cycle.
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(t.Position().x, 1);
}

TEST_F(TweenFixture, OverlappingRotationsOnOneTransformBothRunAndTheLaterStartedWritesLast) {
    int nods = 0;
    int tilts = 0;
    TweenDef nod;
    nod.onComplete = [&] {
        ++nods;
        // Starts a tween while the module is still handling the end of another, so this has to be
        // allowed. The count check ends the chain, because the second tween carries the same
        // callback.
        if (nods == 1) RotateTo(t, {0, 0, 0}, 0.12f, nod);  // the strike back, started from inside
    };
    RotateTo(t, {45, 0, 0}, 0.12f, nod);
    Frames(3);
    TweenDef tilt;
    tilt.onComplete = [&] { ++tilts; };
    RotateTo(t, {30, 0, 0}, 0.5f, tilt);  // a release during the nod
    Frames(3);
    EXPECT_EQ(nods, 1);
    // Frame 12: the nod took frames 1 to 6 and the strike back 7 to 12, while the tilt is 9 of its
    // 25 frames in.
    Frames(6);
    EXPECT_EQ(nods, 2);
    EXPECT_EQ(tilts, 0);
    // The tilt ends around frame 28. The strike back is long over, so the tilt's 30 degrees is
    // what remains.
    Frames(20);
    EXPECT_EQ(tilts, 1);
    EXPECT_NEAR(AngleAboutX(), 30, 1e-3);
}

TEST_F(TweenFixture, ATweenWhoseTargetIsDestroyedStopsSafelyWithoutCompleting) {
    int completions = 0;
    TweenDef def = PhysicsSpeed();
    def.onComplete = [&] { ++completions; };
    Tween move = MoveX(t, 1, 1, def);
    Frames(2);
    // From here on t belongs to a destroyed entity, so just the handle and the counters may be
    // used.
    Destroy(target);
    Frames(100);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(move.IsActive());
    move.Kill();
    move.Kill(true);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(q.errors.empty());
}

TEST_F(TweenFixture, AFailingOnCompleteIsReportedAndOtherTweensGoOn) {
    TweenDef failing = PhysicsSpeed();
    failing.onComplete = [] { throw std::runtime_error("win failed"); };
    // 0.02 units at 1 unit/s end in the first step, so the callback throws while the other tween
    // still has to run.
    MoveX(t, 0.02f, 1, failing);
    Entity& other = q.runtime.Scenes().CreateScene("U").CreateEntity("Other");
    MoveX(other.GetTransform(), 1, 1, PhysicsSpeed());
    Frames(3);
    ASSERT_EQ(q.errors.size(), 1u);
    EXPECT_NE(q.errors[0].find("win failed"), std::string::npos);
    // Three steps of 0.02; the exception cost the other tween none of them.
    EXPECT_NEAR(other.GetTransform().Position().x, 0.06f, 1e-5);
}

TEST_F(TweenFixture, AHeldHandleKeepsItsOwnResultWhileLaterTweensReuseFinishedRecords) {
    int completions = 0;
    TweenDef def = PhysicsSpeed();
    def.onComplete = [&] { ++completions; };
    // Takes 0.01 s, so the first step finishes it, while the next tween is still running when it
    // is killed.
    const Tween done = MoveX(t, 0.1f, 10, def);
    Tween killed = MoveX(t, 5, 1, PhysicsSpeed());
    Frames(2);
    killed.Kill();
    ASSERT_TRUE(done.IsComplete());
    Tween latest;
    for (int i = 0; i < 20; ++i) {
        // The target alternates between 0 and 0.1 and each move ends within the two frames, so
        // finished records become free again and again.
        latest = MoveX(t, 0.1f * static_cast<float>(i % 2), 10, def);
        Frames(2);
    }
    // One from the first tween and 20 from the loop; the killed one has no callback.
    EXPECT_EQ(completions, 21);
    // The old handles must go on reporting their own outcome, done as complete and killed as not,
    // even if their records now serve later tweens.
    EXPECT_TRUE(done.IsComplete());
    EXPECT_FALSE(done.IsActive());
    EXPECT_FALSE(killed.IsComplete());
    EXPECT_FALSE(killed.IsActive());
    EXPECT_TRUE(latest.IsComplete());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenFixture, RestartingATweenIntoTheSameHandleSettlesWithoutAllocating) {
    int completions = 0;
    TweenDef def;
    def.onComplete = [&completions] { ++completions; };
    Tween press;
    long allocated = 0;
    for (int i = 0; i < 12; ++i) {
        const long before = TestAllocations::Count();
        press = RotateTo(t, {i % 2 == 0 ? 30.0f : 0.0f, 0, 0}, 0.05f, def);
        // The first three rounds may allocate while storage builds up; from the fourth on,
        // starting a tween must not. The frames that follow are outside the measurement.
        if (i >= 3) allocated += TestAllocations::Count() - before;
        // 0.08 s, enough for the 0.05 s turn to finish before the handle is assigned again.
        Frames(4);
    }
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(completions, 12);
    EXPECT_NEAR(AngleAboutX(), 0.0f, 1e-3);
}

TEST_F(TweenFixture, BadArgumentsAreClearErrors) {
    EXPECT_THROW(MoveX(t, 1, 0, PhysicsSpeed()), EngineError);
    EXPECT_THROW(RotateTo(t, {1, 0, 0}, -3, PhysicsSpeed()), EngineError);
    EXPECT_THROW(MoveX(t, 1, std::nanf(""), {}), EngineError);
    // Zero, negative and NaN values are refused before a tween is registered, so nothing is left
    // running.
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST(TweenModule, TweensNeedTheModuleInTheRuntime) {
    QuietRuntime q;
    Entity& e = q.runtime.Scenes().CreateScene("T").CreateEntity("E");
    EXPECT_THROW(MoveX(e.GetTransform(), 1, 1), EngineError);
    TweenModule& first = TweenModule::Install(q.runtime);
    // Installing again returns the module already there, so callers may do it without checking
    // first.
    EXPECT_EQ(&TweenModule::Install(q.runtime), &first);
}
