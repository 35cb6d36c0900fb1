#include "engine/core/Time.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace Engine {
namespace {
TimeState& State() {
    static TimeState idle;  // read when no runtime exists
    return Runtime::HasCurrent() ? Runtime::Current().GetTime() : idle;
}
}  // namespace

float Time::DeltaTime() { return State().deltaTime; }
float Time::UnscaledDeltaTime() { return State().unscaledDeltaTime; }
float Time::FixedDeltaTime() { return State().fixedDeltaTime; }
// A zero or negative step would stall the physics loop; the engine keeps a small positive floor.
void Time::SetFixedDeltaTime(float seconds) { State().fixedDeltaTime = std::max(seconds, 0.0001f); }
float Time::TimeScale() { return State().timeScale; }
void Time::SetTimeScale(float scale) { State().timeScale = std::max(scale, 0.0f); }
double Time::GameTime() { return State().gameTime; }
double Time::UnscaledTime() { return State().unscaledTime; }
std::uint64_t Time::FrameCount() { return State().frameCount; }
bool Time::InPhysicsStep() { return State().inPhysicsStep; }

}  // namespace Engine
