/*
 * Drives a run: Start loads the first scene between two phases of hooks, and Step advances one
 * frame in a fixed order, from input through physics, updates and rendering to queued destruction
 * and scene loads. An activated behaviour joins the active list and, until it has started, a
 * first-frame queue; the dispatch loops call only started ones. During a frame or a held action
 * Destroy only queues a handle, so the loops never lose an object under their feet through it. The
 * static calls reach whichever runtime g_current points at.
 */
#include "engine/core/Runtime.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace Engine {
namespace {
Runtime* g_current = nullptr;

// Marks a behaviour that holds no place in the active list.
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

// Keeps the frame flags right even when a scene builder throws out of a frame.
struct FrameScope {
    Runtime& rt;
    bool& inFrame;
    SceneManager& scenes;
    FrameScope(Runtime& r, bool& f, SceneManager& s) : rt(r), inFrame(f), scenes(s) {
        inFrame = true;
        scenes.SetInFrame(true);
    }
    ~FrameScope() {
        inFrame = false;
        scenes.SetInFrame(false);
        rt.GetTime().inPhysicsStep = false;
    }
};
}  // namespace

// Scopes nest: each remembers the runtime it displaced and puts it back, so they must end in the
// reverse order of their making.
Runtime::CurrentScope::CurrentScope(Runtime& runtime) : previous_(g_current) { g_current = &runtime; }

Runtime::CurrentScope::~CurrentScope() { g_current = previous_; }

Runtime::Runtime(RuntimeOptions options)
    : options_(options), context_(options.seed, std::move(options.preferences)), current_(*this) {
    options_.preferences = nullptr;  // the context holds the store, and UseStore may replace it
    // Hooks registered while no runtime was current sit in the process context; copying them gives
    // each new runtime its own list to extend or clear.
    context_.loadHooks = ProcessContext().loadHooks;
    // The floor keeps a zero or negative option from giving the physics loop a step that never
    // uses up its time.
    time_.fixedDeltaTime = std::max(options_.fixedDeltaTime, 0.0001f);
    Log::SetEnabled(true);  // a new run starts with the log on
    // Room for the destructions of a busy frame, so the first ones in play do not grow the lists.
    destroyQueue_.reserve(16);
    destroyPass_.reserve(16);
    moduleSearches_.reserve(32);  // more than there are module types, so no search in play grows it
}

// Scenes unload while the modules and the scheduler still exist, since teardown code may use them;
// the modules then go from last to first.
Runtime::~Runtime() {
    scenes_.UnloadAll();
    scheduler_.Clear();
    // A module going may look for the others: it must find only those still here.
    while (!modules_.empty()) {
        moduleSearches_.clear();
        modules_.pop_back();
    }
}

std::size_t detail::NextModuleTypeIndex() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

// The list may grow here, so a returned reference holds only until a search for a higher index.
Runtime::ModuleSearch& Runtime::SearchFor(std::size_t typeIndex) const {
    if (typeIndex >= moduleSearches_.size()) moduleSearches_.resize(typeIndex + 1);
    return moduleSearches_[typeIndex];
}

Runtime& Runtime::Current() {
    if (!g_current) throw EngineError("no engine runtime exists: create an Engine::Runtime first");
    return *g_current;
}

bool Runtime::HasCurrent() { return g_current != nullptr; }

// Without a runtime, callers such as Random work on the process-wide context instead of failing.
RuntimeContext& CurrentContext() { return g_current ? g_current->Context() : ProcessContext(); }

void Runtime::RegisterLoadHook(LoadHookPhase phase, std::function<void()> hook) {
    CurrentContext().loadHooks.push_back({phase, std::move(hook)});
}

void Runtime::ClearLoadHooks() { CurrentContext().loadHooks.clear(); }

