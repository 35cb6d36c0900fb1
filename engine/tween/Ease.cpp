/*
 * Evaluates each easing curve in closed form: the input is clamped once, then a switch picks the
 * formula.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine::Tweening {

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float pi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * pi / 2);
        case Ease::OutSine: return std::sin(t * pi / 2);
        case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::Default:
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        // Two mirrored halves that meet at 0.5: t = 0.25 gives 0.125, and t = 0.75 gives 1 - 0.25
        // / 2 = 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            const float u = -2 * t + 2;
            return 1 - u * u * u / 2;
        }
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            // u runs from -1 to 0. With c3 = c1 + 1 the curve starts at 0; at t = 0.5 it is
            // already about 1.088.
            const float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

}  // namespace Engine::Tweening
