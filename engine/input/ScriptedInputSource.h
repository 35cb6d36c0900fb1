#pragma once
// ScriptedInputSource: presses, releases and joystick values at given frames or times, for headless
// runs and tests. A change due at frame n (or time t) is delivered at the start of frame n (or of the
// first frame whose unscaled time has reached t). Changes due together keep the order they were added.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputSource.h"

namespace Engine::Input {

class ScriptedInputSource final : public InputSource {
public:
    /// Finger `finger` goes down at `frame`, at `position` (pixels from the bottom-left).
    ScriptedInputSource& PressAtFrame(std::uint64_t frame, int finger = 1, Vector2 position = {0, 0});
    ScriptedInputSource& ReleaseAtFrame(std::uint64_t frame, int finger = 1, Vector2 position = {0, 0});
    ScriptedInputSource& PressAtTime(double seconds, int finger = 1, Vector2 position = {0, 0});
    ScriptedInputSource& ReleaseAtTime(double seconds, int finger = 1, Vector2 position = {0, 0});
    /// The joystick's axes from `frame` on.
    ScriptedInputSource& JoystickAtFrame(std::uint64_t frame, float horizontal, float vertical);
    ScriptedInputSource& JoystickAtTime(double seconds, float horizontal, float vertical);

    /// Whether every scripted change has been delivered.
    bool Finished() const;

    void Collect(std::uint64_t frame, double unscaledTime, InputModule& into) override;

private:
    enum class Action { Press, Release, Joystick };
    struct Step {
        bool byFrame;
        std::uint64_t frame;
        double time;
        Action action;
        int finger;
        Vector2 value;
        bool delivered = false;
    };
    ScriptedInputSource& Add(Step step);

    std::vector<Step> steps_;  // in the order they were added
};

}  // namespace Engine::Input
