/*
 * Checks how finger presses, moves and releases travel from a source to the game. Events are
 * either scripted by frame or time, or pushed straight into the input module; they wait there
 * until a frame delivers them to the registered handlers in order. Delivery also updates the held
 * state, the list of fingers and the presses of that frame. The tests cover handlers that are
 * added, removed, destroyed or failing during delivery, and the joystick's scripted and dragged
 * axes. The global functions work on the module installed in the runtime, so it has to be
 * installed first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "../core/Recorder.h"
#include "../reflect/AllocationCounter.h"
#include "engine/core/Errors.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputModule.h"
#include "engine/input/ScriptedInputSource.h"

using namespace Engine;
using namespace Engine::Input;
using TestSupport::QuietRuntime;

namespace {
// Members are initialised in the order they are declared: the module needs the runtime and the
// script needs the module, so this order must stay. The module takes over the source, and `script`
// refers to that same object.
struct InputFixture : ::testing::Test {
    QuietRuntime q;
    InputModule& input = InputModule::Install(q.runtime);
    ScriptedInputSource& script =
        static_cast<ScriptedInputSource&>(input.AddSource(std::make_unique<ScriptedInputSource>()));
    std::vector<std::string> log;

    // The frame number is read when the handler runs, so the log shows when an event was
    // delivered, not when it was scripted.
    void Record() {
        AddFingerDown([this](const Finger& f) { log.push_back("down " + std::to_string(f.id) + " @" + Frame()); });
        AddFingerUp([this](const Finger& f) { log.push_back("up " + std::to_string(f.id) + " @" + Frame()); });
    }
    static std::string Frame() { return std::to_string(Time::FrameCount()); }
    void Frames(int n) { q.runtime.RunFrames(n, 0.02f); }
};

/// Reads the pointer's held state in every physics step, as the knife does.
struct HeldSampler : Behaviour {
    std::vector<bool> samples;
    void OnPhysicsStep() override { samples.push_back(PointerHeld()); }
};
}  // namespace

TEST_F(InputFixture, AScriptedTwoFingerPressGivesTwoNotificationsOfEachKind) {
    Record();
    // The fingers are lifted in the opposite order, so the log also shows that each release
    // carries its own id.
    script.PressAtFrame(2, 1, {10, 20}).PressAtFrame(2, 2, {300, 400}).ReleaseAtFrame(4, 2).ReleaseAtFrame(5, 1);
    Frames(6);
    EXPECT_EQ(log, (std::vector<std::string>{"down 1 @2", "down 2 @2", "up 2 @4", "up 1 @5"}));
    EXPECT_TRUE(script.Finished());
}

TEST_F(InputFixture, PointerIsHeldWhileAnyFingerIsDownAndPhysicsStepsSeeItInTheSameFrame) {
    auto& sampler = q.runtime.Scenes().CreateScene("T").CreateEntity("Knife").AddComponent<HeldSampler>();
    script.PressAtFrame(2, 1).PressAtFrame(3, 2).ReleaseAtFrame(4, 1).ReleaseAtFrame(5, 2);
    Frames(6);
    // One sample per frame. Frame 2 already reads true, so input is delivered before the physics
    // step; frame 4 stays true because finger 2 is still down after finger 1 lifts.
    EXPECT_EQ(sampler.samples, (std::vector<bool>{false, true, true, true, false, false}));
    EXPECT_FALSE(input.PointerHeld());
}

TEST_F(InputFixture, PressesAtTimesAreDeliveredInTheFirstFrameThatReachesThem) {
    Record();
    script.PressAtTime(0.05).ReleaseAtTime(0.1);
    Frames(6);  // unscaled time 0.02, 0.04, 0.06, 0.08, 0.10, 0.12
    // 0.05 lies between frames 2 and 3 and is delivered in frame 3, at 0.06. The release time
    // equals that of frame 5, which counts as reached.
    EXPECT_EQ(log, (std::vector<std::string>{"down 1 @3", "up 1 @5"}));
}

TEST_F(InputFixture, ScriptedTimesIgnoreTheTimeScale) {
    Record();
    // Scaled time stands still from here on, so a press that waited for it would never come.
    Time::SetTimeScale(0);
    script.PressAtTime(0.04);
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"down 1 @2"}));
}

TEST_F(InputFixture, RepeatedDownsAndStrayUpsAreIgnored) {
    Record();
    // Finger 7 was never down, finger 1 is pressed again while held, and its second release finds
    // it already up. Each of these leaves no entry.
    script.ReleaseAtFrame(1, 7).PressAtFrame(2, 1).PressAtFrame(3, 1).ReleaseAtFrame(4, 1).ReleaseAtFrame(4, 1);
    Frames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"down 1 @2", "up 1 @4"}));
}

TEST_F(InputFixture, HandlersAreToldInOrderAndRemovedOnesAreNotToldAgain) {
    std::vector<std::string> told;
    const auto a = AddFingerDown([&](const Finger&) { told.push_back("a"); });
    AddFingerDown([&](const Finger&) { told.push_back("b"); });
    const auto upId = AddFingerUp([&](const Finger&) { told.push_back("up"); });
    input.PushFingerDown(1, 0, 0);
    Frames(1);
    RemoveFingerDown(a);
    RemoveFingerUp(upId);
    RemoveFingerDown(9999);  // unknown: ignored
    // Finger 1 lifts after the up handler was removed, so nothing is told; finger 2 then reaches
    // only "b".
    input.PushFingerUp(1, 0, 0);
    input.PushFingerDown(2, 0, 0);
    Frames(1);
    EXPECT_EQ(told, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(InputFixture, HandlersMayAddAndRemoveHandlersWhileBeingTold) {
    std::vector<std::string> told;
    InputModule::HandlerId second = 0;
    InputModule::HandlerId self = 0;
    self = AddFingerDown([&](const Finger& f) {
        told.push_back("first " + std::to_string(f.id));
        // The handler goes on using its captures after removing itself, so its function has to
        // stay alive until the call returns.
        RemoveFingerDown(self);
        RemoveFingerDown(second);
        AddFingerDown([&](const Finger& g) { told.push_back("late " + std::to_string(g.id)); });
    });
    second = AddFingerDown([&](const Finger&) { told.push_back("second"); });
    script.PressAtFrame(1, 1).PressAtFrame(1, 2);
    Frames(1);
    // "second" is removed before its turn comes. The handler added during finger 1's press is not
    // told of that press, but does get finger 2's in the same frame.
    EXPECT_EQ(told, (std::vector<std::string>{"first 1", "late 2"}));
}

TEST_F(InputFixture, SettledPressesAndReleasesDoNotAllocate) {
    int downs = 0;
    int ups = 0;
    for (int i = 0; i < 4; ++i) {
        AddFingerDown([&downs](const Finger&) { ++downs; });
        AddFingerUp([&ups](const Finger&) { ++ups; });
    }
    const auto press = [&](int finger) {
        input.PushFingerDown(finger, 1, 2);
        input.PushFingerMove(finger, 3, 4);
        // Delivered directly rather than through a frame, so that the count covers the input
        // module and not the rest of the runtime.
        input.DeliverInput();
        input.PushFingerUp(finger, 3, 4);
        input.DeliverInput();
    };
    // A first press lets the buffers grow to their working size before counting starts.
    press(1);
    const long before = TestAllocations::Count();
    for (int i = 0; i < 20; ++i) press(i % 3);
    EXPECT_EQ(TestAllocations::Count() - before, 0);
    // Four handlers times 21 presses: the first one and the 20 counted.
    EXPECT_EQ(downs, 4 * 21);
    EXPECT_EQ(ups, 4 * 21);
}

TEST_F(InputFixture, AHandlerRemovedDuringAnUpIsNotToldAgainAndLaterOnesStillAre) {
    std::vector<std::string> told;
    InputModule::HandlerId later = 0;
    AddFingerUp([&](const Finger&) {
        told.push_back("first");
        RemoveFingerUp(later);
    });
    later = AddFingerUp([&](const Finger&) { told.push_back("removed"); });
    AddFingerUp([&](const Finger&) { told.push_back("last"); });
    input.PushFingerDown(1, 0, 0);
    input.PushFingerDown(2, 0, 0);
    Frames(1);
    // One release of everything gives two ups. The first removes the middle handler; on the second
    // the same id is removed again, which does no harm.
    input.PushReleaseAll();
    Frames(1);
    EXPECT_EQ(told, (std::vector<std::string>{"first", "last", "first", "last"}));
    EXPECT_TRUE(input.Fingers().empty());
}

TEST_F(InputFixture, DeliveringAgainFromAHandlerDoesNothingAndPushesWaitForTheNextFrame) {
    std::vector<std::string> told;
    AddFingerDown([&](const Finger& f) {
        told.push_back("down " + std::to_string(f.id));
        if (f.id == 1) {
            input.PushFingerDown(3, 0, 0);
            // Called while finger 1 is still being delivered. It returns without effect, so finger
            // 2 keeps its place and finger 3 waits for the next frame.
            input.DeliverInput();
        }
    });
    input.PushFingerDown(1, 0, 0);
    input.PushFingerDown(2, 0, 0);
    Frames(1);
    EXPECT_EQ(told, (std::vector<std::string>{"down 1", "down 2"}));
    Frames(1);
    EXPECT_EQ(told, (std::vector<std::string>{"down 1", "down 2", "down 3"}));
}

TEST_F(InputFixture, AHandlerWhoseOwnerIsDestroyedIsDropped) {
    Entity& e = q.runtime.Scenes().CreateScene("T").CreateEntity("Menu");
    int told = 0;
    AddFingerDown(e, [&](const Finger&) { ++told; });
    input.PushFingerDown(1, 0, 0);
    Frames(1);
    Destroy(e);
    // A different finger, because finger 1 is still down and pressing it again would be ignored
    // anyway.
    input.PushFingerDown(2, 0, 0);
    Frames(1);
    EXPECT_EQ(told, 1);
}

TEST_F(InputFixture, AFailingHandlerIsReportedAndTheOthersAreStillTold) {
    int told = 0;
    AddFingerDown([](const Finger&) { throw std::runtime_error("menu failed"); });
    AddFingerDown([&](const Finger&) { ++told; });
    input.PushFingerDown(1, 0, 0);
    Frames(1);
    EXPECT_EQ(told, 1);
    // The exception is caught per handler and its text lands in the runtime's errors, once for the
    // one press.
    ASSERT_EQ(q.errors.size(), 1u);
    EXPECT_NE(q.errors[0].find("menu failed"), std::string::npos);
}

TEST_F(InputFixture, FingersCarryPositionsAndPressesOfTheFrameAreKeptForThePointerRay) {
    std::vector<Finger> ups;
    AddFingerUp([&](const Finger& f) { ups.push_back(f); });
    input.PushFingerDown(kMouseFinger, 100, 200);
    input.PushFingerDown(3, 5, 6);
    Frames(1);
    EXPECT_EQ(input.PressesThisFrame(), (std::vector<Vector2>{{100, 200}, {5, 6}}));
    ASSERT_EQ(input.Fingers().size(), 2u);
    input.PushFingerMove(kMouseFinger, 150, 250);
    input.PushFingerUp(kMouseFinger, 160, 260);
    Frames(1);
    EXPECT_TRUE(input.PressesThisFrame().empty());
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].startScreenPosition, Vector2(100, 200));
    // The position at the release replaces the moved one (150, 250), while the start position
    // stays that of the press.
    EXPECT_EQ(ups[0].screenPosition, Vector2(160, 260));
    EXPECT_EQ(ups[0].downFrame, 1u);
}

TEST_F(InputFixture, ReleaseAllLiftsEveryFingerOnce) {
    Record();
    input.PushFingerDown(1, 0, 0);
    input.PushFingerDown(kKeyboardFinger, 0, 0);
    Frames(1);
    input.PushReleaseAll();
    // By the time the second request is handled no finger is down, so it adds nothing.
    input.PushReleaseAll();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"down 1 @1", "down -1 @1", "up 1 @2", "up -1 @2"}));
    EXPECT_FALSE(input.PointerHeld());
}

TEST_F(InputFixture, TheJoystickIsScriptedAndClamped) {
    // Each axis is limited on its own: (3, -7) becomes (1, -1). A NaN axis becomes 0 without
    // spoiling the other; time 0.08 falls in frame 4.
    script.JoystickAtFrame(2, 0.5f, -0.25f).JoystickAtFrame(3, 3, -7).JoystickAtTime(0.08, std::nanf(""), 1);
    Frames(1);
    EXPECT_EQ(Joystick().Horizontal(), 0);
    Frames(1);
    EXPECT_FLOAT_EQ(Joystick().Horizontal(), 0.5f);
    EXPECT_FLOAT_EQ(Joystick().Vertical(), -0.25f);
    Frames(1);
    EXPECT_FLOAT_EQ(Joystick().Horizontal(), 1);
    EXPECT_FLOAT_EQ(Joystick().Vertical(), -1);
    Frames(1);
    EXPECT_FLOAT_EQ(Joystick().Horizontal(), 0);
    EXPECT_FLOAT_EQ(Joystick().Vertical(), 1);
}

TEST(VirtualJoystick, ADragIsScaledByTheRadiusAndCutToTheCircle) {
    struct Case {
        float dx, dy, radius, h, v;
    };
    // The drag (300, 400) is 500 long, five times the radius, so it is shortened to length 1 in
    // the same direction: (0.6, 0.8). A radius of 0 gives zero axes instead of a division by zero.
    for (const Case c : {Case{50, 0, 100, 0.5f, 0}, Case{0, -100, 100, 0, -1}, Case{300, 400, 100, 0.6f, 0.8f},
                         Case{10, 10, 0, 0, 0}}) {
        VirtualJoystick stick;
        stick.SetFromDrag(c.dx, c.dy, c.radius);
        EXPECT_NEAR(stick.Horizontal(), c.h, 1e-6) << c.dx << "," << c.dy;
        EXPECT_NEAR(stick.Vertical(), c.v, 1e-6) << c.dx << "," << c.dy;
    }
    VirtualJoystick stick;
    stick.SetAxes(0.3f, 0.4f);
    stick.Release();
    EXPECT_EQ(stick.Horizontal(), 0);
    EXPECT_EQ(stick.Vertical(), 0);
}

TEST(InputModule, TheGlobalOperationsNeedTheModuleInTheRuntime) {
    QuietRuntime q;
    EXPECT_THROW(PointerHeld(), EngineError);
    EXPECT_THROW(AddFingerDown([](const Finger&) {}), EngineError);
    RemoveFingerDown(1);  // removing is harmless without a module, as at teardown
    InputModule& first = InputModule::Install(q.runtime);
    EXPECT_EQ(&InputModule::Install(q.runtime), &first);
    // An empty function is refused when it is added, not when the first finger comes down.
    EXPECT_THROW(first.AddFingerDown(InputModule::FingerHandler{}), EngineError);
}
