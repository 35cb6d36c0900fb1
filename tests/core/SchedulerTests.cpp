/*
 * Pins down in which frame deferred work runs: one-shot timers, every-frame actions, invocations
 * owned by a behaviour, routines and delayed destruction. The tests advance frames by hand and let
 * callbacks record the frame count or bump a counter, so the expectations are exact. Two rules
 * recur: a timer or every-frame action registered during a frame waits for the next one, and
 * delays are measured in scaled game time, so a time scale of zero holds them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Recorder.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace Engine;
using TestSupport::QuietRuntime;

TEST(Scheduler, ZeroDelayRunsInTheNextFrameNeverTheCurrentOne) {
    QuietRuntime q;
    Scheduler& s = q.runtime.GetScheduler();
    std::vector<std::uint64_t> firedAt;
    struct Scheduling : Behaviour {
        std::vector<std::uint64_t>* firedAt;
        bool done = false;
        void OnFrame() override {
            if (done) return;
            done = true;
            // Scheduled inside frame 1's update: must not run in frame 1's timer pass.
            Runtime::Current().GetScheduler().After(0, [this] { firedAt->push_back(Time::FrameCount()); });
            // A negative delay behaves like zero: both timers fire in frame 2, neither earlier nor
            // in the frame that made them.
            Runtime::Current().GetScheduler().After(-5, [this] { firedAt->push_back(Time::FrameCount()); });
        }
    };
    auto& b = q.runtime.Scenes().CreateScene("T").CreateEntity("A").AddComponent<Scheduling>();
    b.firedAt = &firedAt;
    q.runtime.Step(0.0f);
    EXPECT_TRUE(firedAt.empty());
    q.runtime.Step(0.0f);  // even with no time passing
    EXPECT_EQ(firedAt, (std::vector<std::uint64_t>{2, 2}));
    // A timer made by a timer waits for the frame after.
    s.NextFrame([&] { s.NextFrame([&] { firedAt.push_back(Time::FrameCount()); }); });
    // Two frames have passed, so the outer timer runs in frame 3 and the one it makes in frame 4.
    q.runtime.RunFrames(2, 0.0f);
    EXPECT_EQ(firedAt.back(), 4u);
}

TEST(Scheduler, DelaysCountGameTimeAndStopWhileTimeIsFrozen) {
    QuietRuntime q;
    Scheduler& s = q.runtime.GetScheduler();
    std::vector<std::uint64_t> fired;
    s.After(0.5, [&] { fired.push_back(Time::FrameCount()); });
    // Adding 100 marks this timer's entry, so frame 23 is stored as 123 and cannot be taken for
    // the other timer's.
    s.After(0.25, [&] { fired.push_back(100 + Time::FrameCount()); });
    q.runtime.RunFrames(2, 0.1f);
    // Frames 1 and 2 bring 0.2 s, the frozen frames 3 to 22 add nothing, and frames 23 to 25 reach
    // 0.3, 0.4 and 0.5 s. The shorter delay is thus passed in frame 23 and the longer in frame 25.
    Time::SetTimeScale(0);
    q.runtime.RunFrames(20, 0.1f);
    EXPECT_TRUE(fired.empty());
    Time::SetTimeScale(1);
    q.runtime.RunFrames(3, 0.1f);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{100 + 23, 25}));
}

TEST(Scheduler, CancelledAndOwnerlessTimersDoNotRun) {
    QuietRuntime q;
    Scheduler& s = q.runtime.GetScheduler();
    int runs = 0;
    const auto id = s.After(0, [&] { ++runs; });
    s.Cancel(id);
    s.Cancel(9999);  // unknown: ignored
    q.runtime.Step(0.1f);
    EXPECT_EQ(runs, 0);
    // A cancelled timer must not linger in the count either.
    EXPECT_EQ(s.PendingTimerCount(), 0u);
}

TEST(Scheduler, DelayedInvocationIsDroppedWhenTheBehaviourIsDestroyed) {
    QuietRuntime q;
    struct Invoker : Behaviour {};
    Scene& scene = q.runtime.Scenes().CreateScene("T");
    auto& kept = scene.CreateEntity("Kept").AddComponent<Invoker>();
    Entity& doomed = scene.CreateEntity("Doomed");
    auto& gone = doomed.AddComponent<Invoker>();
    int keptRuns = 0, goneRuns = 0;
    // Both fall due at 1 s. Doomed goes after 0.5 s and the later frames run on to 2 s, so only
    // the first can fire, and a count of 1 also shows that an invocation does not repeat.
    kept.Invoke(1.0, [&] { ++keptRuns; });
    gone.Invoke(1.0, [&] { ++goneRuns; });
    // An inactive behaviour still gets its invocation.
    kept.GetEntity().SetActive(false);
    q.runtime.Step(0.5f);
    q.runtime.Destroy(doomed);
    q.runtime.RunFrames(3, 0.5f);
    EXPECT_EQ(keptRuns, 1);
    EXPECT_EQ(goneRuns, 0);
}

TEST(Scheduler, AFailingActionIsReportedAndTheOthersStillRun) {
    QuietRuntime q;
    Scheduler& s = q.runtime.GetScheduler();
    int after = 0;
    // Queued first on purpose: the second action runs only if the exception is caught around each
    // action and not around the whole pass.
    s.NextFrame([] { throw std::runtime_error("timer failed"); });
    s.NextFrame([&] { ++after; });
    q.runtime.Step(0.01f);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(q.errors.size(), 1u);
    EXPECT_NE(q.errors[0].find("timer failed"), std::string::npos);
}

TEST(Scheduler, EveryFrameActionsRunFromTheNextFrameUntilCancelled) {
    QuietRuntime q;
    Scheduler& s = q.runtime.GetScheduler();
    int count = 0;
    // Declared ahead of the call because the action captures it by reference to cancel itself. The
    // action first runs in a later frame, when the real id has been stored.
    Scheduler::Id id = 0;
    id = s.EveryFrame([&] {
        if (++count == 3) s.Cancel(id);
    });
    q.runtime.RunFrames(10, 0.01f);
    EXPECT_EQ(count, 3);
}

namespace {
// Where an every-frame action is registered from.
enum class Place { BeforeFirstFrame, FrameUpdate, Timer, PhysicsStep, EveryFrameAction };

// The name becomes part of the test's name, where gtest accepts only letters and digits, so it is
// written without spaces.
struct PlaceCase {
    const char* name;
    Place place;
};

// Registers the watched action once, at its place, and notes the frame it did so in.
struct Registrar : Behaviour {
    Place place = Place::BeforeFirstFrame;
    std::function<void()> registerAction;
    bool done = false;
    // Every hook reports its own place and only the configured one gets through; done keeps later
    // frames from registering again.
    void Once(Place here) {
        if (done || here != place) return;
        done = true;
        registerAction();
    }
    void OnFrame() override { Once(Place::FrameUpdate); }
    void OnPhysicsStep() override { Once(Place::PhysicsStep); }
};

class EveryFrameAddedDuringAFrame : public ::testing::TestWithParam<PlaceCase> {};
}  // namespace

TEST_P(EveryFrameAddedDuringAFrame, FirstRunsInTheNextFrameNeverTheCurrentOne) {
    QuietRuntime q;
    Scheduler& s = q.runtime.GetScheduler();
    std::uint64_t registeredIn = 0;
    std::vector<std::uint64_t> ranIn;
    auto& registrar = q.runtime.Scenes().CreateScene("T").CreateEntity("R").AddComponent<Registrar>();
    registrar.place = GetParam().place;
    registrar.registerAction = [&] {
        // Taken at the moment of registration, since that frame differs between the places; one
        // expectation, registeredIn + 1, then serves them all.
        registeredIn = Time::FrameCount();
        s.EveryFrame([&] { ranIn.push_back(Time::FrameCount()); });
    };
    Scheduler::Id outer = 0;  // the every-frame action that registers the watched one, for that case
    switch (GetParam().place) {
        case Place::BeforeFirstFrame: registrar.Once(Place::BeforeFirstFrame); break;
        case Place::Timer: s.NextFrame([&] { registrar.Once(Place::Timer); }); break;
        case Place::EveryFrameAction:
            // Cancels itself after one run, which also covers removing an action and adding
            // another while the actions are being run.
            outer = s.EveryFrame([&] {
                registrar.Once(Place::EveryFrameAction);
                s.Cancel(outer);
            });
            break;
        case Place::FrameUpdate:
        case Place::PhysicsStep: break;  // the registrar's own moments
    }
    // Each frame is one fixed step long, so every frame has a physics step.
    for (int frame = 0; frame < 4; ++frame) q.runtime.Step(0.02f);
    ASSERT_TRUE(registrar.done);
    ASSERT_FALSE(ranIn.empty());
    EXPECT_EQ(ranIn.front(), registeredIn + 1);
    for (std::size_t i = 1; i < ranIn.size(); ++i) EXPECT_EQ(ranIn[i], ranIn[i - 1] + 1);  // then once a frame
    EXPECT_EQ(ranIn.back(), Time::FrameCount());
    // The streamed part is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(q.errors.empty()) << q.errors.front();
}

INSTANTIATE_TEST_SUITE_P(Places, EveryFrameAddedDuringAFrame,
                         ::testing::Values(PlaceCase{"BeforeTheFirstFrame", Place::BeforeFirstFrame},
                                           PlaceCase{"InABehavioursFrameUpdate", Place::FrameUpdate},
                                           PlaceCase{"InATimer", Place::Timer},
                                           PlaceCase{"InAPhysicsStep", Place::PhysicsStep},
                                           PlaceCase{"InAnotherEveryFrameAction", Place::EveryFrameAction}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
// The first entry is written before any frame passes, by the time StartRoutine returns; each
// co_await then hands control back until a later frame resumes it.
Routine Steps(std::vector<std::string>& log) {
    log.push_back("start");
    co_await NextFrame{};
    log.push_back("second frame");
    co_await WaitSeconds{1.0};
    log.push_back("after a second");
}

struct Host : Behaviour {};
}  // namespace

TEST(Scheduler, RoutinesResumeOncePerFrameAndWaitGameTime) {
    QuietRuntime q;
    std::vector<std::string> log;
    auto& host = q.runtime.Scenes().CreateScene("T").CreateEntity("Host").AddComponent<Host>();
    host.StartRoutine(Steps(log));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    q.runtime.Step(0.25f);
    EXPECT_EQ(log.back(), "second frame");
    // The wait begins in frame 1. Frames 2 to 4 bring 0.75 s, so the log keeps its two entries,
    // and frame 5 completes the second.
    q.runtime.RunFrames(3, 0.25f);
    EXPECT_EQ(log.size(), 2u);
    q.runtime.Step(0.25f);
    EXPECT_EQ(log.back(), "after a second");
}

TEST(Scheduler, RoutineStopsWhenItsOwnerIsDeactivated) {
    QuietRuntime q;
    std::vector<std::string> log;
    auto& host = q.runtime.Scenes().CreateScene("T").CreateEntity("Host").AddComponent<Host>();
    host.StartRoutine(Steps(log));
    // Deactivation ends the routine for good: the three seconds after reactivation would cover
    // both waits, yet nothing is added.
    host.GetEntity().SetActive(false);
    q.runtime.RunFrames(3, 1.0f);
    host.GetEntity().SetActive(true);
    q.runtime.RunFrames(3, 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
}

TEST(Scheduler, DestroyAfterSecondsOfGameTime) {
    QuietRuntime q;
    Entity& e = q.runtime.Scenes().CreateScene("T").CreateEntity("Temp");
    Handle<Entity> h(e);
    q.runtime.Destroy(e, 3.0);
    // This makes 2.9 s, just short of the 3 s delay. The frozen frames add nothing, so a single
    // further frame of 0.1 s brings the destruction.
    q.runtime.RunFrames(29, 0.1f);
    EXPECT_TRUE(h.Alive());
    Time::SetTimeScale(0);
    q.runtime.RunFrames(50, 0.1f);
    EXPECT_TRUE(h.Alive());
    Time::SetTimeScale(1);
    q.runtime.RunFrames(1, 0.1f);
    EXPECT_FALSE(h.Alive());
}
