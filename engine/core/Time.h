#pragma once
// Time: frame count, frame time, the fixed physics step, time scale and game time of the current run.
#include <cstdint>

namespace Engine {

class Time {
public:
    /// Scaled seconds of the current frame; inside a physics step, the fixed step length.
    static float DeltaTime();
    /// Unscaled seconds of the current frame.
    static float UnscaledDeltaTime();
    /// Length of a physics step in seconds (default 0.02).
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float TimeScale();
    static void SetTimeScale(float scale);
    /// Scaled seconds since the run started (game time).
    static double GameTime();
    /// Unscaled seconds since the run started.
    static double UnscaledTime();
    /// Frames begun since the run started; 0 before the first frame.
    static std::uint64_t FrameCount();
    /// True while the runtime is inside a physics step.
    static bool InPhysicsStep();
};

/// The time state one runtime owns; Time's functions read the current runtime's.
struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    double gameTime = 0;
    double unscaledTime = 0;
    double physicsAccumulator = 0;
    std::uint64_t frameCount = 0;
    bool inPhysicsStep = false;
};

}  // namespace Engine
