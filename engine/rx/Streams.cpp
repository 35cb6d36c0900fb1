/*
 * Turns scheduler callbacks into streams. Timer and EveryUpdate schedule only at subscription, on
 * the runtime current at that moment, so each subscriber gets its own action. The callback and the
 * returned handle share one ScheduledState, whose ended flag stops both a late callback and a
 * second cancel.
 */
#include "engine/rx/Streams.h"

#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace Engine::Rx {
namespace {

/// One scheduled action of the current runtime, cancelled on dispose unless it already ended.
struct ScheduledState {
    Runtime* runtime = nullptr;
    Scheduler::Id id = 0;
    bool ended = false;

    void Cancel() {
        if (ended) return;
        ended = true;
        // Only the runtime that scheduled it knows the id; another one may reuse the number.
        if (Runtime::HasCurrent() && &Runtime::Current() == runtime) runtime->GetScheduler().Cancel(id);
    }
};

// The result is still in seconds, rounded to whole milliseconds: 0.0014 becomes 1.4, rounds to 1
// and returns 0.001, while 0.0004 returns 0. Infinity passes through unchanged.
double ToMilliseconds(double seconds) {
    if (std::isnan(seconds)) throw EngineError("Timer: the duration is not a number");
    if (seconds <= 0) return 0;
    return std::round(seconds * 1000.0) / 1000.0;
}

}  // namespace

Observable<Unit> Timer(double seconds) {
    // Computed before any subscription, so a NaN duration throws from Timer itself.
    const double due = ToMilliseconds(seconds);
    return Observable<Unit>([due](Observer<Unit> observer) -> Disposable {
        Runtime& runtime = Runtime::Current();
        auto state = std::make_shared<ScheduledState>();
        state->runtime = &runtime;
        if (std::isinf(due)) return Disposable([state] { state->ended = true; });  // never due
        state->id = runtime.GetScheduler().After(due, [state, observer] {
            if (state->ended) return;
            // Set before the observer runs, so disposing the handle from inside it does not cancel
            // an id that has already fired.
            state->ended = true;
            observer.Next(unit);
            observer.Completed();
        });
        return Disposable([state] { state->Cancel(); });
    });
}

Disposable detail::ScheduleEveryFrame(std::function<bool()> tick) {
    Runtime& runtime = Runtime::Current();
    auto state = std::make_shared<ScheduledState>();
    state->runtime = &runtime;
    state->id = runtime.GetScheduler().EveryFrame([state, tick] {
        if (state->ended) return;
        // Cancel also marks the state ended, so a later Dispose of the handle does nothing.
        if (!tick()) state->Cancel();
    });
    return Disposable([state] { state->Cancel(); });
}

Observable<std::uint64_t> EveryUpdate() {
    return Observable<std::uint64_t>([](Observer<std::uint64_t> observer) {
        return detail::ScheduleEveryFrame([observer] {
            observer.Next(Time::FrameCount());
            return true;
        });
    });
}

}  // namespace Engine::Rx
