#pragma once
// Variables: data assets holding one shared value. Every assignment raises the variable as a
// no-argument event, also when it was refused (read-only) or left the value unchanged. Numeric
// variables can clamp assignments into an editor-set range.
#include <any>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "engine/core/Errors.h"
#include "game/events/GameEvents.h"

namespace Relay {

/// A value of the wrong type was given where a dynamically typed value is accepted.
class TypeMismatchError : public Engine::EngineError {
public:
    using Engine::EngineError::EngineError;
};

/// The dynamically typed view of a variable.
class BaseVariable : public GameEventBase {
public:
    /// Whether assignments are clamped (only effective where the type is clampable).
    virtual bool IsClamped() const = 0;
    /// Whether the value type can be clamped.
    virtual bool Clampable() const = 0;
    /// Whether the editor shows the variable read-only.
    virtual bool ReadOnly() const = 0;
    /// The value type.
    virtual const std::type_info& Type() const = 0;
    /// The value, dynamically typed.
    virtual std::any BaseValue() const = 0;
    /// Assigns a dynamically typed value converted to the value type (FromDynamic: a plain string
    /// for text, a pointer for a handle); a value of another type throws TypeMismatchError and stores
    /// and raises nothing.
    virtual void SetBaseValue(const std::any& value) = 0;
};

/// Whether a value type orders numerically and so can be clamped.
template <class T>
inline constexpr bool kClampable =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t>;

/// A variable holding a T.
template <class T>
class Variable : public BaseVariable {
public:
    using ValueType = T;

    bool IsClamped() const override { return _isClamped; }
    bool Clampable() const override { return kClampable<T>; }
    bool ReadOnly() const override { return _readOnly; }
    const std::type_info& Type() const override { return typeid(T); }
    std::any BaseValue() const override { return _value; }
    void SetBaseValue(const std::any& value) override;

    /// The current value.
    virtual const T& Value() const { return _value; }
    /// Assigns: stores ResolveValue(value), then raises the variable.
    virtual void SetValue(const T& value);
    /// The range bounds when the type is clampable, the zero value otherwise.
    virtual T MinClampValue() const;
    virtual T MaxClampValue() const;
    /// What an assignment of `value` would store: the current value when read-only (logging the
    /// read-only warning when enabled), the clamped value when clamping, else `value`. Stores nothing.
    virtual T ResolveValue(const T& value) const;
    virtual T ResolveValue(const Variable<T>& other) const { return ResolveValue(other.Value()); }
    /// Clamps into [MinClampValue, MaxClampValue], lower bound first, NaN below every number;
    /// unchanged for types that are not clampable.
    virtual T ClampValue(const T& value) const;

    /// The text of the value ("null" for absent text and handles).
    std::string ToString() const override;
    operator const T&() const { return Value(); }  // NOLINT: a variable reads as its value

    T _value{};
    bool _readOnly = false;
    bool _raiseWarning = true;
    bool _isClamped = false;
    T _minClampedValue{};
    T _maxClampedValue{};
};

/// Describes a scene of the build for a SceneVariable.
class SceneInfo {
public:
    static constexpr std::string_view kTypeName = "SceneInfo";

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

/// The scene's name.
std::string ToText(const SceneInfo& value);

// The variable family, one asset class per value type.
class BoolVariable final : public Variable<bool> {};
class ByteVariable final : public Variable<std::uint8_t> {};
class SByteVariable final : public Variable<std::int8_t> {};
class CharVariable final : public Variable<char16_t> {};
class ShortVariable final : public Variable<std::int16_t> {};
class UShortVariable final : public Variable<std::uint16_t> {};
class IntVariable final : public Variable<std::int32_t> {};
class UIntVariable final : public Variable<std::uint32_t> {};
class LongVariable final : public Variable<std::int64_t> {};
class ULongVariable final : public Variable<std::uint64_t> {};
class FloatVariable final : public Variable<float> {};
class DoubleVariable final : public Variable<double> {};
class StringVariable final : public Variable<Text> {};
class Vector2Variable final : public Variable<Engine::Vector2> {};
class Vector3Variable final : public Variable<Engine::Vector3> {};
class Vector4Variable final : public Variable<Engine::Vector4> {};
class QuaternionVariable final : public Variable<Engine::Quaternion> {};
class ColorVariable final : public Variable<Engine::Color> {};
class Color32Variable final : public Variable<Color32> {};
class EntityVariable final : public Variable<EntityHandle> {};
class TransformVariable final : public Variable<TransformHandle> {};
class ObjectVariable final : public Variable<ObjectHandle> {};
class AnimationCurveVariable final : public Variable<Engine::AnimationCurve> {};
class AudioClipVariable final : public Variable<AudioClipHandle> {};
/// Shown read-only in the editor; assignments still test the `_readOnly` field like every variable.
class SceneVariable final : public Variable<SceneInfo> {
public:
    static constexpr std::string_view kTypeName = "SceneVariable";
    bool ReadOnly() const override { return true; }
};

extern template class Variable<bool>;
extern template class Variable<std::uint8_t>;
extern template class Variable<std::int8_t>;
extern template class Variable<char16_t>;
extern template class Variable<std::int16_t>;
extern template class Variable<std::uint16_t>;
extern template class Variable<std::int32_t>;
extern template class Variable<std::uint32_t>;
extern template class Variable<std::int64_t>;
extern template class Variable<std::uint64_t>;
extern template class Variable<float>;
extern template class Variable<double>;
extern template class Variable<Text>;
extern template class Variable<Engine::Vector2>;
extern template class Variable<Engine::Vector3>;
extern template class Variable<Engine::Vector4>;
extern template class Variable<Engine::Quaternion>;
extern template class Variable<Engine::Color>;
extern template class Variable<Color32>;
extern template class Variable<EntityHandle>;
extern template class Variable<TransformHandle>;
extern template class Variable<ObjectHandle>;
extern template class Variable<AudioClipHandle>;
extern template class Variable<Engine::AnimationCurve>;
extern template class Variable<SceneInfo>;

}  // namespace Relay
