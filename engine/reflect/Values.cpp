/*
 * Converts parsed JSON into the C++ values that fields and operation arguments hold, with a
 * ReadValue overload for each supported type. Integers share ReadInteger, floating-point values go
 * through Number, and vectors, quaternions, colours and rectangles are filled by ReadFloats. Enums
 * and records are looked up in the context's registry, so records, and enums given by name, must
 * be registered before they are read. A value that does not fit goes to ReadContext::Fail, which
 * the code relies on not to return, while Scope objects add the current index or key to the path.
 */
#include "engine/reflect/Values.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/reflect/TypeRegistry.h"

namespace Engine {
namespace {

using nlohmann::json;

template <class I>
void ReadInteger(const json& value, I& out, ReadContext& context) {
    // True for signed and unsigned JSON integers alike; a number stored as floating point, such as
    // 3.0, is refused.
    if (!value.is_number_integer()) context.Fail("expected an integer");
    constexpr auto lo = std::numeric_limits<I>::min();
    constexpr auto hi = std::numeric_limits<I>::max();
    bool inRange;
    // The library keeps non-negative integers it parses as unsigned and negative ones as signed.
    // Reading each through its own 64-bit type keeps the largest uint64 exact.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        inRange = v <= static_cast<std::uint64_t>(hi);
        if (inRange) out = static_cast<I>(v);
    } else {
        const auto v = value.get<std::int64_t>();
        // For an unsigned target the sign is tested before the cast: -1 would turn into the
        // largest uint64 and pass the upper bound of a uint64 field. out is written just for a
        // value in range, so it otherwise keeps its old one.
        if constexpr (std::is_signed_v<I>)
            inRange = v >= static_cast<std::int64_t>(lo) && v <= static_cast<std::int64_t>(hi);
        else
            inRange = v >= 0 && static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(hi);
        if (inRange) out = static_cast<I>(v);
    }
    if (!inRange)
        context.Fail("value " + value.dump() + " is out of range (" + std::to_string(lo) + ".." + std::to_string(hi) + ")");
}

double Number(const json& value, ReadContext& context) {
    if (!value.is_number()) context.Fail("expected a number");
    const double d = value.get<double>();
    // JSON text cannot spell NaN or infinity, but a json value built in code can hold them.
    if (!std::isfinite(d)) context.Fail("expected a finite number");
    return d;
}

// A number that fits a float; beyond the float range it would become infinity.
float FloatNumber(const json& value, ReadContext& context) {
    const double d = Number(value, context);
    // Compared as double, before narrowing: 1e39 is finite there and passes Number, but exceeds
    // the float maximum of about 3.4e38.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        context.Fail("value " + value.dump() + " is out of range for a float");
    return static_cast<float>(d);
}

// Fills `count` floats from [a, b, ...] or {"a": .., "b": ..}. `optional` trailing keys keep their value.
void ReadFloats(const json& value, float* out, const char* const* keys, std::size_t count, std::size_t required,
                ReadContext& context, const char* shape) {
    if (value.is_array()) {
        if (value.size() < required || value.size() > count) context.Fail(std::string("expected ") + shape);
        // Floats are stored as they are read, so a failure at index 1 comes after out[0] has
        // changed. A shorter array leaves the remaining floats as the caller set them.
        for (std::size_t i = 0; i < value.size(); ++i) {
            ReadContext::Scope scope(context, i);
            out[i] = FloatNumber(value[i], context);
        }
        return;
    }
    if (!value.is_object()) context.Fail(std::string("expected ") + shape);
    // Keys are checked before values are read, so a misspelt optional key is reported instead of
    // being passed over: "alpha" in a colour fails rather than leaving "a" at its default.
    for (const auto& [key, unused] : value.items()) {
        bool known = false;
        for (std::size_t i = 0; i < count; ++i) known = known || key == keys[i];
        if (!known) {
            ReadContext::Scope scope(context, key);
            context.Fail("unknown key");
        }
    }
    // The position in keys picks the slot, so the order of keys in the content does not matter.
    for (std::size_t i = 0; i < count; ++i) {
        ReadContext::Scope scope(context, keys[i]);
        if (!value.contains(keys[i])) {
            if (i < required) context.Fail("missing");
            continue;
        }
        out[i] = FloatNumber(value.at(keys[i]), context);
    }
}

// The order must match that of the floats being filled. Shorter vectors use the front of the
// table: Vector2 passes a count of 2 and so knows "x" and "y".
const char* const kXyzw[] = {"x", "y", "z", "w"};
const char* const kRgba[] = {"r", "g", "b", "a"};
const char* const kRect[] = {"x", "y", "width", "height"};

// Decodes one UTF-8 code point; returns false for anything else.
bool SingleCodePoint(const std::string& s, std::uint32_t& cp) {
    // Unsigned, so that bytes from 0x80 up do not turn negative in the comparisons and shifts.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    if (n == 1 && p[0] < 0x80) return cp = p[0], true;
    // The lead byte gives five bits and the next one six: C3 A9 becomes (3 << 6) | 0x29 = 0xE9.
    if (n == 2 && (p[0] & 0xE0) == 0xC0) return cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu), true;
    if (n == 3 && (p[0] & 0xF0) == 0xE0)
        return cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu), true;
    // Four-byte sequences end here too; they encode code points above 0xFFFF, which do not fit one
    // char16_t.
    return false;
}

}  // namespace

