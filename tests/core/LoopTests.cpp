/*
 * Checks how the runtime's loop orders a frame, turns elapsed time into fixed physics steps, runs
 * load hooks and finds its modules. Modules, behaviours, timers and routines write to one shared
 * Journal, so their order relative to each other can be compared in a single list. The time tests
 * count steps or read Time from inside the moments. Journals are declared before the runtime,
 * because modules and components hold references to them and may still write while the runtime is
 * torn down.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Errors.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace Engine;
using TestSupport::Journal;
using TestSupport::QuietRuntime;
using TestSupport::Recorder;

namespace {
// Records the module hooks so the whole frame order can be checked against behaviour moments.
struct RecordingModule : RuntimeModule {
    Journal& j;
    explicit RecordingModule(Journal& journal) : j(journal) {}
    void DeliverInput() override { j.push_back("module: input"); }
    void BeforeSimulate(float) override { j.push_back("module: before simulate"); }
    void Simulate(float) override { j.push_back("module: simulate"); }
    void DeliverContacts() override { j.push_back("module: contacts"); }
    void LateFrame() override { j.push_back("module: late frame"); }
    void Render() override { j.push_back("module: render"); }
    void EndOfFrame() override { j.push_back("module: end of frame"); }
};
}  // namespace

TEST(Loop, FrameRunsInTheDocumentedOrder) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    q.runtime.AddModule(std::make_unique<RecordingModule>(j));
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& e = scene.CreateEntity("A");
    auto& r = e.AddComponent<Recorder>(j, "a");
    q.runtime.Step(0.01f);  // first frame without physics
    j.clear();

    q.runtime.GetScheduler().NextFrame([&] { j.push_back("timer"); });
    q.runtime.GetScheduler().EveryFrame([&] { j.push_back("every frame"); });
    struct Routines {
        // The journal comes in as a parameter, not a lambda capture, so the coroutine keeps its
        // own reference to it between frames. The journal itself must outlive the routine.
        static Routine Count(Journal& j) {
            for (;;) {
                j.push_back("routine");
                co_await NextFrame{};
            }
        }
    };
    r.StartRoutine(Routines::Count(j));
    // Clears whatever starting the routine may have written, so that the list below covers one
    // frame only.
    j.clear();
    Handle<Entity> h(e);
    // Asks for the destruction in the middle of the frame. The routine on the same entity still
    // runs after it, and the teardown lines appear only after rendering.
    q.runtime.GetScheduler().NextFrame([&] { Destroy(*h.Get()); });
    q.runtime.Step(0.02f);  // exactly one physics step
    EXPECT_EQ(j, (Journal{"module: input", "a: physics step", "module: before simulate", "module: simulate",
                          "module: contacts", "a: frame", "timer", "every frame", "routine", "module: late frame",
                          "module: render", "a: deactivated", "a: destroyed", "module: end of frame"}));
}

TEST(Loop, FixedStepsFollowAccumulatedScaledTime) {
    QuietRuntime q;
    struct Counter : Behaviour {
        int steps = 0;
        void OnPhysicsStep() override { ++steps; }
    };
    auto& c = q.runtime.Scenes().CreateScene("Test").CreateEntity("A").AddComponent<Counter>();
    std::vector<int> perFrame;
    for (int i = 0; i < 4; ++i) {
        const int before = c.steps;
        q.runtime.Step(0.05f);  // 2.5 steps of 0.02 each
        perFrame.push_back(c.steps - before);
    }
    // The remainder carries over: 0.05 gives two steps and leaves 0.01, then 0.06 gives three and
    // leaves nothing, and the pattern repeats.
    EXPECT_EQ(perFrame, (std::vector<int>{2, 3, 2, 3}));

    Time::SetTimeScale(0);
    const int before = c.steps;
    q.runtime.RunFrames(10, 0.05f);
    // At time scale 0 no scaled time builds up, so ten frames bring no physics step.
    EXPECT_EQ(c.steps, before);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);

    // A very long frame is bounded instead of spiralling.
    Time::SetTimeScale(1);
    const int beforeLong = c.steps;
    q.runtime.Step(10.0f);
    // Ten seconds would call for 10 / 0.02 = 500 steps; the option's limit must decide the count
    // instead.
    EXPECT_EQ(c.steps - beforeLong, q.runtime.Options().maxPhysicsStepsPerFrame);
}

TEST(Loop, DeltaTimeIsTheFixedStepInsideAPhysicsStep) {
    QuietRuntime q;
    struct Probe : Behaviour {
        // Starts at -1, which no delta time here can be, so a moment that never ran would show up.
        float inStep = -1, inFrame = -1;
        void OnPhysicsStep() override { inStep = Time::DeltaTime(); }
        void OnFrame() override { inFrame = Time::DeltaTime(); }
    };
    auto& p = q.runtime.Scenes().CreateScene("Test").CreateEntity("A").AddComponent<Probe>();
    Time::SetTimeScale(0.5f);
    q.runtime.Step(0.1f);
    // The time scale does not change the length of a step, only how many fit. The frame sees 0.1 *
    // 0.5 = 0.05, enough for two steps of 0.02.
    EXPECT_FLOAT_EQ(p.inStep, 0.02f);
    EXPECT_FLOAT_EQ(p.inFrame, 0.05f);
    EXPECT_NEAR(Time::GameTime(), 0.05, 1e-6);
    EXPECT_NEAR(Time::UnscaledTime(), 0.1, 1e-6);
}

TEST(Loop, LoadHooksRunAroundTheFirstSceneLoad) {
    Journal j;
    {
        QuietRuntime q;
        // Registered in the opposite order to the phases, so the result shows that the phase
        // decides when a hook runs.
        Runtime::RegisterLoadHook(LoadHookPhase::AfterFirstSceneLoad, [&] { j.push_back("after"); });
        Runtime::RegisterLoadHook(LoadHookPhase::BeforeFirstSceneLoad, [&] { j.push_back("before"); });
        q.runtime.Scenes().SetBuildList({{"Game", [&](Scene& s) {
                                              j.push_back("build");
                                              s.CreateEntity("Camera").AddComponent<Recorder>(j, "camera");
                                          }}});
        q.runtime.Start();
        EXPECT_EQ(j, (Journal{"before", "build", "camera: created", "camera: activated", "after"}));
        // A runtime can be started once only.
        EXPECT_THROW(q.runtime.Start(), EngineError);
    }
}

TEST(Loop, HooksRegisteredOutsideAnyRuntimeRunInEveryLaterOneAndARuntimesOwnStayWithIt) {
    Journal j;
    // No runtime exists yet, so this hook belongs to the program and runs in both runtimes below.
    Runtime::RegisterLoadHook(LoadHookPhase::AfterFirstSceneLoad, [&] { j.push_back("program"); });
    for (const char* name : {"first", "second"}) {
        QuietRuntime q;
        // The name is captured by value because the hook runs later, while the journal is shared
        // by reference.
        Runtime::RegisterLoadHook(LoadHookPhase::AfterFirstSceneLoad, [&j, name] { j.push_back(name); });
        q.runtime.Start();
    }
    // The program's hooks are the process's own: a test that adds them takes them away again.
    Runtime::ClearLoadHooks();
    QuietRuntime later;
    later.runtime.Start();
    // Each runtime runs the program's hook before its own. "first" does not return in the second
    // runtime, and the one started after the clearing adds nothing.
    EXPECT_EQ(j, (Journal{"program", "first", "program", "second"}));
}

namespace {
struct Shelf : RuntimeModule {};
struct Lamp : RuntimeModule {};
struct BrightLamp : Lamp {};
// On its way out, writes down whether it still finds a lamp and a shelf.
struct LooksAroundWhenGone : RuntimeModule {
    Journal& j;
    explicit LooksAroundWhenGone(Journal& journal) : j(journal) {}
    // Looks modules up during teardown, so Runtime::Current() and FindModule must still work while
    // modules are being removed.
    ~LooksAroundWhenGone() override {
        const Runtime& r = Runtime::Current();
        j.push_back(std::string("lamp ") + (r.FindModule<Lamp>() ? "found" : "gone") + ", shelf " +
                    (r.FindModule<Shelf>() ? "found" : "gone"));
    }
};
}  // namespace

TEST(Loop, ModulesAreFoundByTypeAlsoWhenAddedAfterAMissAndNotOnceGone) {
    Journal j;
    {
        QuietRuntime q;
        Runtime& r = q.runtime;
        // Asked before any lamp is added, so that a remembered miss would wrongly hide the lamps
        // added later.
        EXPECT_EQ(r.FindModule<Lamp>(), nullptr);
        Shelf& shelf = r.AddModule(std::make_unique<Shelf>());
        EXPECT_EQ(r.FindModule<Lamp>(), nullptr) << "a miss is looked for again among the modules added since";
        EXPECT_EQ(r.FindModule<Shelf>(), &shelf);
        // Placed after the shelf and before both lamps, so that removal in reverse order reaches
        // it between them.
        r.AddModule(std::make_unique<LooksAroundWhenGone>(j));
        BrightLamp& bright = r.AddModule(std::make_unique<BrightLamp>());
        r.AddModule(std::make_unique<Lamp>());
        // The plain Lamp is an exact match but was added later, so the BrightLamp still wins.
        EXPECT_EQ(r.FindModule<Lamp>(), &bright) << "the first added of the type, subclasses included";
        EXPECT_EQ(r.FindModule<BrightLamp>(), &bright);
        EXPECT_EQ(r.FindModule<Shelf>(), &shelf);
        {
            QuietRuntime other;  // another runtime keeps its own answers
            EXPECT_EQ(other.runtime.FindModule<Shelf>(), nullptr);
            EXPECT_EQ(other.runtime.FindModule<Lamp>(), nullptr);
        }
        // Asked again once the other runtime has come and gone, to show that its misses did not
        // replace this one's answer.
        EXPECT_EQ(r.FindModule<Lamp>(), &bright);
    }
    // Modules go last first: the lamps are gone before the looker, the shelf is still there.
    EXPECT_EQ(j, (Journal{"lamp gone, shelf found"}));
}
