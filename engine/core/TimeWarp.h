#pragma once
// TimeWarp: short changes of the time scale (a hit-pause, a slow motion) that always give the scale
// back. A warp is timed in unscaled seconds, so a pause at scale 0 still ends on time.
#include "engine/core/Runtime.h"

namespace Engine {

class TimeWarp : public RuntimeModule {
public:
    /// The runtime's warp module, added on first use.
    static TimeWarp& Of(Runtime& runtime);

    /// Sets the time scale to `scale` for `seconds` of unscaled time. A warp already running is
    /// replaced; the scale from before the first of them is the one given back. Non-finite or
    /// non-positive durations and non-finite scales are ignored.
    void Play(float scale, float seconds);
    /// Gives the scale back now; nothing happens when no warp runs.
    void Restore();
    bool Active() const { return active_; }
    /// The scale that comes back when the warp ends.
    float SavedScale() const { return saved_; }

    /// Ends a warp whose time is up, at the start of each frame.
    void DeliverInput() override;

private:
    bool active_ = false;
    float saved_ = 1;
    double end_ = 0;
};

}  // namespace Engine
