#pragma once
// AnimationCurve: a float curve through keyframes with Hermite tangents, clamped outside its keys.
#include <algorithm>
#include <vector>

namespace Engine {

/// One key of a curve: a time, a value and the slopes arriving at and leaving it.
struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

/// A keyframed float curve; keys are kept in time order.
struct AnimationCurve {
    std::vector<Keyframe> keys;

    friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

    /// The curve's value at `time`: 0 without keys, the end values outside the keyed range.
    float Evaluate(float time) const {
        if (keys.empty()) return 0;
        if (time <= keys.front().time) return keys.front().value;
        if (time >= keys.back().time) return keys.back().value;
        const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                           [](float t, const Keyframe& k) { return t < k.time; });
        const Keyframe& a = *(next - 1);
        const Keyframe& b = *next;
        const float span = b.time - a.time;
        if (span <= 0) return b.value;
        const float s = (time - a.time) / span;
        const float s2 = s * s, s3 = s2 * s;
        // Cubic Hermite basis; tangents are slopes per unit time, hence the span factor.
        return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * span * a.outTangent +
               (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * span * b.inTangent;
    }
};

}  // namespace Engine