void Runtime::Start() {
    if (started_) throw EngineError("the runtime has already started");
    // Set before the hooks run, so a hook that calls Start is refused, and a Start that failed
    // midway cannot be repeated.
    started_ = true;
    // A copy: a hook may register another.
    const std::vector<LoadHook> hooks = context_.loadHooks;
    for (const LoadHook& hook : hooks)
        if (hook.phase == LoadHookPhase::BeforeFirstSceneLoad) hook.run();
    if (scenes_.SceneCountInBuild() > 0) scenes_.LoadSceneNow(scenes_.SceneNameAt(0), LoadSceneMode::Single);
    for (const LoadHook& hook : hooks)
        if (hook.phase == LoadHookPhase::AfterFirstSceneLoad) hook.run();
}

void Runtime::Step(float frameSeconds) {
    FrameScope scope(*this, inFrame_, scenes_);
    TimeState& t = time_;
    t.frameCount++;
    t.unscaledDeltaTime = frameSeconds;
    t.deltaTime = frameSeconds * t.timeScale;
    t.gameTime += t.deltaTime;
    t.unscaledTime += frameSeconds;
    // Kept aside because each physics step overwrites deltaTime with the fixed step and must put
    // the frame's value back.
    const float frameDelta = t.deltaTime;

    // 1. Input.
    for (std::size_t i = 0; i < modules_.size(); ++i) Guard("input", nullptr, [&] { modules_[i]->DeliverInput(); });

    // 2. Asynchronous scene loads and unloads that are due.
    scenes_.CompletePendingAsync();

    // 3. Fixed physics steps.
    t.physicsAccumulator += frameDelta;
    // With a fixed step of 0.02 and a frame of 0.05, two steps run and about 0.01 carries over to
    // the next frame. The 1e-9 in the test stops rounding from putting off a step that is due.
    int steps = 0;
    while (t.physicsAccumulator + 1e-9 >= t.fixedDeltaTime && steps < options_.maxPhysicsStepsPerFrame) {
        const float step = t.fixedDeltaTime;  // re-read: a behaviour may change it
        t.physicsAccumulator -= step;
        ++steps;
        t.inPhysicsStep = true;
        t.deltaTime = step;
        // Behaviours activated since the last step get their first frame now; the dispatch below
        // would otherwise pass over them.
        RunPendingFirstFrames();
        DispatchPhysicsStep();
        // Three separate loops, so that every module has prepared before one simulates, and
        // contacts go out only when all have simulated.
        for (std::size_t i = 0; i < modules_.size(); ++i) Guard("physics step", nullptr, [&] { modules_[i]->BeforeSimulate(step); });
        for (std::size_t i = 0; i < modules_.size(); ++i) Guard("physics simulation", nullptr, [&] { modules_[i]->Simulate(step); });
        for (std::size_t i = 0; i < modules_.size(); ++i) Guard("contacts", nullptr, [&] { modules_[i]->DeliverContacts(); });
        t.inPhysicsStep = false;
        t.deltaTime = frameDelta;
    }
    // A frame far longer than the bounded steps drops the backlog instead of spiralling.
    if (steps == options_.maxPhysicsStepsPerFrame && t.physicsAccumulator >= t.fixedDeltaTime)
        t.physicsAccumulator = std::fmod(t.physicsAccumulator, static_cast<double>(t.fixedDeltaTime));

    // 4. Frame updates, then timers, every-frame actions, routines, late-frame module work.
    RunPendingFirstFrames();
    DispatchFrame();
    scheduler_.RunTimers();
    scheduler_.RunEveryFrame();
    scheduler_.RunRoutines();
    for (std::size_t i = 0; i < modules_.size(); ++i) Guard("late frame", nullptr, [&] { modules_[i]->LateFrame(); });

    // 5. Render.
    for (std::size_t i = 0; i < modules_.size(); ++i) Guard("render", nullptr, [&] { modules_[i]->Render(); });

    // 6. End of frame.
    ProcessDestroyQueue();
    // The destroy queue runs on both sides of the loads: objects due to go leave before a new
    // scene comes, and those the load itself queues need not wait another frame.
    scenes_.ProcessPendingLoads();
    ProcessDestroyQueue();
    // Runs after teardown and loading, so preferences written there are in this frame's flush. The
    // frame is still open, so a Destroy called from here stays queued for a later pass.
    for (std::size_t i = 0; i < modules_.size(); ++i) Guard("end of frame", nullptr, [&] { modules_[i]->EndOfFrame(); });
}

