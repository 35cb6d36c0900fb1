#pragma once
// Runtime: owns one run of the engine (scenes, time, scheduler, modules) and runs frames.
//
// One frame, in this order:
//   1. Input: modules deliver finger downs and ups.
//   2. Scene loads: asynchronous loads and unloads that are due complete; scene-loaded notifications.
//   3. Physics: as many fixed steps as the accumulated scaled time holds (bounded). Each step: pending
//      first-frame moments, every-physics-step behaviours, modules' pre-simulation work (physics-step
//      tweens), the simulation, then contact delivery.
//   4. Update: pending first-frame moments, every-frame behaviours, then timers, every-frame actions,
//      routines, then modules' late-frame work (per-frame tweens).
//   5. Render: modules render (nothing headless).
//   6. End of frame: requested destructions take effect (deactivated moments first), then pending
//      synchronous scene loads.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RuntimeContext.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace Engine {

class Behaviour;
class Component;
class Entity;

/// A piece of the engine that takes part in the frame (physics, input, tweens, rendering, audio).
class RuntimeModule {
public:
    virtual ~RuntimeModule() = default;
    virtual void DeliverInput() {}
    virtual void BeforeSimulate(float /*step*/) {}
    virtual void Simulate(float /*step*/) {}
    virtual void DeliverContacts() {}
    virtual void LateFrame() {}
    virtual void Render() {}
    virtual void EndOfFrame() {}
};

struct RuntimeOptions {
    std::uint64_t seed = 0;
    float fixedDeltaTime = 0.02f;
    int maxPhysicsStepsPerFrame = 8;
    /// The store Engine::Preferences reaches while the runtime is current (the player's progress);
    /// none: an in-memory one of the runtime's own.
    std::shared_ptr<PreferencesStore> preferences;
};

namespace detail {
std::size_t NextModuleTypeIndex();
/// A small number of its own for each module type a runtime is searched for.
template <class M>
std::size_t ModuleTypeIndex() {
    static const std::size_t index = NextModuleTypeIndex();
    return index;
}
}  // namespace detail

class Runtime {
public:
    using ErrorHandler = std::function<void(std::exception_ptr, const std::string& where)>;

    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// The runtime of the current run; throws EngineError when none exists.
    static Runtime& Current();
    static bool HasCurrent();

    SceneManager& Scenes() { return scenes_; }
    Scheduler& GetScheduler() { return scheduler_; }
    TimeState& GetTime() { return time_; }
    const RuntimeOptions& Options() const { return options_; }
    /// The state this run owns that statics such as Random and Preferences reach while it is current.
    RuntimeContext& Context() { return context_; }

    /// Adds a module; modules take part in the frame in the order they were added. Safe during a frame:
    /// a module added inside a phase joins from the next module call on.
    template <class M>
    M& AddModule(std::unique_ptr<M> module) {
        M& ref = *module;
        modules_.push_back(std::move(module));
        return ref;
    }
    template <class M>
    M* FindModule() const {
        // Asked for every frame by many callers, so the answer is kept per module type: modules are only
        // added while the runtime lives, so a found one stays and a search goes on where it stopped.
        ModuleSearch& search = SearchFor(detail::ModuleTypeIndex<M>());
        for (; !search.found && search.searched < modules_.size(); ++search.searched)
            if (auto* t = dynamic_cast<M*>(modules_[search.searched].get())) search.found = t;
        return static_cast<M*>(search.found);
    }

    /// Runs the before-load hooks, loads build index 0 in single mode, runs the after-load hooks.
    void Start();
    /// Runs one frame of `frameSeconds` unscaled seconds.
    void Step(float frameSeconds);
    void RunFrames(int count, float frameSeconds);
    /// Runs frames until `seconds` of unscaled time have passed.
    void RunFor(double seconds, float frameSeconds);
    bool InFrame() const { return inFrame_; }

    /// Destroys at the end of the frame (after `delaySeconds` of game time first, when positive).
    void Destroy(Object& object, double delaySeconds = 0);
    /// Destroys at once: for scene teardown and tools, never from inside a lifecycle moment.
    void DestroyImmediate(Object& object);
    /// Runs `action` with destructions and synchronous scene loads held back as inside a frame, then
    /// lets them take effect before returning (inside a frame they wait for its end as usual). For work
    /// outside a frame that may remove what it runs on, such as a button's press.
    void HoldChanges(const std::function<void()>& action);

    /// Receives failures thrown by behaviours and scheduled actions; the default writes them to stderr.
    void SetErrorHandler(ErrorHandler handler);
    void ReportError(std::exception_ptr error, const std::string& where);
    std::size_t ErrorCount() const { return errorCount_; }

    /// Registers a run-on-load hook with the current runtime; outside any runtime, with every runtime
    /// made after this call.
    static void RegisterLoadHook(LoadHookPhase phase, std::function<void()> hook);
    /// Forgets the current runtime's hooks (outside any runtime: those later runtimes would get).
    static void ClearLoadHooks();

    // Called by behaviours as they change state.
    void OnBehaviourActivated(Behaviour& b);
    void OnBehaviourDeactivated(Behaviour& b);

    /// Calls `fn`, handing any failure to the error handler; returns false when it failed.
    template <class F>
    bool Guard(const char* where, const Object* who, F&& fn) {
        try {
            fn();
            return true;
        } catch (...) {
            ReportError(std::current_exception(), Describe(where, who));
            return false;
        }
    }
    static std::string Describe(const char* where, const Object* who);

private:
    void RunPendingFirstFrames();
    void DispatchPhysicsStep();
    void DispatchFrame();
    void ProcessDestroyQueue();
    void ApplyHeldChanges();
    void Compact();

    // How far FindModule looked for one module type, and what it found.
    struct ModuleSearch {
        void* found = nullptr;
        std::size_t searched = 0;
    };
    ModuleSearch& SearchFor(std::size_t typeIndex) const;

    // Makes the runtime current from before its parts are made until after they are gone, so their
    // teardown still reaches its context.
    class CurrentScope {
    public:
        explicit CurrentScope(Runtime& runtime);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        Runtime* previous_;
    };

    RuntimeOptions options_;
    RuntimeContext context_;
    CurrentScope current_;
    TimeState time_;
    Scheduler scheduler_;
    SceneManager scenes_;
    std::vector<std::unique_ptr<RuntimeModule>> modules_;
    mutable std::vector<ModuleSearch> moduleSearches_;  // by ModuleTypeIndex
    std::vector<Behaviour*> active_;  // in activation order; holes are null until compacted
    std::size_t holes_ = 0;
    int dispatchDepth_ = 0;
    std::vector<Handle<Behaviour>> pendingFirstFrame_;
    std::vector<Handle<Behaviour>> firstFrameScratch_;
    std::vector<Handle<Object>> destroyQueue_;
    std::vector<Handle<Object>> destroyPass_;  // spare storage for the queue, reused pass after pass
    ErrorHandler errorHandler_;
    std::size_t errorCount_ = 0;
    bool inFrame_ = false;
    bool holding_ = false;  // inside HoldChanges, outside a frame
    bool started_ = false;
};

/// Destroys an entity or component at the end of the frame (after `delaySeconds`, when positive).
void Destroy(Object& object, double delaySeconds = 0);

}  // namespace Engine
