/*
 * Runs the time-driven and event-driven streams against a real scheduler whose frames are stepped
 * by hand. The tests build a QuietRuntime, subscribe, advance it with Step or RunFrames, and
 * compare the frame numbers the observers recorded. The first step is frame 1, so a subscription
 * made before any step can first emit in frame 1, while one made inside a frame waits for the
 * next. Physics contacts are not simulated; the trigger tests push them in by hand through
 * NotifyTriggerBegin.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../core/Recorder.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/rx/Streams.h"
#include "engine/rx/Subject.h"
#include "engine/rx/Triggers.h"

// A stand-in for the physics collider: this test binary does not link the physics module.
namespace Engine {
class Collider : public Component {};
}  // namespace Engine

using namespace Engine;
using namespace Engine::Rx;
using TestSupport::QuietRuntime;

namespace {
using Frames = std::vector<std::uint64_t>;

/// Subscribes a timer from inside the first frame's update.
struct TimerStarter : Behaviour {
    double seconds = 0;
    // Must be set before the timer fires, since the subscription dereferences it unchecked.
    Frames* fired = nullptr;
    // OnFrame runs again in later frames; without this flag each of them would start another timer
    // and the one-shot check would fail.
    bool done = false;
    void OnFrame() override {
        if (done) return;
        done = true;
        // The frame number is read when the timer fires, not when it is subscribed. The action
        // captures this, so the component has to be alive at that moment.
        Timer(seconds).Subscribe([this](const Unit&) { fired->push_back(Time::FrameCount()); });
    }
};

// Value sits in the base on purpose: &Counter::Value then has the type of a CounterBase member,
// and observing a Counter through it has to work all the same.
struct CounterBase : Component {
    int value = 0;
    int Value() const { return value; }
};
struct Counter : CounterBase {
    std::string label = "a";
    const std::string& Label() const { return label; }
};
}  // namespace

TEST(Timer, ZeroOrNegativeDelayFiresInTheNextFrameNeverInsideTheCurrentOne) {
    for (double seconds : {0.0, -1.0}) {
        // A fresh runtime for each delay, so that frame numbers start at 1 again.
        QuietRuntime q;
        Frames fired;
        auto& starter = q.runtime.Scenes().CreateScene("T").CreateEntity("A").AddComponent<TimerStarter>();
        starter.seconds = seconds;
        starter.fired = &fired;
        q.runtime.Step(0.02f);  // frame 1 subscribes during its update
        EXPECT_TRUE(fired.empty()) << seconds;
        q.runtime.Step(0.0f);  // no time needs to pass
        EXPECT_EQ(fired, Frames{2}) << seconds;
        q.runtime.RunFrames(3, 0.02f);
        EXPECT_EQ(fired, Frames{2}) << "one-shot";
    }
}

TEST(Timer, PositiveDelayCountsGameTimeAtMillisecondResolution) {
    struct Case {
        double seconds;
        std::uint64_t frame;  // frames of 0.03 s: game time 0.03, 0.06, 0.09, 0.12 ...
    };
    // Only 0.0904 shows the rounding: game time is 0.09 s in frame 3, short of the exact delay,
    // yet the timer is expected there because the delay counts as 90 ms. Both 0.1 and 0.0996 lie
    // between 0.09 and 0.12 and so need frame 4, and 0.0004 is due in the first frame.
    for (const Case c : {Case{0.1, 4}, Case{0.0996, 4}, Case{0.0904, 3}, Case{0.0004, 1}}) {
        QuietRuntime q;
        Frames fired;
        bool completed = false;
        // The three actions are value, error and completion; the empty braces leave the error
        // action out.
        Timer(c.seconds).Subscribe(Observer<Unit>([&](const Unit&) { fired.push_back(Time::FrameCount()); }, {},
                                                  [&] { completed = true; }));
        q.runtime.RunFrames(6, 0.03f);
        EXPECT_EQ(fired, Frames{c.frame}) << c.seconds;
        EXPECT_TRUE(completed);
    }
}

TEST(Timer, FollowsTheTimeScale) {
    QuietRuntime q;
    Frames fired;
    // The returned handle is dropped and the timer still fires: letting go of a Disposable does
    // not end its subscription.
    Timer(0.1).Subscribe([&](const Unit&) { fired.push_back(Time::FrameCount()); });
    // Set after subscribing, so a running timer has to follow the change. Each 0.05 s step now
    // adds 0.025 s of game time; unscaled, the timer would be due in frame 2.
    Time::SetTimeScale(0.5f);
    q.runtime.RunFrames(4, 0.05f);  // 0.1 s of game time after frame 4
    EXPECT_EQ(fired, Frames{4});
}

TEST(Timer, DisposingBeforeItIsDueCancelsIt) {
    QuietRuntime q;
    int fired = 0;
    Disposable d = Timer(0.05).Subscribe([&](const Unit&) { ++fired; });
    q.runtime.Step(0.02f);
    d.Dispose();
    q.runtime.RunFrames(5, 0.02f);
    EXPECT_EQ(fired, 0);
    // Read after 0.12 s, well past the 0.05 s delay: the cancelled timer must leave no entry
    // behind.
    EXPECT_EQ(q.runtime.GetScheduler().PendingTimerCount(), 0u);
}

TEST(Timer, AFailingObserverGoesToTheErrorHandlerAndOtherTimersStillRun) {
    QuietRuntime q;
    std::vector<std::string> order;
    Timer(0).Subscribe([&](const Unit&) { order.push_back("first"); });
    // Placed between two recording timers, so the result shows that the one after the failure
    // still runs. The scheduler catches the exception, whereas a Subject lets it out to whoever
    // pushes.
    Timer(0).Subscribe([](const Unit&) { throw std::runtime_error("response failed"); });
    Timer(0).Subscribe([&](const Unit&) { order.push_back("third"); });
    q.runtime.Step(0.02f);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    ASSERT_EQ(q.errors.size(), 1u);
    EXPECT_NE(q.errors[0].find("response failed"), std::string::npos);
}

TEST(Timer, BoundToAnEntityItNeverFiresOnceTheEntityIsDestroyed) {
    QuietRuntime q;
    Entity& panel = q.runtime.Scenes().CreateScene("T").CreateEntity("Panel");
    int fired = 0;
    Timer(0.1).Subscribe([&](const Unit&) { ++fired; }).AddTo(panel);
    // Adds 10 rather than 1 so that the total tells the timers apart: 10 means only this one
    // fired, in frame 1, and 11 would mean the destroyed panel's 0.1 s timer fired too.
    Timer(0).Subscribe([&](const Unit&) { fired += 10; }).AddTo(panel);
    q.runtime.Step(0.02f);
    Destroy(panel);
    q.runtime.RunFrames(10, 0.02f);
    EXPECT_EQ(fired, 10);
    EXPECT_EQ(q.runtime.GetScheduler().PendingTimerCount(), 0u);
}

TEST(Timer, ATimerStartedWhenAnotherFiresWaitsForTheFrameAfter) {
    QuietRuntime q;
    Frames fired;
    Timer(0).Subscribe([&](const Unit&) {
        fired.push_back(Time::FrameCount());
        // Subscribed while frame 1 is serving its due timers. If it were served in the same pass,
        // the result would be 1, 1, and a zero timer that restarts itself would keep the frame
        // from ending.
        Timer(0).Subscribe([&](const Unit&) { fired.push_back(Time::FrameCount()); });
    });
    q.runtime.RunFrames(3, 0.02f);
    EXPECT_EQ(fired, (Frames{1, 2}));
}

TEST(Timer, OutsideARuntimeIsAClearError) { EXPECT_THROW(Timer(0).Subscribe([](const Unit&) {}), EngineError); }

TEST(EveryUpdate, EmitsOncePerFrameFromTheNextFrame) {
    QuietRuntime q;
    Frames frames;
    q.runtime.Step(0.02f);
    // Frame 1 has already passed, so the first value is 2: the stream emits the runtime's frame
    // number, not a count of its own.
    Disposable d = EveryUpdate().Subscribe([&](const std::uint64_t& f) { frames.push_back(f); });
    q.runtime.RunFrames(3, 0.02f);
    d.Dispose();
    q.runtime.RunFrames(2, 0.02f);
    EXPECT_EQ(frames, (Frames{2, 3, 4}));
}

TEST(EveryUpdate, TakeUntilEndsThePerFrameStreamAndCompletesIt) {
    QuietRuntime q;
    Subject<Unit> ended;
    Frames frames;
    bool completed = false;
    EveryUpdate().TakeUntil(ended).Subscribe(Observer<std::uint64_t>(
        [&](const std::uint64_t& f) { frames.push_back(f); }, {}, [&] { completed = true; }));
    q.runtime.RunFrames(2, 0.02f);
    ended.OnNext(unit);
    q.runtime.RunFrames(3, 0.02f);
    EXPECT_EQ(frames, (Frames{1, 2}));
    EXPECT_TRUE(completed);
    // Ending the stream must also drop its subscription to the trigger, or the subject would go on
    // holding a finished observer.
    EXPECT_FALSE(ended.HasObservers());
}

TEST(EveryUpdate, SkipUntilThenTakeUntilRunsOnlyBetweenTheTwoEvents) {
    QuietRuntime q;
    Subject<Unit> started;
    Subject<Unit> ended;
    Frames frames;
    // Of the six frames, 1 and 2 come before the start and are dropped, 3 and 4 pass, and 5 and 6
    // come after the end.
    EveryUpdate().SkipUntil(started).TakeUntil(ended).Subscribe([&](const std::uint64_t& f) { frames.push_back(f); });
    q.runtime.RunFrames(2, 0.02f);
    started.OnNext(unit);
    EXPECT_FALSE(started.HasObservers()) << "skip-until lets go of its trigger once opened";
    q.runtime.RunFrames(2, 0.02f);
    started.OnNext(unit);  // a second start changes nothing
    ended.OnNext(unit);
    q.runtime.RunFrames(2, 0.02f);
    EXPECT_EQ(frames, (Frames{3, 4}));
}

TEST(EveryUpdate, AnObserverMayEndItsOwnStreamOrStartAnotherWhileBeingTold) {
    QuietRuntime q;
    Frames own;
    Frames started;
    // Declared ahead of the subscription because the action captures it by reference. It is
    // assigned in time, since the first emission waits for a step.
    Disposable self;
    self = EveryUpdate().Subscribe([&](const std::uint64_t& f) {
        own.push_back(f);
        // Several new every-frame actions, so that the scheduler's list has to grow meanwhile.
        for (int i = 0; i < 8; ++i) EveryUpdate().Subscribe([&](const std::uint64_t& g) { started.push_back(g); });
        // Comes after the loop, so frame 2 still starts its eight streams before this one ends.
        if (f == 2) self.Dispose();
    });
    q.runtime.RunFrames(4, 0.02f);
    EXPECT_EQ(own, (Frames{1, 2}));
    EXPECT_EQ(started.size(), 8u + 16u + 16u);  // frame 2: 8 from frame 1; frames 3, 4: all 16
    EXPECT_TRUE(q.errors.empty());
}

TEST(EveryUpdate, WhereFiltersValues) {
    QuietRuntime q;
    Frames frames;
    EveryUpdate().Where([](const std::uint64_t& f) { return f % 2 == 0; }).Subscribe([&](const std::uint64_t& f) {
        frames.push_back(f);
    });
    q.runtime.RunFrames(5, 0.02f);
    EXPECT_EQ(frames, (Frames{2, 4}));
}

TEST(ObserveEveryValueChanged, DeliversAtSubscribeThenEachFrameItDiffersAndCompletesWhenTheObjectDies) {
    QuietRuntime q;
    Entity& e = q.runtime.Scenes().CreateScene("T").CreateEntity("Wallet");
    Counter& counter = e.AddComponent<Counter>();
    counter.value = 3;
    std::vector<int> seen;
    bool completed = false;
    ObserveEveryValueChanged(Handle<Counter>(counter), &Counter::Value)
        .Subscribe(Observer<int>([&](const int& v) { seen.push_back(v); }, {}, [&] { completed = true; }));
    EXPECT_EQ(seen, std::vector<int>{3});
    q.runtime.Step(0.02f);  // unchanged: nothing
    counter.value = 5;
    counter.value = 6;  // only the value at the frame's comparison counts
    // The 5 was overwritten before this frame compared, so only 6 is delivered.
    q.runtime.Step(0.02f);
    counter.value = 3;
    q.runtime.Step(0.02f);
    // The value is still 3, the last one delivered, so this frame adds nothing. The earlier return
    // to 3 did count, because the comparison is with the previous value only.
    q.runtime.Step(0.02f);
    EXPECT_EQ(seen, (std::vector<int>{3, 6, 3}));
    EXPECT_FALSE(completed);
    Destroy(e);
    // Gives the stream a frame in which to find the object gone; the test does not settle whether
    // completion came earlier.
    q.runtime.Step(0.02f);
    EXPECT_TRUE(completed);
}

TEST(ObserveEveryValueChanged, TakesAnObjectAtHandAndGettersReturningReferences) {
    QuietRuntime q;
    Counter& counter = q.runtime.Scenes().CreateScene("T").CreateEntity("Label").AddComponent<Counter>();
    std::vector<std::string> seen;
    // Label returns a reference to the live string. The stream has to keep its own copy of the
    // last value, because a stored reference would be compared with itself and the change to "b"
    // would go unseen.
    ObserveEveryValueChanged(counter, &Counter::Label).Subscribe([&](const std::string& v) { seen.push_back(v); });
    counter.label = "b";
    q.runtime.Step(0.02f);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(ObserveEveryValueChanged, AnObjectAlreadyGoneCompletesAtOnce) {
    QuietRuntime q;
    Entity& e = q.runtime.Scenes().CreateScene("T").CreateEntity("Gone");
    Handle<Counter> counter(e.AddComponent<Counter>());
    Destroy(e);
    bool completed = false;
    int told = 0;
    // There is no object left to read, so the observer gets completion during Subscribe and no
    // initial value.
    ObserveEveryValueChanged<Counter, int>(counter, [](const Counter& c) { return c.value; })
        .Subscribe(Observer<int>([&](const int&) { ++told; }, {}, [&] { completed = true; }));
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(completed);
}

TEST(TriggerBegin, DeliversContactsOfItsEntityThroughAFilterAndCompletesWhenTheEntityIsDestroyed) {
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("T");
    Entity& knife = scene.CreateEntity("Knife");
    Entity& bystander = scene.CreateEntity("Bystander");
    Entity& food = scene.CreateEntity("Food");
    Collider& piece = food.AddComponent<Collider>();
    Collider& gone = food.AddComponent<Collider>();
    const Handle<Collider> goneHandle(gone);
    // Destroyed while its handle is kept, which gives the Alive filter below a dead contact to
    // reject.
    Destroy(gone);

    std::vector<Handle<Collider>> seen;
    bool completed = false;
    ObserveTriggerBegin(knife)
        .Where([](const Handle<Collider>& c) { return c.Alive(); })
        .Subscribe(Observer<Handle<Collider>>([&](const Handle<Collider>& c) { seen.push_back(c); }, {},
                                              [&] { completed = true; }));
    NotifyTriggerBegin(knife, Handle<Collider>(piece));
    NotifyTriggerBegin(knife, goneHandle);                 // filtered out
    NotifyTriggerBegin(bystander, Handle<Collider>(piece));  // another entity's contact
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0] == Handle<Collider>(piece));

    knife.SetActive(false);  // deactivation does not end the stream
    NotifyTriggerBegin(knife, Handle<Collider>(piece));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(completed);

    // Outside a frame the destruction takes effect at once, so completion is expected without
    // another step.
    Destroy(knife);
    EXPECT_TRUE(completed);
    NotifyTriggerBegin(bystander, Handle<Collider>(piece));  // nobody listens: harmless
    EXPECT_EQ(seen.size(), 2u);
}

TEST(TriggerBegin, AnObserverDestroyingTheEntityAtOnceDoesNotDisturbTheOthers) {
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("T");
    Entity& knife = scene.CreateEntity("Knife");
    Collider& piece = scene.CreateEntity("Food").AddComponent<Collider>();
    int told = 0;
    // DestroyImmediate rather than Destroy, so the entity goes while its contact is still being
    // delivered. The second observer was subscribed when the push began and must still be passed
    // over.
    ObserveTriggerBegin(knife).Subscribe([&](const Handle<Collider>&) { q.runtime.DestroyImmediate(knife); });
    ObserveTriggerBegin(knife).Subscribe([&](const Handle<Collider>&) { ++told; });
    NotifyTriggerBegin(knife, Handle<Collider>(piece));
    EXPECT_EQ(told, 0) << "the destroyed entity's stream completed before the second observer's turn";
}
