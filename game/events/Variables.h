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

/// Value types whose variables the editor shows read-only whatever `_readOnly` holds; assignments
/// still test the field, as for every variable.
template <class T>
inline constexpr bool kShownReadOnly = false;
template <>
inline constexpr bool kShownReadOnly<SceneInfo> = true;

/// A variable holding a T.
template <class T>
class Variable : public BaseVariable {
public:
    using ValueType = T;

    bool IsClamped() const override { return _isClamped; }
    bool Clampable() const override { return kClampable<T>; }
    bool ReadOnly() const override { return kShownReadOnly<T> || _readOnly; }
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

// The variable family, one asset class per value type (IntVariable, ...).
#define RELAY_VARIABLE(Prefix, T, Name)                                   \
    class Prefix##Variable final : public Variable<T> {                   \
    public:                                                               \
        static constexpr std::string_view kTypeName = #Prefix "Variable"; \
    };                                                                    \
    extern template class Variable<T>;
RELAY_VALUE_TYPES(RELAY_VARIABLE, RELAY_VARIABLE)
#undef RELAY_VARIABLE

}  // namespace Relay