void Runtime::RunFrames(int count, float frameSeconds) {
    for (int i = 0; i < count; ++i) Step(frameSeconds);
}

void Runtime::RunFor(double seconds, float frameSeconds) {
    // Measured in unscaled time, so timeScale has no effect on the number of frames. frameSeconds
    // must be above zero for the loop to reach its end; the 1e-9 avoids an extra frame from
    // rounding.
    const double end = time_.unscaledTime + seconds - 1e-9;
    while (time_.unscaledTime < end) Step(frameSeconds);
}

void Runtime::OnBehaviourActivated(Behaviour& b) {
    if (b.activeIndex_ == kNoSlot) {
        b.activeIndex_ = active_.size();
        active_.push_back(&b);
    }
    // A behaviour switched off and on before it starts may be queued twice; the started_ test in
    // RunPendingFirstFrames makes the second entry harmless.
    if (!b.started_) pendingFirstFrame_.emplace_back(&b);
}

void Runtime::OnBehaviourDeactivated(Behaviour& b) {
    if (b.activeIndex_ == kNoSlot) return;
    // Leaves a hole instead of erasing, so the other stored indexes and a running dispatch loop
    // stay right until Compact.
    active_[b.activeIndex_] = nullptr;
    b.activeIndex_ = kNoSlot;
    ++holes_;
}

void Runtime::Compact() {
    // Moving entries during a dispatch would make its loop skip behaviours, so the holes wait for
    // the next outermost one. For example A, null, B becomes A, B, and B's index goes from 2 to 1.
    if (holes_ == 0 || dispatchDepth_ > 0) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < active_.size(); ++r) {
        if (!active_[r]) continue;
        active_[r]->activeIndex_ = w;
        active_[w++] = active_[r];
    }
    active_.resize(w);
    holes_ = 0;
}

void Runtime::RunPendingFirstFrames() {
    // Moments may activate more behaviours; they wait for the next pass.
    while (!pendingFirstFrame_.empty()) {
        // The swap lets OnFirstFrame queue more behaviours without growing the list being walked.
        firstFrameScratch_.swap(pendingFirstFrame_);
        for (const Handle<Behaviour>& h : firstFrameScratch_) {
            Behaviour* b = h.Get();
            // One that is inactive now is dropped, not lost: activating it queues it again, as it
            // has not started.
            if (!b || b->started_ || !b->IsActiveAndEnabled()) continue;
            b->started_ = true;
            Guard("first frame", b, [b] { b->OnFirstFrame(); });
        }
        firstFrameScratch_.clear();
    }
}

void Runtime::DispatchPhysicsStep() {
    Compact();
    ++dispatchDepth_;
    // The size is read again each turn, so a started behaviour reactivated during the pass is
    // still reached at the end of the list.
    for (std::size_t i = 0; i < active_.size(); ++i) {
        Behaviour* b = active_[i];
        if (!b || !b->started_) continue;
        Guard("physics step", b, [b] { b->OnPhysicsStep(); });
    }
    --dispatchDepth_;
}

void Runtime::DispatchFrame() {
    Compact();
    ++dispatchDepth_;
    for (std::size_t i = 0; i < active_.size(); ++i) {
        Behaviour* b = active_[i];
        if (!b || !b->started_) continue;
        Guard("frame", b, [b] { b->OnFrame(); });
    }
    --dispatchDepth_;
}

void Runtime::Destroy(Object& object, double delaySeconds) {
    if (delaySeconds > 0) {
        // A handle, not a pointer: the object may be gone when the timer fires, and then nothing
        // happens. A timer that fires within a frame only queues the object for that frame's end.
        Handle<Object> h(object);
        scheduler_.After(delaySeconds, [h] {
            if (Object* o = h.Get()) Runtime::Current().Destroy(*o);
        });
        return;
    }
    if (!inFrame_ && !holding_) {
        DestroyImmediate(object);
        return;
    }
    destroyQueue_.emplace_back(&object);
}

