/*
 * Checks a number against a range and words the refusal. Both Problem overloads format the value
 * in its own type, then share Check, which compares as double.
 */
#include "engine/reflect/FieldRange.h"

#include <charconv>
#include <cmath>

namespace Engine {
namespace {

// The shortest text that reads back as the same number: "0.5", "1e+39", "512".
template <class T>
std::string Number(T value) {
    // Whole numbers as integers: a count of 100000 reads better than 1e+05.
    if (std::trunc(value) == value && std::fabs(value) < T(1e15)) return std::to_string(static_cast<long long>(value));
    char text[32];
    // to_chars writes no terminating zero, so the string is built from the end pointer.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::to_string(value);
}

}  // namespace

std::optional<std::string> FieldRange::Problem(double value) const { return Check(value, Number(value)); }

// Formatting before widening keeps 0.1f as "0.1"; as a double it would show 0.10000000149011612.
std::optional<std::string> FieldRange::Problem(float value) const { return Check(value, Number(value)); }

// NaN fails every comparison, so even an unbounded range refuses it.
std::optional<std::string> FieldRange::Check(double value, const std::string& shown) const {
    const bool lowOk = exclusiveMinimum ? value > minimum : value >= minimum;
    const bool highOk = exclusiveMaximum ? value < maximum : value <= maximum;
    if (lowOk && highOk) return std::nullopt;
    const std::string low = (exclusiveMinimum ? "greater than " : "at least ") + Number(minimum);
    const std::string high = (exclusiveMaximum ? "less than " : "at most ") + Number(maximum);
    std::string rule;
    // An infinite side is left out: minimum 0, exclusive, with no maximum gives "must be greater
    // than 0, got -1".
    if (std::isinf(maximum)) rule = low;
    else if (std::isinf(minimum)) rule = high;
    else if (!exclusiveMinimum && !exclusiveMaximum) rule = "from " + Number(minimum) + " to " + Number(maximum);
    else rule = low + " and " + high;
    return "must be " + rule + ", got " + shown;
}

}  // namespace Engine
