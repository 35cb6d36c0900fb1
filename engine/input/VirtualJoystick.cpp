/*
 * Turns raw axis values or a drag into stick axes that are always finite and within -1 to 1.
 */
#include "engine/input/VirtualJoystick.h"

#include <algorithm>
#include <cmath>

namespace Engine::Input {
namespace {
float Axis(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f); }
}  // namespace

void VirtualJoystick::SetAxes(float horizontal, float vertical) {
    horizontal_ = Axis(horizontal);
    vertical_ = Axis(vertical);
}

void VirtualJoystick::SetFromDrag(float dx, float dy, float radius) {
    // Written as a negation so that a NaN radius also centres the stick.
    if (!(radius > 0) || !std::isfinite(dx) || !std::isfinite(dy)) {
        Release();
        return;
    }
    float h = dx / radius;
    float v = dy / radius;
    const float length = std::sqrt(h * h + v * v);
    // Scaling both keeps the direction: (1.2, 1.6) has length 2 and becomes (0.6, 0.8).
    if (length > 1) {
        h /= length;
        v /= length;
    }
    SetAxes(h, v);
}

}  // namespace Engine::Input
