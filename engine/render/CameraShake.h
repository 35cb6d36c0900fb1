#pragma once
// CameraShake: a short shake of the main camera's view, the window's stand-in for a haptic tap.
// It only moves what is drawn, never a transform, so game code and physics do not see it.
#include "engine/core/Math.h"

namespace Engine {

class CameraShake {
public:
    /// Starts a shake of `amplitude` world units that fades out over `seconds`, measured from the
    /// current runtime's unscaled time; a stronger shake replaces a weaker one still running.
    static void Add(float amplitude, float seconds);
    /// The view offset (camera right, camera up) at unscaled time `time`; zero when no shake runs.
    static Vector2 OffsetAt(double time);
    static void Clear();
};

}  // namespace Engine
