#pragma once
// Value types carried by Relay events, variables and collections, their display names and texts.
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/audio/AudioClip.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Relay {

/// Text that may be absent (an unset string field).
using Text = std::optional<std::string>;

/// A colour of four 8-bit channels.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;
};

/// A handle to an entity's transform; empty or stale when the entity is gone.
class TransformHandle {
public:
    TransformHandle() = default;
    TransformHandle(Engine::Transform& transform) : entity_(&transform.GetEntity()) {}  // NOLINT: implicit
    TransformHandle(Engine::Entity& entity) : entity_(&entity) {}                        // NOLINT: implicit
    TransformHandle(std::nullptr_t) {}                                                   // NOLINT: implicit

    /// The transform, or null when the handle is empty or its entity was destroyed.
    Engine::Transform* Get() const;
    bool Alive() const { return entity_.Alive(); }
    explicit operator bool() const { return Alive(); }
    bool Empty() const { return entity_.Empty(); }
    /// The entity owning the transform.
    Engine::Handle<Engine::Entity> EntityHandle() const { return entity_; }

    friend bool operator==(const TransformHandle&, const TransformHandle&) = default;

private:
    Engine::Handle<Engine::Entity> entity_;
};

using EntityHandle = Engine::Handle<Engine::Entity>;
using ObjectHandle = Engine::Handle<Engine::Object>;
using AudioClipHandle = Engine::Handle<Engine::AudioClip>;

/// Whether T is an engine handle, and to what.
template <class T>
struct IsHandle : std::false_type {};
template <class U>
struct IsHandle<Engine::Handle<U>> : std::true_type {
    using Target = U;
};

/// A dynamically typed value as a T, or nothing when it is not one: a T itself, and where the value
/// types store differently from what they stand for, also a plain string (or null for none) as text,
/// and a pointer to the target (or null for none) as a handle. Numbers are not converted between types.
template <class T>
std::optional<T> FromDynamic(const std::any& value) {
    if (const T* typed = std::any_cast<T>(&value)) return *typed;
    const bool null = std::any_cast<std::nullptr_t>(&value) != nullptr;
    if constexpr (std::is_same_v<T, Text>) {
        if (const auto* text = std::any_cast<std::string>(&value)) return Text(*text);
        if (const auto* text = std::any_cast<const char*>(&value)) return *text ? Text(*text) : Text();
        if (null) return Text();
    } else if constexpr (IsHandle<T>::value) {
        if (auto* const* target = std::any_cast<typename IsHandle<T>::Target*>(&value)) return T(*target);
        if (null) return T();
    } else if constexpr (std::is_same_v<T, TransformHandle>) {
        if (auto* const* target = std::any_cast<Engine::Transform*>(&value))
            return *target ? T(**target) : T();
        if (null) return T();
    }
    return std::nullopt;
}

/// The display name of a value type, as used in "GameEventBase<...>" and "Collection<...>".
template <class T>
constexpr std::string_view ValueTypeName() {
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_same_v<T, std::uint8_t>) return "byte";
    else if constexpr (std::is_same_v<T, std::int8_t>) return "sbyte";
    else if constexpr (std::is_same_v<T, char16_t>) return "char";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "short";
    else if constexpr (std::is_same_v<T, std::uint16_t>) return "ushort";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "int";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "uint";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "long";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "ulong";
    else if constexpr (std::is_same_v<T, float>) return "float";
    else if constexpr (std::is_same_v<T, double>) return "double";
    else if constexpr (std::is_same_v<T, Text>) return "string";
    else if constexpr (std::is_same_v<T, Engine::Vector2>) return "Vector2";
    else if constexpr (std::is_same_v<T, Engine::Vector3>) return "Vector3";
    else if constexpr (std::is_same_v<T, Engine::Vector4>) return "Vector4";
    else if constexpr (std::is_same_v<T, Engine::Quaternion>) return "Quaternion";
    else if constexpr (std::is_same_v<T, Engine::Color>) return "Color";
    else if constexpr (std::is_same_v<T, Color32>) return "Color32";
    else if constexpr (std::is_same_v<T, Engine::AnimationCurve>) return "AnimationCurve";
    else if constexpr (std::is_same_v<T, EntityHandle>) return "Entity";
    else if constexpr (std::is_same_v<T, TransformHandle>) return "Transform";
    else if constexpr (std::is_same_v<T, ObjectHandle>) return "Object";
    else if constexpr (std::is_same_v<T, AudioClipHandle>) return "AudioClip";
    else if constexpr (IsHandle<T>::value) return IsHandle<T>::Target::kTypeName;
    else return T::kTypeName;  // any other type names itself
}

/// The text of a value: numbers in shortest round-trip form, "null" for absent text and handles.
std::string ToText(bool value);
std::string ToText(std::uint8_t value);
std::string ToText(std::int8_t value);
std::string ToText(char16_t value);
std::string ToText(std::int16_t value);
std::string ToText(std::uint16_t value);
std::string ToText(std::int32_t value);
std::string ToText(std::uint32_t value);
std::string ToText(std::int64_t value);
std::string ToText(std::uint64_t value);
std::string ToText(float value);
std::string ToText(double value);
std::string ToText(const std::string& value);
std::string ToText(const Text& value);
std::string ToText(const Engine::Vector2& value);
std::string ToText(const Engine::Vector3& value);
std::string ToText(const Engine::Vector4& value);
std::string ToText(const Engine::Quaternion& value);
std::string ToText(const Engine::Color& value);
std::string ToText(const Color32& value);
std::string ToText(const Engine::AnimationCurve& value);
std::string ToText(const TransformHandle& value);
std::string ToText(const Engine::Object* value);
template <class T>
std::string ToText(const Engine::Handle<T>& value) {
    return ToText(static_cast<const Engine::Object*>(value.Get()));
}

/// UTF-8 encoding of one 16-bit character (a lone surrogate becomes U+FFFD).
std::string Utf8(char16_t value);

}  // namespace Relay
