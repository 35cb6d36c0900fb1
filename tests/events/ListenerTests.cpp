/*
 * Drives listener components through a runtime that the tests step by hand, to pin down when a
 * response runs after its event was raised. A raise schedules the response, and a later step
 * carries it out once startDuration has passed. Responses write their label and frame number into
 * the fixture's journal, so r@2 means that r responded in frame 2. Registration follows the
 * entity's activation, which the tests switch to move listeners on and off an event.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "core/Recorder.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/events/Listeners.h"
#include "game/events/Variables.h"

using namespace Relay;
using TestSupport::QuietRuntime;

namespace {

using Journal = std::vector<std::string>;

// Must be called inside the response and not while wiring it up, since it reads the frame count at
// the moment of the call.
std::string Frame() { return "@" + std::to_string(Engine::Time::FrameCount()); }

using Listener = GameEventListener;
using IntListener = IntGameEventListener;

struct ListenerTest : testing::Test {
    QuietRuntime q;
    Engine::Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Journal journal;

    // A listener on an entity that is activated after its fields are set, as the content loader does.
    template <class L, class E>
    L& Make(E& event, float delay, const std::string& label) {
        Engine::Entity& e = scene.CreateEntity(label);
        e.SetActive(false);
        L& l = e.AddComponent<L>();
        // Set while the entity is inactive, because activation is what registers the listener with
        // its event; SetActive(true) therefore has to come last.
        l._event = &event;
        l.startDuration = delay;
        // Run-time listeners of the response lists journal each response with the frame it ran in.
        if constexpr (std::is_same_v<L, IntListener>)
            l.response.AddListener([this, label](int v) { journal.push_back(label + "=" + std::to_string(v) + Frame()); });
        else
            l._response.AddListener([this, label] { journal.push_back(label + Frame()); });
        e.SetActive(true);
        return l;
    }
};

}  // namespace

TEST_F(ListenerTest, AZeroDelayRespondsInTheNextFrameNeverInsideTheRaise) {
    GameEvent event;
    Make<Listener>(event, 0, "r");
    q.runtime.Step(0.01f);  // frame 1
    event.Raise();
    EXPECT_TRUE(journal.empty());
    // A step of zero seconds still counts as a frame. The raise fell between frames 1 and 2, so
    // the response runs in frame 2.
    q.runtime.Step(0.0f);
    EXPECT_EQ(journal, (Journal{"r@2"}));
    q.runtime.RunFrames(3, 0.01f);
    EXPECT_EQ(journal.size(), 1u);  // one-shot
}

TEST_F(ListenerTest, AResponseRaisedInsideAFrameWaitsForTheNextOne) {
    GameEvent event;
    Make<Listener>(event, 0, "r");
    struct Raiser : Engine::Behaviour {
        GameEvent* event = nullptr;
        void OnFrame() override {
            if (Engine::Time::FrameCount() == 1) event->Raise();
        }
    };
    scene.CreateEntity("raiser").AddComponent<Raiser>().event = &event;
    q.runtime.Step(0.01f);
    EXPECT_TRUE(journal.empty());
    q.runtime.Step(0.01f);
    EXPECT_EQ(journal, (Journal{"r@2"}));
}

TEST_F(ListenerTest, APendingResponseSurvivesDeactivationRunsOnceAndLaterRaisesScheduleNothing) {
    GameEvent event;
    Listener& l = Make<Listener>(event, 2, "r");
    event.Raise();
    q.runtime.RunFor(1.0, 0.1f);
    l.GetEntity().SetActive(false);
    event.Raise();  // no longer registered
    q.runtime.RunFor(0.5, 0.1f);
    l.GetEntity().SetActive(true);  // re-activated before the pending response is due
    q.runtime.RunFor(0.4, 0.1f);
    EXPECT_TRUE(journal.empty());
    q.runtime.RunFor(0.2, 0.1f);
    // Raised at 0 s with a delay of 2 s, the response is due in frame 20 at 0.1 s per frame. The
    // steps before reach 1.0, 1.5 and 1.9 s, so it comes in the last stretch. The raise at 1.0 s
    // would have been due at 3.0 s, which the final run passes without a second line.
    EXPECT_EQ(journal, (Journal{"r@20"}));
    q.runtime.RunFor(3, 0.1f);
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(ListenerTest, ATypedListenerToldTwiceWithinItsDelayRespondsTwiceWithEachValue) {
    IntGameEvent event;
    Make<IntListener>(event, 0.5f, "r");
    event.Raise(7);
    q.runtime.Step(0.25f);
    event.Raise(8);
    q.runtime.RunFrames(4, 0.25f);
    // With 0.25 s frames, 7 is raised at 0 s and due at 0.5 s in frame 2, while 8 is raised at
    // 0.25 s and due at 0.75 s in frame 3. Each pending response keeps its own value.
    EXPECT_EQ(journal, (Journal{"r=7@2", "r=8@3"}));
}

TEST_F(ListenerTest, ANoArgumentListenerHearsTypedRaisesAndVariableAssignments) {
    IntGameEvent typed;
    IntVariable variable;
    // Makes the variable refuse both assignments below, yet each one raises it, hence two variable
    // lines.
    variable._readOnly = true;
    variable._raiseWarning = false;
    Make<Listener>(typed, 0, "typed");
    Make<Listener>(variable, 0, "variable");
    typed.Raise(3);
    variable.SetValue(1);
    variable.SetValue(1);  // refused, still raised
    q.runtime.Step(0.0f);
    EXPECT_EQ(journal, (Journal{"typed@1", "variable@1", "variable@1"}));
}

TEST_F(ListenerTest, ReactivationLeavesItRegisteredOnce) {
    GameEvent event;
    Listener& l = Make<Listener>(event, 0, "r");
    for (bool active : {false, true, false, true}) l.GetEntity().SetActive(active);
    EXPECT_EQ(event.ListenerCount(), 1u);
    event.Raise();
    q.runtime.Step(0.0f);
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(ListenerTest, AnEventChangedWhileInactiveIsSwappedAtTheNextActivation) {
    GameEvent first, second;
    Listener& l = Make<Listener>(first, 0, "r");
    l.GetEntity().SetActive(false);
    l._event = &second;
    l.GetEntity().SetActive(true);
    EXPECT_EQ(first.ListenerCount(), 0u);
    EXPECT_EQ(second.ListenerCount(), 1u);
    EXPECT_EQ(l._previouslyRegisteredEvent.Get(), &second);

    // Changed while active: deactivation removes from the new event, the next activation from the old.
    l._event = &first;
    // The listener is still registered with second, but _event already names first, so this
    // removal finds nothing there. The next activation uses _previouslyRegisteredEvent to leave
    // second before joining first.
    l.GetEntity().SetActive(false);
    EXPECT_EQ(second.ListenerCount(), 1u);
    l.GetEntity().SetActive(true);
    EXPECT_EQ(second.ListenerCount(), 0u);
    EXPECT_EQ(first.ListenerCount(), 1u);
}

TEST_F(ListenerTest, TheListenerRegisteredLaterRespondsFirst) {
    GameEvent event;
    Make<Listener>(event, 0, "early");
    Make<Listener>(event, 0, "late");
    event.Raise();
    q.runtime.Step(0.0f);
    EXPECT_EQ(journal, (Journal{"late@1", "early@1"}));
}

TEST_F(ListenerTest, WithoutAnEventItNeverRegistersOrResponds) {
    GameEvent event;
    Engine::Entity& e = scene.CreateEntity("none");
    Listener& l = e.AddComponent<Listener>();
    l._response.AddListener([this] { journal.push_back("r"); });
    EXPECT_EQ(l.GetGameEvent(), nullptr);
    event.Raise();
    q.runtime.Step(0.0f);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(event.ListenerCount(), 0u);
}

TEST_F(ListenerTest, APendingResponseOfADestroyedListenerIsDropped) {
    IntGameEvent event;
    IntListener& l = Make<IntListener>(event, 0.5f, "r");
    event.Raise(1);
    // Destroyed before the 0.5 s delay is over. The run of 1 s below passes the due time, and the
    // response must vanish without an error being reported.
    q.runtime.DestroyImmediate(l.GetEntity());
    EXPECT_EQ(event.TypedListenerCount(), 0u);  // deactivation unregistered it
    q.runtime.RunFor(1, 0.1f);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(q.errors.empty());
}

TEST_F(ListenerTest, AFailingResponseFailsOnItsOwnFrameAndTheOthersStillRun) {
    GameEvent event;
    Make<Listener>(event, 0, "ok");
    Listener& bad = Make<Listener>(event, 0, "bad");
    // Drops the journaling response that Make added, so that the throwing one is all this listener
    // has. It is told before the other listener, which must respond all the same.
    bad._response.RemoveAllListeners();
    bad._response.AddListener([] { throw std::runtime_error("bad failed"); });
    EXPECT_NO_THROW(event.Raise());
    q.runtime.Step(0.0f);
    EXPECT_EQ(journal, (Journal{"ok@1"}));
    ASSERT_EQ(q.errors.size(), 1u);
    EXPECT_NE(q.errors[0].find("bad failed"), std::string::npos) << q.errors[0];
}

TEST_F(ListenerTest, ADelayThatIsNotANumberIsAClearError) {
    GameEvent event;
    Listener& l = Make<Listener>(event, 0, "r");
    l.startDuration = std::numeric_limits<float>::quiet_NaN();
    // The error comes out of Raise itself, where the delay is first used, and not out of a later
    // frame.
    EXPECT_THROW(event.Raise(), Engine::EngineError);
}
