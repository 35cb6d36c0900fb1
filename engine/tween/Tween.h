#pragma once
// Tweens of transforms: a world rotation to Euler angles (shortest way) or a world x position to a
// value, over a duration or at a speed, advanced per frame (scaled frame time) or on each physics step.
// Several tweens may drive one transform at once; each writes its value when it advances, in the
// order the tweens were started. A tween whose entity is destroyed stops silently.
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

namespace Engine {
class Transform;
}

namespace Engine::Tweening {

/// When a tween advances.
enum class UpdateMode {
    Frame,        // late in every frame, by the scaled frame time
    PhysicsStep,  // before every physics step is simulated, by the step length
};

enum class LoopType {
    Restart,  // every cycle runs from the start value to the end value
    Yoyo,     // cycles alternate: start to end, then end back to start
};

/// How a tween runs. Every field has a usable default; a call site names only what it changes.
struct TweenDef {
    /// With speedBased the time argument is units per second (moves) or degrees per second (rotations).
    bool speedBased = false;
    Ease ease = Ease::Default;
    UpdateMode update = UpdateMode::Frame;
    /// Number of cycles; -1 loops for ever (and never completes).
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    /// Runs once, after the last cycle; never for a killed tween.
    std::function<void()> onComplete;
};

namespace detail {
struct TweenState;
}

/// A handle to a started tween. Empty by default; it keeps only the tween's small state record,
/// never its target, so outliving the tween or its target is harmless.
class Tween {
public:
    Tween() = default;

    /// Stops the tween where it is, without calling on-complete; a finished or empty one is left alone.
    /// With `complete` the tween jumps to its end value and calls on-complete (endless ones just stop).
    void Kill(bool complete = false) const;
    /// True while the tween runs (started, not finished, not killed, target alive).
    bool IsActive() const;
    /// True once the tween ran all its cycles.
    bool IsComplete() const;
    /// Seconds one cycle lasts (for speed-based tweens, computed when started).
    float Duration() const;

private:
    friend class TweenModule;
    explicit Tween(std::shared_ptr<detail::TweenState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::TweenState> state_;
};

/// Tweens `transform`'s world rotation to the Euler angles `degrees`, the shortest way, over `time`
/// seconds (or at `time` degrees per second when speed-based). Uses the current runtime's TweenModule.
Tween RotateTo(Transform& transform, const Vector3& degrees, float time, TweenDef def = {});
/// Tweens `transform`'s world x position to `x` over `time` seconds (or at `time` units per second).
Tween MoveX(Transform& transform, float x, float time, TweenDef def = {});

}  // namespace Engine::Tweening
