#pragma once
// Reading typed values from content JSON. ReadInto(json, value, context) covers every field type the
// registry supports: scalars (plain functions below), std::vector, enums, Ref<T>, Handle<T>,
// CallbackList and registered records (thin templates over non-template helpers).
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/reflect/CallbackList.h"
#include "engine/reflect/ReadContext.h"

namespace Engine {

void ReadValue(const nlohmann::json& value, bool& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, std::int8_t& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, std::uint8_t& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, std::int16_t& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, std::uint16_t& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, std::int32_t& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, std::uint32_t& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, std::int64_t& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, std::uint64_t& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, float& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, double& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, std::string& out, ReadContext& context);
/// A one-character string (a character of the basic plane) or its code as an integer.
void ReadValue(const nlohmann::json& value, char16_t& out, ReadContext& context);
/// Vectors: [x, y(, z(, w))] or {"x": .., "y": .., ...}.
void ReadValue(const nlohmann::json& value, Vector2& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, Vector3& out, ReadContext& context);
void ReadValue(const nlohmann::json& value, Vector4& out, ReadContext& context);
/// [x, y, z, w] or {"x", "y", "z", "w"}; three numbers are Euler angles in degrees.
void ReadValue(const nlohmann::json& value, Quaternion& out, ReadContext& context);
/// [r, g, b] or [r, g, b, a] or {"r", "g", "b"(, "a")}; alpha defaults to 1.
void ReadValue(const nlohmann::json& value, Color& out, ReadContext& context);
/// [x, y, width, height] or {"x", "y", "width", "height"}.
void ReadValue(const nlohmann::json& value, Rect& out, ReadContext& context);
/// Any JSON, kept as it is (for data read later, such as entity templates).
void ReadValue(const nlohmann::json& value, nlohmann::json& out, ReadContext& context);

/// Specialise with `static void Read(const nlohmann::json&, T&, ReadContext&)` to read a type the
/// registry does not know. Unlike a ReadValue overload it is found wherever it is declared.
template <class T>
struct ValueReader;

namespace detail {
/// Size of a JSON array; fails unless the value is one.
std::size_t ArraySize(const nlohmann::json& value, ReadContext& context);
const nlohmann::json& ArrayItem(const nlohmann::json& value, std::size_t index);
bool IsNull(const nlohmann::json& value);
/// An enum given by name (as registered) or by number.
std::int64_t ReadEnum(const nlohmann::json& value, const std::type_info& type, ReadContext& context);
/// A registered plain record: a JSON object whose keys are the record's fields.
void ReadRecord(const nlohmann::json& value, void* record, const std::type_info& type, ReadContext& context);
[[noreturn]] void FailReferenceType(const Object& found, const std::type_info& wanted, ReadContext& context);

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsHandle : std::false_type {};
template <class T> struct IsHandle<Handle<T>> : std::true_type { using Target = T; };
template <class... A>
std::true_type CallbackListBase(const CallbackList<A...>*);
std::false_type CallbackListBase(const void*);
/// A CallbackList or a class derived from one (named response lists).
template <class T>
struct IsCallbackList : decltype(CallbackListBase(static_cast<const T*>(nullptr))) {};

/// The referenced object as a T; an entity stands for its first component of type T.
template <class T>
T* CastReference(Object* found, ReadContext& context) {
    if (!found) return nullptr;
    if (auto* t = dynamic_cast<T*>(found)) return t;
    if constexpr (std::is_base_of_v<Component, T>)
        if (auto* entity = dynamic_cast<Entity*>(found))
            if (T* t = entity->GetComponent<T>()) return t;
    FailReferenceType(*found, typeid(T), context);
}
}  // namespace detail

/// Reads `value` into `out`, failing through `context` with the field's path when it does not fit.
template <class T>
void ReadInto(const nlohmann::json& value, T& out, ReadContext& context) {
    if constexpr (requires { ValueReader<T>::Read(value, out, context); }) {
        ValueReader<T>::Read(value, out, context);
    } else if constexpr (requires { ReadValue(value, out, context); }) {
        ReadValue(value, out, context);
    } else if constexpr (detail::IsOptional<T>::value) {
        // null is "absent"; anything else is the value itself.
        if (detail::IsNull(value)) {
            out.reset();
        } else {
            typename T::value_type item{};
            ReadInto(value, item, context);
            out = std::move(item);
        }
    } else if constexpr (std::is_enum_v<T>) {
        out = static_cast<T>(detail::ReadEnum(value, typeid(T), context));
    } else if constexpr (detail::IsVector<T>::value) {
        static_assert(!detail::IsRef<typename T::value_type>::value,
                      "a Ref names its owner and cannot live in an array: use std::vector<Handle<T>>");
        const std::size_t n = detail::ArraySize(value, context);
        T items;  // the field keeps its old contents if an item is refused
        items.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            ReadContext::Scope scope(context, i);
            typename T::value_type item{};
            ReadInto(detail::ArrayItem(value, i), item, context);
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (detail::IsRef<T>::value || detail::IsHandle<T>::value) {
        using Target = typename std::conditional_t<detail::IsRef<T>::value, detail::IsRef<T>, detail::IsHandle<T>>::Target;
        out = detail::CastReference<Target>(context.ResolveReference(value), context);
    } else if constexpr (detail::IsCallbackList<T>::value) {
        out.Read(value, context);
    } else {
        static_assert(std::is_class_v<T> && !std::is_pointer_v<T>,
                      "unsupported field type: use a value type, Ref<T>, Handle<T> or a registered record");
        detail::ReadRecord(value, &out, typeid(T), context);
    }
}

}  // namespace Engine
