/*
 * Pins the order in which a behaviour's moments run as entities are activated, disabled, stepped
 * and destroyed. Recorder components write each moment to a Journal under a short label, and the
 * tests compare the whole journal or the lines of one label. Setup moments are often cleared away
 * first, so that only the action under test remains. Destruction is tried both outside a frame,
 * where it happens at once, and inside one, where it waits for the frame's end.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Scene.h"

using namespace Engine;
using TestSupport::Journal;
using TestSupport::QuietRuntime;
using TestSupport::Recorder;

namespace {
// Keeps the lines that begin with prefix, in their order; rfind from position 0 can match only at
// the start. Include the colon, as in "a:", so that a longer label is not caught as well.
Journal Only(const Journal& j, const std::string& prefix) {
    Journal out;
    for (const auto& line : j)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}
}  // namespace

TEST(Lifecycle, CreatedActivatedFirstFrameFramesThenDeactivatedAndDestroyedOnDestroy) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& e = scene.CreateEntity("A");
    e.AddComponent<Recorder>(j, "a");
    EXPECT_EQ(j, (Journal{"a: created", "a: activated"}));

    q.runtime.Step(0.01f);  // shorter than a physics step: frames only
    q.runtime.Step(0.01f);
    // The two frames of 0.01 add up to one physics step of 0.02, so it comes in the second frame,
    // ahead of that frame's own moment. The first frame moment runs once only.
    EXPECT_EQ(j, (Journal{"a: created", "a: activated", "a: first frame", "a: frame", "a: physics step", "a: frame"}));

    j.clear();
    Destroy(e);  // outside a frame: at once
    EXPECT_EQ(j, (Journal{"a: deactivated", "a: destroyed"}));
    EXPECT_TRUE(q.errors.empty());
}

TEST(Lifecycle, InactiveEntityBehavioursAreCreatedWhenFirstActivated) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& e = scene.CreateEntity("A");
    // Switched off before the component is added, since adding one to an active entity creates it
    // on the spot.
    e.SetActive(false);
    e.AddComponent<Recorder>(j, "a");
    q.runtime.Step(0.02f);
    EXPECT_TRUE(j.empty());

    e.SetActive(true);
    EXPECT_EQ(j, (Journal{"a: created", "a: activated"}));
    e.SetActive(false);
    e.SetActive(true);
    // Creation happens once; later switches give only the activated and deactivated moments.
    EXPECT_EQ(j, (Journal{"a: created", "a: activated", "a: deactivated", "a: activated"}));
}

TEST(Lifecycle, DeactivatingAParentDeactivatesChildrenAndKeepsTheirOwnFlags) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& parent = scene.CreateEntity("P");
    Entity& child = parent.CreateChild("C");
    Entity& grandchild = child.CreateChild("G");
    parent.AddComponent<Recorder>(j, "p");
    child.AddComponent<Recorder>(j, "c");
    grandchild.AddComponent<Recorder>(j, "g");
    j.clear();

    parent.SetActive(false);
    // Parents come before their children, and the whole subtree is told.
    EXPECT_EQ(j, (Journal{"p: deactivated", "c: deactivated", "g: deactivated"}));
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());

    j.clear();
    // The child is already inactive through its parent, so this changes just its own flag and
    // writes nothing to the journal.
    child.SetActive(false);
    parent.SetActive(true);
    // The child's own flag now holds it back, and the grandchild below it, even with the parent
    // active.
    EXPECT_EQ(j, (Journal{"p: activated"}));
    child.SetActive(true);
    EXPECT_EQ(j, (Journal{"p: activated", "c: activated", "g: activated"}));
}

TEST(Lifecycle, DisabledBehaviourIsCreatedButNotActivatedAndGetsNoFrames) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& e = scene.CreateEntity("A");
    e.SetActive(false);
    auto& r = e.AddComponent<Recorder>(j, "a");
    // Disabled while the entity is still inactive, so that the first activation meets a disabled
    // behaviour.
    r.SetEnabled(false);
    e.SetActive(true);
    q.runtime.Step(0.02f);
    // Creation depends on the entity being active, not on the behaviour being enabled. The 0.02
    // frame was long enough for a physics step, yet it brought neither that nor a frame moment.
    EXPECT_EQ(j, (Journal{"a: created"}));
    r.SetEnabled(true);
    q.runtime.Step(0.01f);
    EXPECT_EQ(j, (Journal{"a: created", "a: activated", "a: first frame", "a: frame"}));
}

TEST(Lifecycle, DestroyInsideAFrameTakesEffectAtTheEndOfTheFrame) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& victim = scene.CreateEntity("Victim");
    victim.AddComponent<Recorder>(j, "victim");
    // A handle rather than the reference, because the test asks about the victim after it has been
    // destroyed.
    Handle<Entity> victimHandle(victim);

    struct Killer : Behaviour {
        Handle<Entity> target;
        Journal* journal;
        bool aliveAfterRequest = false;
        void OnFrame() override {
            if (Entity* t = target.Get()) {
                Engine::Destroy(*t);
                // Read straight after the request, to show that the target is still there for the
                // rest of the frame.
                aliveAfterRequest = target.Alive();
                journal->push_back("killer: requested");
            }
        }
    };
    // The killer runs after the victim in activation order, so the victim still gets its frame.
    auto& killer = scene.CreateEntity("Killer").AddComponent<Killer>();
    killer.target = victimHandle;
    killer.journal = &j;
    j.clear();

    q.runtime.Step(0.01f);
    EXPECT_TRUE(killer.aliveAfterRequest);
    EXPECT_FALSE(victimHandle.Alive());
    EXPECT_EQ(j, (Journal{"victim: first frame", "victim: frame", "killer: requested", "victim: deactivated",
                          "victim: destroyed"}));
}

TEST(Lifecycle, DestroyingAParentTearsDownTheWholeSubtree) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& parent = scene.CreateEntity("P");
    Entity& child = parent.CreateChild("C");
    parent.AddComponent<Recorder>(j, "p");
    child.AddComponent<Recorder>(j, "c");
    Handle<Entity> childHandle(child);
    j.clear();
    q.runtime.Destroy(parent);
    // The whole subtree is deactivated before anything in it is destroyed, so no destroyed moment
    // runs while a part is still active.
    EXPECT_EQ(j, (Journal{"p: deactivated", "c: deactivated", "p: destroyed", "c: destroyed"}));
    EXPECT_FALSE(childHandle.Alive());
    EXPECT_EQ(scene.RootCount(), 0u);
}

TEST(Lifecycle, DestroyingAComponentLeavesItsEntity) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& e = scene.CreateEntity("A");
    auto& r = e.AddComponent<Recorder>(j, "a");
    e.AddComponent<Recorder>(j, "b");
    j.clear();
    q.runtime.Destroy(r);
    q.runtime.Step(0.01f);
    // The step after the destruction adds no line for "a", so the component gets no further
    // moments.
    EXPECT_EQ(Only(j, "a:"), (Journal{"a: deactivated", "a: destroyed"}));
    EXPECT_EQ(e.Components().size(), 1u);
    EXPECT_EQ(Only(j, "b:"), (Journal{"b: first frame", "b: frame"}));
}

TEST(Lifecycle, AFailingMomentIsReportedAndTheOthersStillRun) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    struct Failing : Behaviour {
        void OnFrame() override { throw std::runtime_error("boom"); }
    };
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& e = scene.CreateEntity("Bad");
    e.AddComponent<Failing>();
    scene.CreateEntity("Good").AddComponent<Recorder>(j, "good");
    q.runtime.Step(0.01f);
    // One step gives one failing frame moment and so exactly one report; the exception does not
    // leave Step.
    ASSERT_EQ(q.errors.size(), 1u);
    EXPECT_NE(q.errors[0].find("frame of Failing 'Bad': boom"), std::string::npos) << q.errors[0];
    // The longer prefix leaves out the created, activated and first frame lines.
    EXPECT_EQ(Only(j, "good: frame"), (Journal{"good: frame"}));
}

TEST(Lifecycle, BehaviourDeactivatedBeforeItsFirstFrameStartsWhenActivatedAgain) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& e = scene.CreateEntity("A");
    e.AddComponent<Recorder>(j, "a");
    // Comes before any step, so the behaviour was activated but still has its first frame ahead of
    // it.
    e.SetActive(false);
    q.runtime.Step(0.005f);
    e.SetActive(true);
    q.runtime.Step(0.005f);
    // The first frame moment waits through the inactive step and is not lost. The two frames make
    // 0.01 together, too little for a physics step.
    EXPECT_EQ(j, (Journal{"a: created", "a: activated", "a: deactivated", "a: activated", "a: first frame",
                          "a: frame"}));
}
