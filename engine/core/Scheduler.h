#pragma once
// Scheduler: actions for the next frame or after seconds of game time, every-frame actions and
// routines. All run on the main thread in the frame-update phase: timers, then every-frame actions,
// then routines. A failing action is handed to the runtime's unhandled-error handler; the others still run.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Engine {

class Behaviour;

class Scheduler {
public:
    using Action = std::function<void()>;
    using Id = std::uint64_t;

    /// Room for this many timers, every-frame actions and routines at once is made up front, so that
    /// scheduling in play does not allocate (actions whose captures fit std::function's small buffer,
    /// a pointer and a little more, make nothing either).
    static constexpr std::size_t kReserved = 64;
    Scheduler();

    /// Runs `action` in the first frame after this one whose game time has reached now + seconds.
    /// Zero or negative seconds: the next frame. Never inside the current frame.
    Id After(double seconds, Action action);
    Id NextFrame(Action action) { return After(0, std::move(action)); }
    /// Like After, but dropped if `owner` is destroyed before it is due.
    Id AfterFor(const Object& owner, double seconds, Action action);
    /// Runs `action` once per frame from the next frame until cancelled.
    Id EveryFrame(Action action);
    /// Cancels a pending timer or every-frame action; unknown or finished ids are ignored.
    void Cancel(Id id);
    /// Starts a routine: it runs at once up to its first suspension, then once per frame. It stops
    /// when `owner` (if any) is destroyed or deactivated.
    Id StartRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(Id id);

    std::size_t PendingTimerCount() const;

    // Called by the runtime once per frame.
    void RunTimers();
    void RunEveryFrame();
    void RunRoutines();
    void Clear();

private:
    struct Timer {
        Id id;
        double due;
        std::uint64_t createdFrame;
        Handle<Object> owner;
        bool owned;
        Action action;
    };
    struct Repeating {
        Id id;
        std::uint64_t createdFrame;
        Action action;
    };
    struct RoutineEntry {
        Id id;
        Handle<Behaviour> owner;
        bool owned;
        bool stopped;
        Routine routine;
    };

    Id nextId_ = 1;
    std::vector<Timer> timers_;
    std::vector<Timer> dueScratch_;
    std::vector<Repeating> repeating_;
    std::vector<RoutineEntry> routines_;
    std::vector<Id> cancelled_;
};

}  // namespace Engine
