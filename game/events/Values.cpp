/*
 * Turns the values carried by events and variables into display text, and resolves a transform
 * handle to its live transform. The ToText overloads send floating-point numbers through Shortest
 * and join vector components with Tuple, while a single character goes through Utf8.
 */
#include "game/events/Values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Relay {

// The handle stores the entity and not the transform, so a destroyed entity gives null here
// instead of a dangling pointer.
Engine::Transform* TransformHandle::Get() const {
    Engine::Entity* e = entity_.Get();
    return e ? &e->GetTransform() : nullptr;
}

namespace {

template <class F>
std::string Shortest(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // The shortest form that reads back to the same value makes 0.1f read 0.1. to_chars writes no
    // terminator, hence the end taken from result.ptr.
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

template <class... F>
std::string Tuple(F... parts) {
    std::string out = "(";
    bool first = true;
    // The braced list evaluates the parts from left to right, and the flag keeps separators
    // between them only: 1 and 2.5 give (1, 2.5).
    for (const std::string& p : {Shortest(parts)...}) {
        if (!first) out += ", ";
        out += p;
        first = false;
    }
    return out + ")";
}

}  // namespace


std::string ToText(bool value) { return value ? "True" : "False"; }
// to_string takes the byte as an int, so 65 reads 65 and not the letter A.
std::string ToText(std::uint8_t value) { return std::to_string(value); }
std::string ToText(std::int8_t value) { return std::to_string(value); }
std::string ToText(char16_t value) { return Utf8(value); }
std::string ToText(std::int16_t value) { return std::to_string(value); }
std::string ToText(std::uint16_t value) { return std::to_string(value); }
std::string ToText(std::int32_t value) { return std::to_string(value); }
std::string ToText(std::uint32_t value) { return std::to_string(value); }
std::string ToText(std::int64_t value) { return std::to_string(value); }
std::string ToText(std::uint64_t value) { return std::to_string(value); }
std::string ToText(float value) { return Shortest(value); }
std::string ToText(double value) { return Shortest(value); }
std::string ToText(const std::string& value) { return value; }
std::string ToText(const Text& value) { return value ? *value : "null"; }
std::string ToText(const Engine::Vector2& v) { return Tuple(v.x, v.y); }
std::string ToText(const Engine::Vector3& v) { return Tuple(v.x, v.y, v.z); }
std::string ToText(const Engine::Vector4& v) { return Tuple(v.x, v.y, v.z, v.w); }
std::string ToText(const Engine::Quaternion& q) { return Tuple(q.x, q.y, q.z, q.w); }
std::string ToText(const Engine::Color& c) { return "RGBA" + Tuple(c.r, c.g, c.b, c.a); }
std::string ToText(const Color32& c) {
    return "RGBA(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}
std::string ToText(const Engine::AnimationCurve& c) {
    return "AnimationCurve(" + std::to_string(c.keys.size()) + " keys)";
}
std::string ToText(const TransformHandle& value) {
    const Engine::Transform* t = value.Get();
    return t ? t->GetEntity().Name() : "null";
}
std::string ToText(const Engine::Object* value) { return value ? value->Name() : "null"; }
std::string ToText(const SceneInfo& value) { return value.SceneName(); }

std::string Utf8(char16_t value) {
    std::uint32_t c = value;
    // A surrogate is half of a pair and has no valid UTF-8 encoding of its own.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes carry five bits, then six: U+00E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bytes cover the rest of the 16-bit range: U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace Relay
