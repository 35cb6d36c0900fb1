/*
 * Overrides the time scale until an unscaled deadline, which DeliverInput checks, and then writes
 * back the scale that Play saved.
 */
#include "engine/core/TimeWarp.h"

#include <cmath>
#include <memory>

#include "engine/core/Time.h"

namespace Engine {

TimeWarp& TimeWarp::Of(Runtime& runtime) {
    if (auto* warp = runtime.FindModule<TimeWarp>()) return *warp;
    return runtime.AddModule(std::make_unique<TimeWarp>());
}

void TimeWarp::Play(float scale, float seconds) {
    if (!std::isfinite(scale) || !std::isfinite(seconds) || seconds <= 0) return;
    // From scale 1, Play(0, …) followed by Play(0.5, …) during the first warp still restores 1,
    // not 0.
    if (!active_) saved_ = Time::TimeScale();
    active_ = true;
    end_ = Time::UnscaledTime() + seconds;
    Time::SetTimeScale(scale);
}

void TimeWarp::Restore() {
    if (!active_) return;
    active_ = false;
    Time::SetTimeScale(saved_);
}

void TimeWarp::DeliverInput() {
    if (active_ && Time::UnscaledTime() >= end_) Restore();
}

}  // namespace Engine
