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

/// Describes a scene of the build for a SceneVariable.
class SceneInfo {
public:
    const std::string& SceneName() const { return _sceneName; }
    int SceneIndex() const { return _sceneIndex; }
    void SetSceneIndex(int index) { _sceneIndex = index; }
    /// True when the scene has a place in the build list.
    bool IsSceneInBuildSettings() const { return _sceneIndex != -1; }
    bool IsSceneEnabled() const { return _isSceneEnabled; }
    void SetIsSceneEnabled(bool enabled) { _isSceneEnabled = enabled; }

    friend bool operator==(const SceneInfo&, const SceneInfo&) = default;

    std::string _sceneName;
    int _sceneIndex = -1;
    bool _isSceneEnabled = false;
};

// Every value type of the families, in the order content and the registry list them. A row is
// WithEvents(Prefix, T, Name) for a type with typed events and listeners besides variables, references
// and collections, ValuesOnly(Prefix, T, Name) for one without. `Prefix` begins the names of the
// family members (Int: IntGameEvent, IntGameEventListener, IntResponse, IntVariable, IntReference,
// IntCollection); `Name` names T in "GameEventBase<...>" and "Collection<...>". Each family expands
// the list once, into its classes and once more into their registration. A new value type is one row
// here, plus its ToText below and, where the registry has none, its content reader (Registration.h).
#define RELAY_VALUE_TYPES(ValuesOnly, WithEvents)                                                            \
    WithEvents(Bool, bool, "bool") WithEvents(Byte, std::uint8_t, "byte")                                    \
    WithEvents(SByte, std::int8_t, "sbyte") WithEvents(Char, char16_t, "char")                               \
    WithEvents(Short, std::int16_t, "short") WithEvents(UShort, std::uint16_t, "ushort")                     \
    WithEvents(Int, std::int32_t, "int") WithEvents(UInt, std::uint32_t, "uint")                             \
    WithEvents(Long, std::int64_t, "long") WithEvents(ULong, std::uint64_t, "ulong")                         \
    WithEvents(Float, float, "float") WithEvents(Double, double, "double")                                   \
    WithEvents(String, Text, "string")                                                                       \
    WithEvents(Vector2, Engine::Vector2, "Vector2") WithEvents(Vector3, Engine::Vector3, "Vector3")          \
    WithEvents(Vector4, Engine::Vector4, "Vector4") WithEvents(Quaternion, Engine::Quaternion, "Quaternion") \
    ValuesOnly(Color, Engine::Color, "Color") ValuesOnly(Color32, Color32, "Color32")                        \
    WithEvents(Entity, EntityHandle, "Entity") WithEvents(Transform, TransformHandle, "Transform")           \
    WithEvents(Object, ObjectHandle, "Object")                                                               \
    ValuesOnly(AnimationCurve, Engine::AnimationCurve, "AnimationCurve")                                     \
    ValuesOnly(AudioClip, AudioClipHandle, "AudioClip") ValuesOnly(Scene, SceneInfo, "SceneInfo")
/// The form of Row for rows a family leaves out.
#define RELAY_NO_ROW(Prefix, T, Name)

/// The display name of a value type of the list; other types name themselves (kTypeName).
template <class T>
struct ValueTypeNameOf {};
#define RELAY_VALUE_TYPE_NAME(Prefix, T, Name)          \
    template <>                                         \
    struct ValueTypeNameOf<T> {                         \
        static constexpr std::string_view value = Name; \
    };
RELAY_VALUE_TYPES(RELAY_VALUE_TYPE_NAME, RELAY_VALUE_TYPE_NAME)
#undef RELAY_VALUE_TYPE_NAME

/// The display name of a value type, as used in "GameEventBase<...>" and "Collection<...>".
template <class T>
constexpr std::string_view ValueTypeName() {
    if constexpr (requires { ValueTypeNameOf<T>::value; }) return ValueTypeNameOf<T>::value;
    else if constexpr (IsHandle<T>::value) return IsHandle<T>::Target::kTypeName;
    else return T::kTypeName;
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
/// The scene's name.
std::string ToText(const SceneInfo& value);
template <class T>
std::string ToText(const Engine::Handle<T>& value) {
    return ToText(static_cast<const Engine::Object*>(value.Get()));
}

/// UTF-8 encoding of one 16-bit character (a lone surrogate becomes U+FFFD).
std::string Utf8(char16_t value);

}  // namespace Relay
