// One frame of a code-built scene run headless: a floor, a pile of dynamic bodies (each drawn as one of
// the game's generated food models), trigger zones, a
// kinematic blade sweeping through them, behaviours acting every frame and every physics step, and a
// HUD laid out every frame.
// Reports CPU time per frame, heap allocations per frame after the scene has settled into steady
// play, and the simulation rate beside bare Bullet stepping the same bodies: with every body kept
// awake as the engine keeps them (the peer of the step figure), and with Bullet's default sleeping.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCount.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputModule.h"
#include "engine/mesh/FoodMeshes.h"
#include "engine/mesh/Material.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/render/Ui.h"
#include "engine/tween/TweenModule.h"

namespace {

using namespace Engine;

constexpr int kPileSide = 6;  // 6 x 6 bodies
constexpr int kZones = 8;
constexpr int kSpinners = 30;
constexpr float kFixedStep = 0.02f;
constexpr int kWarmUpFrames = 180;

Vector3 PilePosition(int i) {
    return {-2.5f + static_cast<float>(i % kPileSide), 0.6f + 1.1f * static_cast<float>(i / (kPileSide * kPileSide)),
            -2.5f + static_cast<float>((i / kPileSide) % kPileSide)};
}
Vector3 ZonePosition(int i) { return {-3.5f + static_cast<float>(i), 0.5f, 0}; }
// The blade sweeps across the pile and back, low enough to push bodies and pass through every zone.
Vector3 BladePosition(double t) { return {static_cast<float>(4.0 * std::sin(t * 1.5)), 0.6f, 0}; }

// Moves its kinematic entity along the blade path every physics step.
class Sweeper : public Behaviour {
public:
    void OnPhysicsStep() override { GetEntity().GetTransform().SetPosition(BladePosition(Time::GameTime())); }
};

// Counts the overlaps of its trigger.
class ZoneCounter : public Behaviour {
public:
    void OnTriggerBegin(Collider&) override { ++begins; }
    void OnTriggerStay(Collider&) override { ++stays; }
    void OnTriggerEnd(Collider&) override { ++ends; }
    long begins = 0, stays = 0, ends = 0;
};

// Turns its entity a little every frame and keeps a running value every physics step.
class Spinner : public Behaviour {
public:
    void OnFrame() override {
        angle_ += 90.0f * Time::DeltaTime();
        GetEntity().GetTransform().SetEulerAngles({0, angle_, 0});
    }
    void OnPhysicsStep() override { phase_ += Time::FixedDeltaTime(); }

private:
    float angle_ = 0;
    float phase_ = 0;
};

// A HUD's per-frame work: moves a progress bar's fill and lays out its rectangles on screen.
class HudBar : public Behaviour {
public:
    void OnFrame() override {
        fill_ = std::fmod(fill_ + Time::DeltaTime() * 0.25f, 1.0f);
        Image* bar = GetEntity().GetComponent<Image>();
        if (!bar) return;
        bar->SetFillAmount(fill_);
        const Rect rect = GetEntity().GetComponent<RectTransform>()->ScreenRect();
        width += bar->FilledRect(rect).width;
    }
    double width = 0;

private:
    float fill_ = 0;
};

// Builds the scene into a fresh runtime with the modules a headless game run has.
class SceneRun {
public:
    SceneRun() : runtime({.fixedDeltaTime = kFixedStep}) {
        Input::InputModule::Install(runtime);
        Tweening::TweenModule::Install(runtime);
        runtime.AddModule(std::make_unique<NullRenderer>());
        Scene& scene = runtime.Scenes().CreateScene("Bench");
        Entity& floor = scene.CreateEntity("Floor");
        floor.AddComponent<BoxCollider>(BoxColliderDef{.size = {30, 1, 30}, .center = {0, -0.5f, 0}});
        // A pen keeps the pile where the blade sweeps, so contacts go on however long the run.
        for (int i = 0; i < 4; ++i) {
            Entity& wall = scene.CreateEntity("Wall" + std::to_string(i));
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            wall.GetTransform().SetPosition(i < 2 ? Vector3{6 * side, 1, 0} : Vector3{0, 1, 6 * side});
            wall.AddComponent<BoxCollider>(BoxColliderDef{.size = i < 2 ? Vector3{0.5f, 2, 12} : Vector3{12, 2, 0.5f}});
        }
        // The food models, made once and shared as the game's renderers share a food's mesh.
        const std::vector<std::shared_ptr<Mesh>> foods = {
            std::make_shared<Mesh>(MakeTomato()), std::make_shared<Mesh>(MakeCucumber()), std::make_shared<Mesh>(MakeCarrot()),
            std::make_shared<Mesh>(MakeCheese()), std::make_shared<Mesh>(MakeBread()), std::make_shared<Mesh>(MakeSausage()),
            std::make_shared<Mesh>(MakeBar()), std::make_shared<Mesh>(MakeBaguetteHalf())};
        const auto skin = std::make_shared<Material>("Skin");
        for (int i = 0; i < kPileSide * kPileSide; ++i) {
            Entity& e = scene.CreateEntity("Body" + std::to_string(i));
            e.GetTransform().SetPosition(PilePosition(i));
            e.AddComponent<MeshFilter>(foods[static_cast<std::size_t>(i) % foods.size()]);
            e.AddComponent<MeshRenderer>().materials = {skin};
            if (i % 2 == 0) e.AddComponent<SphereCollider>(SphereColliderDef{.radius = 0.4f});
            else e.AddComponent<BoxCollider>(BoxColliderDef{.size = {0.8f, 0.8f, 0.8f}});
            e.AddComponent<Rigidbody>();
        }
        for (int i = 0; i < kZones; ++i) {
            Entity& z = scene.CreateEntity("Zone" + std::to_string(i));
            z.GetTransform().SetPosition(ZonePosition(i));
            z.AddComponent<BoxCollider>(BoxColliderDef{.size = {0.5f, 1, 6}, .isTrigger = true});
            zones.push_back(&z.AddComponent<ZoneCounter>());
        }
        Entity& blade = scene.CreateEntity("Blade");
        blade.GetTransform().SetPosition(BladePosition(0));
        blade.AddComponent<BoxCollider>(BoxColliderDef{.size = {0.2f, 1, 6}});
        blade.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
        blade.AddComponent<Sweeper>();
        for (int i = 0; i < kSpinners; ++i) scene.CreateEntity("Spinner" + std::to_string(i)).AddComponent<Spinner>();
        Entity& canvas = scene.CreateEntity("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        for (int i = 0; i < 4; ++i) {
            Entity& panel = scene.CreateEntity("Panel" + std::to_string(i), &canvas);
            auto& rect = panel.AddComponent<RectTransform>();
            rect.SetAnchorMin({0.1f, 0.9f - 0.1f * static_cast<float>(i)});
            rect.SetAnchorMax({0.9f, 0.95f - 0.1f * static_cast<float>(i)});
            Entity& bar = scene.CreateEntity("Bar" + std::to_string(i), &panel);
            bar.AddComponent<RectTransform>().offsetMin = {4, 4};
            bar.AddComponent<Image>().fillMethod = FillMethod::Horizontal;
            bars.push_back(&bar.AddComponent<HudBar>());
        }
    }

