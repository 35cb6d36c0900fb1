/*
 * Queues callables in vectors and runs them from three per-frame passes. Timers and every-frame
 * actions carry the frame they were made in and wait for a later one, while StartRoutine resumes
 * its routine at once. Each pass moves a callable out of its slot before calling it, because the
 * callee may schedule or cancel and so change the vectors. Dead entries are emptied or flagged
 * during a walk and erased after it. All kinds draw their ids from one counter.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace Engine {
namespace {
// Game time accumulates float frame times; a hair of tolerance keeps "after 0.5 s" from slipping a frame.
constexpr double kTimeTolerance = 1e-7;

// With a current runtime the call goes through its Guard; without one it runs bare, and an
// exception reaches the caller.
template <class F>
void Run(const char* where, F&& fn) {
    if (Runtime::HasCurrent())
        Runtime::Current().Guard(where, nullptr, fn);
    else
        fn();
}
}  // namespace

Scheduler::Scheduler() {
    timers_.reserve(kReserved);
    dueScratch_.reserve(kReserved);
    repeating_.reserve(kReserved);
    routines_.reserve(kReserved);
    cancelled_.reserve(kReserved);
    Routine::PrepareFrames();
}

Scheduler::Id Scheduler::After(double seconds, Action action) {
    const Id id = nextId_++;
    // The max turns negative seconds into "due now"; the stored frame count then holds the timer
    // back until the next frame.
    timers_.push_back({id, Time::GameTime() + std::max(0.0, seconds), Time::FrameCount(), {}, false, std::move(action)});
    return id;
}

Scheduler::Id Scheduler::AfterFor(const Object& owner, double seconds, Action action) {
    const Id id = nextId_++;
    // The `true` marks the timer as owned, so that RunTimers can tell a destroyed owner from a
    // timer that never had one.
    timers_.push_back({id, Time::GameTime() + std::max(0.0, seconds), Time::FrameCount(),
                       Handle<Object>(const_cast<Object*>(&owner)), true, std::move(action)});
    return id;
}

Scheduler::Id Scheduler::EveryFrame(Action action) {
    const Id id = nextId_++;
    repeating_.push_back({id, Time::FrameCount(), std::move(action)});
    return id;
}

void Scheduler::Cancel(Id id) {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
    // These are emptied rather than erased because RunTimers may be walking them by index. A due
    // timer cancelled by an earlier one of the same batch is then skipped.
    for (Timer& t : dueScratch_)
        if (t.id == id) t.action = nullptr;
    for (Repeating& r : repeating_)
        if (r.id == id) r.action = nullptr;
    cancelled_.push_back(id);  // read by RunEveryFrame for the action that is running
}

Scheduler::Id Scheduler::StartRoutine(Behaviour* owner, Routine routine) {
    const Id id = nextId_++;
    // Runs at once up to its first suspension.
    Run("routine", [&] { routine.Resume(Time::GameTime()); });
    // A routine that finished in its first run is not stored, so its id matches nothing later.
    if (!routine.Done()) routines_.push_back({id, Handle<Behaviour>(owner), owner != nullptr, false, std::move(routine)});
    return id;
}

// Only sets a flag, so a routine may stop itself or another during the walk; RunRoutines drops it
// on reaching the entry.
void Scheduler::StopRoutine(Id id) {
    for (RoutineEntry& r : routines_)
        if (r.id == id) r.stopped = true;
}

std::size_t Scheduler::PendingTimerCount() const { return timers_.size(); }

void Scheduler::RunTimers() {
    if (timers_.empty()) return;
    const std::uint64_t frame = Time::FrameCount();
    const double now = Time::GameTime();
    dueScratch_.clear();
    // A timer due at 0.5 fires when game time reads 0.49999995, as the tolerance lifts that to
    // 0.50000005.
    auto isDue = [&](const Timer& t) { return t.createdFrame < frame && t.due <= now + kTimeTolerance; };
    for (Timer& t : timers_)
        if (isDue(t)) {
            dueScratch_.push_back(std::move(t));
            // A moved-from std::function has an unspecified value, so the slot is emptied
            // explicitly for the erase below.
            t.action = nullptr;
        }
    if (dueScratch_.empty()) return;
    std::erase_if(timers_, [](const Timer& t) { return !t.action; });
    // Earliest first; equal times in the order they were made.
    std::sort(dueScratch_.begin(), dueScratch_.end(),
              [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.id < b.id; });
    // The size is read again each round because an action may call Clear, which empties this list.
    for (std::size_t i = 0; i < dueScratch_.size(); ++i) {
        if (!dueScratch_[i].action) continue;
        // Checked at the timer's turn, not when it was collected: an earlier action of this batch
        // may have destroyed the owner.
        if (dueScratch_[i].owned && !dueScratch_[i].owner.Alive()) continue;
        Action action = std::move(dueScratch_[i].action);
        dueScratch_[i].action = nullptr;
        Run("timer", action);
    }
    dueScratch_.clear();
}

void Scheduler::RunEveryFrame() {
    cancelled_.clear();
    if (repeating_.empty()) return;
    const std::uint64_t frame = Time::FrameCount();
    const std::size_t count = repeating_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!repeating_[i].action || repeating_[i].createdFrame >= frame) continue;
        // Moved out while it runs: it may cancel itself or add every-frame actions (which can move
        // the vector). Indices stay valid because entries are only appended until the loop ends.
        const Id id = repeating_[i].id;
        Action a = std::move(repeating_[i].action);
        repeating_[i].action = nullptr;
        // Forgets earlier cancellations, so that the search after the call sees only ids cancelled
        // while this action ran.
        cancelled_.clear();
        Run("every-frame action", a);
        if (i >= repeating_.size()) break;  // cleared by the action
        if (std::find(cancelled_.begin(), cancelled_.end(), id) == cancelled_.end())
            repeating_[i].action = std::move(a);
    }
    cancelled_.clear();
    std::erase_if(repeating_, [](const Repeating& r) { return !r.action; });
}

void Scheduler::RunRoutines() {
    if (routines_.empty()) return;
    const double now = Time::GameTime();
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // This reference holds only until the routine resumes, since growth of the vector would
        // leave it dangling; the slot is indexed afresh afterwards.
        RoutineEntry& entry = routines_[i];
        if (entry.stopped) {
            entry.routine = Routine();
            continue;
        }
        if (entry.owned) {
            Behaviour* owner = entry.owner.Get();
            // Deactivation ends the routine instead of pausing it: the coroutine is dropped here,
            // and enabling the owner again does not bring it back.
            if (!owner || !owner->IsActiveAndEnabled()) {
                entry.routine = Routine();
                continue;
            }
        }
        // Moved out while it runs: it may start routines, which can move the vector.
        Routine r = std::move(entry.routine);
        Run("routine", [&] { r.Resume(now); });
        routines_[i].routine = std::move(r);
    }
    std::erase_if(routines_, [](const RoutineEntry& r) {
        return r.routine.Done() || (r.owned && !r.owner.Alive());
    });
}

// nextId_ is left alone, so an id handed out before the clear cannot match an entry made after it.
void Scheduler::Clear() {
    timers_.clear();
    dueScratch_.clear();
    repeating_.clear();
    routines_.clear();
}

}  // namespace Engine
