/*
 * Keeps a list of scripted steps and plays it into the input module. The builder calls append
 * steps and return the source for chaining; Collect then walks the whole list each frame, hands
 * over what has come due and marks it delivered, which is also what Finished reads. Presses and
 * releases are queued in the module, while joystick values set its axes at once.
 */
#include "engine/input/ScriptedInputSource.h"

#include <algorithm>

#include "engine/input/InputModule.h"

namespace Engine::Input {

ScriptedInputSource& ScriptedInputSource::Add(Step step) {
    steps_.push_back(step);
    return *this;
}

ScriptedInputSource& ScriptedInputSource::PressAtFrame(std::uint64_t frame, int finger, Vector2 position) {
    // The leading flag picks which of frame and time Collect compares; the other is left at 0 and
    // never read.
    return Add({true, frame, 0, Action::Press, finger, position});
}

ScriptedInputSource& ScriptedInputSource::ReleaseAtFrame(std::uint64_t frame, int finger, Vector2 position) {
    return Add({true, frame, 0, Action::Release, finger, position});
}

ScriptedInputSource& ScriptedInputSource::PressAtTime(double seconds, int finger, Vector2 position) {
    return Add({false, 0, seconds, Action::Press, finger, position});
}

ScriptedInputSource& ScriptedInputSource::ReleaseAtTime(double seconds, int finger, Vector2 position) {
    return Add({false, 0, seconds, Action::Release, finger, position});
}

ScriptedInputSource& ScriptedInputSource::JoystickAtFrame(std::uint64_t frame, float horizontal, float vertical) {
    return Add({true, frame, 0, Action::Joystick, 0, {horizontal, vertical}});
}

ScriptedInputSource& ScriptedInputSource::JoystickAtTime(double seconds, float horizontal, float vertical) {
    return Add({false, 0, seconds, Action::Joystick, 0, {horizontal, vertical}});
}

// An empty script counts as finished.
bool ScriptedInputSource::Finished() const {
    return std::all_of(steps_.begin(), steps_.end(), [](const Step& s) { return s.delivered; });
}

void ScriptedInputSource::Collect(std::uint64_t frame, double unscaledTime, InputModule& into) {
    // Unscaled time sums float frame lengths; a hair of tolerance keeps "at 0.5 s" from slipping a frame.
    constexpr double kTolerance = 1e-7;
    for (Step& s : steps_) {
        if (s.delivered) continue;
        // Due means reached or passed, so a step for frame 3 added during frame 5 still goes out
        // at the next Collect.
        const bool due = s.byFrame ? s.frame <= frame : s.time <= unscaledTime + kTolerance;
        if (!due) continue;
        s.delivered = true;
        switch (s.action) {
            case Action::Press: into.PushFingerDown(s.finger, s.value.x, s.value.y); break;
            case Action::Release: into.PushFingerUp(s.finger, s.value.x, s.value.y); break;
            case Action::Joystick: into.Joystick().SetAxes(s.value.x, s.value.y); break;
        }
    }
}

}  // namespace Engine::Input