void ReadValue(const json& value, bool& out, ReadContext& context) {
    if (!value.is_boolean()) context.Fail("expected a boolean");
    out = value.get<bool>();
}
void ReadValue(const json& v, std::int8_t& out, ReadContext& c) { ReadInteger(v, out, c); }
void ReadValue(const json& v, std::uint8_t& out, ReadContext& c) { ReadInteger(v, out, c); }
void ReadValue(const json& v, std::int16_t& out, ReadContext& c) { ReadInteger(v, out, c); }
void ReadValue(const json& v, std::uint16_t& out, ReadContext& c) { ReadInteger(v, out, c); }
void ReadValue(const json& v, std::int32_t& out, ReadContext& c) { ReadInteger(v, out, c); }
void ReadValue(const json& v, std::uint32_t& out, ReadContext& c) { ReadInteger(v, out, c); }
void ReadValue(const json& v, std::int64_t& out, ReadContext& c) { ReadInteger(v, out, c); }
void ReadValue(const json& v, std::uint64_t& out, ReadContext& c) { ReadInteger(v, out, c); }

void ReadValue(const json& value, float& out, ReadContext& context) { out = FloatNumber(value, context); }
void ReadValue(const json& value, double& out, ReadContext& context) { out = Number(value, context); }

void ReadValue(const json& value, std::string& out, ReadContext& context) {
    if (!value.is_string()) context.Fail("expected a string");
    out = value.get<std::string>();
}

void ReadValue(const json& value, char16_t& out, ReadContext& context) {
    // A number is taken as the code unit itself, 0 to 65535, so 65 and "A" give the same result.
    if (value.is_number_integer()) {
        std::uint16_t code = 0;
        ReadInteger(value, code, context);
        out = static_cast<char16_t>(code);
        return;
    }
    std::uint32_t cp = 0;
    // The type test must come first because get_ref throws on a value that is not a string. 0xD800
    // to 0xDFFF are surrogate halves, not characters.
    if (!value.is_string() || !SingleCodePoint(value.get_ref<const std::string&>(), cp) || (cp >= 0xD800 && cp < 0xE000))
        context.Fail("expected a single character");
    out = static_cast<char16_t>(cp);
}

void ReadValue(const json& value, Vector2& out, ReadContext& context) {
    // Writes through the address of x, so the members must lie side by side in the order of the
    // keys.
    ReadFloats(value, &out.x, kXyzw, 2, 2, context, "an array of 2 numbers");
}
void ReadValue(const json& value, Vector3& out, ReadContext& context) {
    ReadFloats(value, &out.x, kXyzw, 3, 3, context, "an array of 3 numbers");
}
void ReadValue(const json& value, Vector4& out, ReadContext& context) {
    ReadFloats(value, &out.x, kXyzw, 4, 4, context, "an array of 4 numbers");
}

