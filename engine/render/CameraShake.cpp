#include "engine/render/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace Engine {
namespace {
float gAmplitude = 0;
double gStart = 0;
double gEnd = 0;

double Now() { return Runtime::HasCurrent() ? Time::UnscaledTime() : 0.0; }

float StrengthAt(double time) {
    if (time < gStart || time >= gEnd || gEnd <= gStart) return 0;
    return gAmplitude * static_cast<float>((gEnd - time) / (gEnd - gStart));
}
}  // namespace

void CameraShake::Add(float amplitude, float seconds) {
    if (!std::isfinite(amplitude) || !std::isfinite(seconds) || amplitude <= 0 || seconds <= 0) return;
    const double now = Now();
    if (StrengthAt(now) > amplitude) return;
    gAmplitude = amplitude;
    gStart = now;
    gEnd = now + seconds;
}

Vector2 CameraShake::OffsetAt(double time) {
    const float strength = StrengthAt(time);
    if (strength <= 0) return {0, 0};
    // Two incommensurate frequencies per axis: a jitter that never settles into a visible pattern,
    // and a pure function of time, so a replayed run shakes the same way.
    const double t = time - gStart;
    const float x = static_cast<float>(std::sin(t * 91.0) * 0.6 + std::sin(t * 157.0) * 0.4);
    const float y = static_cast<float>(std::sin(t * 113.0 + 1.3) * 0.6 + std::sin(t * 173.0 + 0.7) * 0.4);
    return {x * strength, y * strength};
}

void CameraShake::Clear() { gAmplitude = 0, gStart = gEnd = 0; }

}  // namespace Engine