void Runtime::HoldChanges(const std::function<void()>& action) {
    // Inside a frame or an outer hold the changes are already being kept back, and the outer one
    // applies them.
    if (inFrame_ || holding_) {
        action();
        return;
    }
    holding_ = true;
    scenes_.SetInFrame(true);
    try {
        action();
    } catch (...) {
        // Changes made before the failure are still applied, so the hold never stays on.
        ApplyHeldChanges();
        throw;
    }
    ApplyHeldChanges();
}

void Runtime::ApplyHeldChanges() {
    // Cleared first, so a Destroy called by the teardowns below acts at once.
    holding_ = false;
    scenes_.SetInFrame(false);
    // In the order of a frame's end.
    ProcessDestroyQueue();
    scenes_.ProcessPendingLoads();
    ProcessDestroyQueue();
}

void Runtime::DestroyImmediate(Object& object) {
    if (auto* e = dynamic_cast<Entity*>(&object)) {
        if (e->tornDown_) return;
        Entity* parent = e->ParentEntity();
        Scene* scene = e->GetScene();
        if (!parent && !scene)
            throw EngineError("cannot destroy template '" + e->Name() + "': its owner frees it");
        // Teardown runs while the entity is still attached to its parent or scene; only then is
        // ownership taken from them.
        e->RunTeardown();
        std::unique_ptr<Entity> owned = parent ? parent->DetachChild(*e) : scene->DetachRoot(*e);
        if (parent) owned.reset();
        else Entity::FreeOrRecycle(std::move(owned));
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        Entity& owner = c->GetEntity();
        // The components of a torn-down entity go with it, so they are not taken out singly.
        if (owner.tornDown_ || c->destroyed_) return;
        // Deactivation comes before destruction, and each runs only if its counterpart did.
        if (c->active_) c->RunDeactivated();
        if (c->created_) c->RunDestroyed();
        std::unique_ptr<Component> owned = owner.DetachComponent(*c);
        owned.reset();
    } else if (auto* s = dynamic_cast<Scene*>(&object)) {
        (void)s;
        throw EngineError("scenes are unloaded through the scene manager, not destroyed");
    } else {
        throw EngineError("cannot destroy '" + object.Name() + "' (" + object.TypeName() +
                          "): only entities and components are destroyed");
    }
}

void Runtime::ProcessDestroyQueue() {
    // Destroyed moments may ask for more destruction; those take effect in the same pass.
    // Two lists take turns, each keeping its storage, so a destruction allocates nothing.
    for (int pass = 0; pass < 64 && !destroyQueue_.empty(); ++pass) {
        std::vector<Handle<Object>> queue = std::move(destroyPass_);
        // Leaves destroyQueue_ empty, so requests made during the loop collect there for the next
        // round. After 64 rounds the rest waits for the next call.
        queue.swap(destroyQueue_);
        for (const Handle<Object>& h : queue)
            if (Object* o = h.Get()) Guard("destroy", o, [&] { DestroyImmediate(*o); });
        queue.clear();
        destroyPass_ = std::move(queue);
    }
}

void Runtime::SetErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

std::string Runtime::Describe(const char* where, const Object* who) {
    std::string s = where;
    if (!who) return s;
    std::string name = who->Name();
    // A nameless component borrows its entity's name: a Mover on an entity called Box, failing in
    // "frame", reads "frame of Mover 'Box'".
    if (auto* c = dynamic_cast<const Component*>(who); c && name.empty()) name = c->GetEntity().Name();
    s += " of " + who->TypeName() + (name.empty() ? "" : " '" + name + "'");
    return s;
}

void Runtime::ReportError(std::exception_ptr error, const std::string& where) {
    // Counted even when a handler takes the error; the handler replaces the stderr output.
    ++errorCount_;
    if (errorHandler_) {
        errorHandler_(error, where);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[error] %s: %s\n", where.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "[error] %s: unknown failure\n", where.c_str());
    }
}

void Destroy(Object& object, double delaySeconds) { Runtime::Current().Destroy(object, delaySeconds); }

}  // namespace Engine