void ReadValue(const json& value, Quaternion& out, ReadContext& context) {
    // The length of the array picks the meaning: three numbers are Euler angles, four a
    // quaternion. The object form always needs x, y, z and w.
    if (value.is_array() && value.size() == 3) {
        Vector3 euler;
        ReadValue(value, euler, context);
        out = EulerToQuaternion(euler);
        return;
    }
    float xyzw[4] = {0, 0, 0, 1};
    ReadFloats(value, xyzw, kXyzw, 4, 4, context, "Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    // The constructor takes w first while content puts it last, hence the detour through a local
    // array.
    const Quaternion q(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
    const float length = glm::length(q);
    // Written as a negated comparison so that a NaN length fails as well. Other lengths are scaled
    // to one: [0, 0, 0, 2] is stored as w = 1.
    if (!(length > 1e-6f) || !std::isfinite(length)) context.Fail("a rotation quaternion cannot be zero");
    out = q / length;
}

void ReadValue(const json& value, Color& out, ReadContext& context) {
    // Alpha starts at 1, so [1, 0, 0] becomes opaque red whatever alpha the old colour had.
    float rgba[4] = {0, 0, 0, 1};
    ReadFloats(value, rgba, kRgba, 4, 3, context, "a colour [r, g, b] or [r, g, b, a]");
    out = Color{rgba[0], rgba[1], rgba[2], rgba[3]};
}

void ReadValue(const json& value, Rect& out, ReadContext& context) {
    ReadFloats(value, &out.x, kRect, 4, 4, context, "a rectangle [x, y, width, height]");
}

void ReadValue(const json& value, json& out, ReadContext&) { out = value; }

namespace detail {

std::size_t ArraySize(const json& value, ReadContext& context) {
    if (!value.is_array()) context.Fail("expected an array");
    return value.size();
}

// No bounds check: index must be below what ArraySize returned for the same value.
const json& ArrayItem(const json& value, std::size_t index) { return value[index]; }

bool IsNull(const json& value) { return value.is_null(); }

std::int64_t ReadEnum(const json& value, const std::type_info& type, ReadContext& context) {
    // May be null, which matters just for names; a number is accepted for an unregistered enum and
    // is not compared with the enumerators.
    const TypeInfo* info = context.Registry().Find(type);
    if (value.is_string()) {
        if (!info) context.Fail("expected a number (" + DescribeType(type) + " has no registered names)");
        const auto& name = value.get_ref<const std::string&>();
        for (const auto& [n, v] : info->Enumerators())
            if (n == name) return v;
        // The message lists the accepted names in registration order, for example "Single,
        // Additive" for LoadSceneMode.
        std::string names;
        for (const auto& [n, v] : info->Enumerators()) names += (names.empty() ? "" : ", ") + n;
        context.Fail("unknown value \"" + name + "\" for " + info->Name() + " (one of " + names + ")");
    }
    std::int64_t number = 0;
    if (!value.is_number_integer()) context.Fail("expected a name or a number");
    ReadInteger(value, number, context);
    return number;
}

void ReadRecord(const json& value, void* record, const std::type_info& type, ReadContext& context) {
    const TypeInfo* info = context.Registry().Find(type);
    if (!info || info->Kind() != TypeKind::Record)
        context.Fail("type " + DescribeType(type) + " is not registered as a record");
    if (!value.is_object()) context.Fail("expected an object");
    // Fields that the object leaves out keep their current values. The json type sorts its keys,
    // so fields are read in key order and not in the order written in the content.
    for (const auto& [key, item] : value.items()) {
        ReadContext::Scope scope(context, key);
        const FieldInfo* field = info->FindField(key);
        if (!field) context.Fail("unknown field on " + info->Name());
        field->read(record, item, context);
    }
}

void FailReferenceType(const Object& found, const std::type_info& wanted, ReadContext& context) {
    const TypeInfo* foundType = context.Registry().TypeOf(found);
    const std::string foundName = foundType ? foundType->Name() : found.TypeName();
    context.Fail("expected a reference to " + DescribeType(wanted) + ", got " + foundName + " '" + found.Name() + "'");
}

}  // namespace detail
}  // namespace Engine
