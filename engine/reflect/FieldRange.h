#pragma once
// FieldRange: the numbers a content field accepts (for a float vector, each of its components). The
// reader checks it as it reads the field, so a value no component can work with is refused at load
// with the file and the field, not when the component first runs.
#include <limits>
#include <optional>
#include <string>

namespace Engine {

struct FieldRange {
    double minimum = -std::numeric_limits<double>::infinity();
    double maximum = std::numeric_limits<double>::infinity();
    bool exclusiveMinimum = false;
    bool exclusiveMaximum = false;

    /// Greater than 0: masses, sizes, radii.
    static constexpr FieldRange Positive() { return {.minimum = 0, .exclusiveMinimum = true}; }
    /// 0 or more: drag, durations, speeds.
    static constexpr FieldRange NonNegative() { return {.minimum = 0}; }
    /// From `lo` to `hi`, both included: counts with a bound on what they cost.
    static constexpr FieldRange Between(double lo, double hi) { return {.minimum = lo, .maximum = hi}; }
    /// Strictly between `lo` and `hi`.
    static constexpr FieldRange Inside(double lo, double hi) {
        return {.minimum = lo, .maximum = hi, .exclusiveMinimum = true, .exclusiveMaximum = true};
    }

    /// What is wrong with `value` ("must be greater than 0, got -1"), or nothing.
    std::optional<std::string> Problem(double value) const;
    /// The same for a float, shown as the float it is ("got -0.1").
    std::optional<std::string> Problem(float value) const;

private:
    std::optional<std::string> Check(double value, const std::string& shown) const;
};

}  // namespace Engine
