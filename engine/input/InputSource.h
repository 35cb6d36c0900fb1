#pragma once
// InputSource: where finger changes and joystick values come from. The window feeds the input module
// directly; headless runs and tests add a ScriptedInputSource.
#include <cstdint>

namespace Engine::Input {

class InputModule;

class InputSource {
public:
    virtual ~InputSource() = default;
    /// Called at the start of each frame, before delivery; pushes what happened into `into`.
    /// `frame` is the frame that is starting, `unscaledTime` its unscaled time in seconds.
    virtual void Collect(std::uint64_t frame, double unscaledTime, InputModule& into) = 0;
};

}  // namespace Engine::Input