    /// Touching pairs Bullet holds now, to show the scene still has contacts to report.
    int Manifolds() {
        btDispatcher& d = *PhysicsWorld::Of(runtime).Bullet().getDispatcher();
        int n = 0;
        for (int i = 0; i < d.getNumManifolds(); ++i) n += d.getManifoldByIndexInternal(i)->getNumContacts() > 0;
        return n;
    }

    long TriggerBegins() const {
        long n = 0;
        for (const ZoneCounter* z : zones) n += z->begins;
        return n;
    }

    Runtime runtime;
    std::vector<ZoneCounter*> zones;
    std::vector<HudBar*> bars;
};

// CPU per frame at 60 frames a second; the 20 ms physics step lands on most frames, not all.
void BM_Frame(benchmark::State& state) {
    SceneRun run;
    run.runtime.RunFrames(kWarmUpFrames, 1.0f / 60.0f);
    const long beginsBefore = run.TriggerBegins();
    // With SLICEFALL_BENCH_ALLOC_TRACE=N set, every Nth allocation of the measured frames (37 when N is
    // not a number, so the sample spreads over the whole frame rather than its first phase), up to 40,
    // is traced.
    if (const long long every = Slicefall::Bench::TraceEveryFromEnvironment(37); every > 0)
        Slicefall::Bench::StartTrace(every, 40);
    const long long before = Slicefall::Bench::Allocations();
    for (auto _ : state) run.runtime.Step(1.0f / 60.0f);
    Slicefall::Bench::StopTrace();
    const long long allocations = Slicefall::Bench::Allocations() - before;
    Slicefall::Bench::PrintTrace();
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    // Proof the scene was alive while measured: the blade kept entering zones.
    state.counters["trigger_begins"] = static_cast<double>(run.TriggerBegins() - beginsBefore);
    state.counters["errors"] = static_cast<double>(run.runtime.ErrorCount());
    state.counters["manifolds"] = run.Manifolds();
    state.counters["hud_laid_out"] = run.bars.front()->width > 0;
}
BENCHMARK(BM_Frame)->Name("frame/code-built-scene")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One physics step per frame, so the time per iteration is the cost of one simulated step.
void BM_EngineStep(benchmark::State& state) {
    SceneRun run;
    run.runtime.RunFrames(kWarmUpFrames, kFixedStep);
    for (auto _ : state) run.runtime.Step(kFixedStep);
    state.counters["manifolds"] = run.Manifolds();
    state.counters["sim_seconds_per_second"] =
        benchmark::Counter(kFixedStep * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineStep)->Name("step/engine")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Bare Bullet: the same floor, bodies, trigger objects and kinematic blade, stepped directly, with the
// shapes a plain Bullet program gives them (a sphere or a box each, as the engine now does for a body
// of one collider). The blade meets the trigger zones as the engine's does, through filter groups.
// `canSleep` lets resting bodies deactivate, Bullet's default; the engine keeps every body awake, so
// the like-for-like peer does not.
class BareWorld {
public:
    explicit BareWorld(bool canSleep)
        : canSleep_(canSleep), dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration) {
        world.setGravity({0, -9.81f, 0});
        AddStatic(std::make_unique<btBoxShape>(btVector3(15, 0.5f, 15)), {0, -0.5f, 0}, false);
        for (int i = 0; i < 4; ++i) {
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            AddStatic(std::make_unique<btBoxShape>(i < 2 ? btVector3(0.25f, 1, 6) : btVector3(6, 1, 0.25f)),
                      i < 2 ? btVector3(6 * side, 1, 0) : btVector3(0, 1, 6 * side), false);
        }
        for (int i = 0; i < kPileSide * kPileSide; ++i) {
            std::unique_ptr<btCollisionShape> shape;
            if (i % 2 == 0) shape = std::make_unique<btSphereShape>(0.4f);
            else shape = std::make_unique<btBoxShape>(btVector3(0.4f, 0.4f, 0.4f));
            btVector3 inertia(0, 0, 0);
            shape->calculateLocalInertia(1, inertia);
            const Vector3 p = PilePosition(i);
            btRigidBody* body = AddBody(std::move(shape), 1, inertia, {p.x, p.y, p.z});
            // The engine's default angular drag, 0.05 per second, as Bullet's damping per second.
            body->setDamping(0, 1 - std::pow(1 / (1 + RigidbodyDef{}.angularDrag * kFixedStep), 1 / kFixedStep));
        }
        for (int i = 0; i < kZones; ++i) {
            const Vector3 p = ZonePosition(i);
            AddStatic(std::make_unique<btBoxShape>(btVector3(0.25f, 0.5f, 3)), {p.x, p.y, p.z}, true);
        }
        const Vector3 b = BladePosition(0);
        blade = AddBody(std::make_unique<btBoxShape>(btVector3(0.1f, 0.5f, 3)), 0, {0, 0, 0}, {b.x, b.y, b.z},
                        btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::SensorTrigger);
        blade->setCollisionFlags(blade->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        blade->setActivationState(DISABLE_DEACTIVATION);
    }
    ~BareWorld() {
        for (auto& body : bodies) world.removeRigidBody(body.get());
        for (auto& object : statics) world.removeCollisionObject(object.get());
    }

    void Step() {
        time += kFixedStep;
        const Vector3 p = BladePosition(time);
        btTransform t;
        t.setIdentity();
        t.setOrigin({p.x, p.y, p.z});
        blade->getMotionState()->setWorldTransform(t);
        world.stepSimulation(kFixedStep, 0, kFixedStep);
        // Walk the manifolds as a contact report would.
        benchmark::DoNotOptimize(Manifolds());
    }

    int Manifolds() {
        int n = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            n += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
        return n;
    }
    int Sleeping() const {
        int n = 0;
        for (const auto& body : bodies) n += body->getActivationState() == ISLAND_SLEEPING;
        return n;
    }

private:
    btRigidBody* AddBody(std::unique_ptr<btCollisionShape> shape, float mass, const btVector3& inertia, const btVector3& at,
                         int group = btBroadphaseProxy::DefaultFilter, int mask = btBroadphaseProxy::AllFilter) {
        motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
        bodies.push_back(std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(mass, motions.back().get(), shape.get(), inertia)));
        if (!canSleep_) bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        shapes.push_back(std::move(shape));
        world.addRigidBody(bodies.back().get(), group, mask);
        return bodies.back().get();
    }
    // Triggers meet moving bodies (dynamic ones and the kinematic blade), never the other statics.
    void AddStatic(std::unique_ptr<btCollisionShape> shape, const btVector3& at, bool trigger) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        if (trigger) {
            object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            world.addCollisionObject(object.get(), btBroadphaseProxy::SensorTrigger,
                                     btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::KinematicFilter);
        } else {
            world.addCollisionObject(object.get());
        }
        shapes.push_back(std::move(shape));
        statics.push_back(std::move(object));
    }

    bool canSleep_;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    btRigidBody* blade = nullptr;
    double time = 0;
};

void BareBulletSteps(benchmark::State& state, bool canSleep) {
    BareWorld world(canSleep);
    for (int i = 0; i < kWarmUpFrames; ++i) world.Step();
    for (auto _ : state) world.Step();
    state.counters["manifolds"] = world.Manifolds();
    state.counters["sleeping"] = world.Sleeping();
    state.counters["sim_seconds_per_second"] =
        benchmark::Counter(kFixedStep * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The peer of step/engine: every body awake, as the engine keeps them.
void BM_BareBulletStep(benchmark::State& state) { BareBulletSteps(state, false); }
BENCHMARK(BM_BareBulletStep)->Name("peer/bullet-step")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Bullet's default, resting bodies put to sleep: what the engine's never-sleeping bodies cost beside it.
void BM_BareBulletStepSleeping(benchmark::State& state) { BareBulletSteps(state, true); }
BENCHMARK(BM_BareBulletStepSleeping)->Name("peer/bullet-step-sleeping")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
