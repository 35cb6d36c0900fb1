#include "game/events/Variables.h"

#include <cmath>

#include "engine/core/Log.h"

namespace Relay {

namespace {

// The ordering clamping uses: NaN orders below every number and equal to itself.
template <class T>
bool OrdersBelow(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a)) return !std::isnan(b);
        if (std::isnan(b)) return false;
    }
    return a < b;
}

}  // namespace

template <class T>
void Variable<T>::SetBaseValue(const std::any& value) {
    const T* typed = std::any_cast<T>(&value);
    if (!typed) {
        throw TypeMismatchError(TypeName() + " '" + Name() + "': cannot assign a value of type " +
                                Engine::detail::DemangledName(value.type().name()) + " to a variable of " +
                                std::string(ValueTypeName<T>()));
    }
    SetValue(*typed);
}

template <class T>
void Variable<T>::SetValue(const T& value) {
    _value = ResolveValue(value);
    Raise();
}

template <class T>
T Variable<T>::MinClampValue() const {
    if constexpr (kClampable<T>) return _minClampedValue;
    else return T{};
}

template <class T>
T Variable<T>::MaxClampValue() const {
    if constexpr (kClampable<T>) return _maxClampedValue;
    else return T{};
}

template <class T>
T Variable<T>::ResolveValue(const T& value) const {
    if (_readOnly) {
        if (_raiseWarning) Engine::Log::Warning("Tried to set value on " + Name() + ", but value is readonly!", this);
        return _value;
    }
    if (Clampable() && IsClamped()) return ClampValue(value);
    return value;
}

template <class T>
T Variable<T>::ClampValue(const T& value) const {
    if constexpr (kClampable<T>) {
        const T lo = MinClampValue();
        const T hi = MaxClampValue();
        if (OrdersBelow(value, lo)) return lo;  // the lower bound wins when the range is inverted
        if (OrdersBelow(hi, value)) return hi;
    }
    return value;
}

template <class T>
std::string Variable<T>::ToString() const {
    return ToText(_value);
}

std::string ToText(const SceneInfo& value) { return value.SceneName(); }

template class Variable<bool>;
template class Variable<std::uint8_t>;
template class Variable<std::int8_t>;
template class Variable<char16_t>;
template class Variable<std::int16_t>;
template class Variable<std::uint16_t>;
template class Variable<std::int32_t>;
template class Variable<std::uint32_t>;
template class Variable<std::int64_t>;
template class Variable<std::uint64_t>;
template class Variable<float>;
template class Variable<double>;
template class Variable<Text>;
template class Variable<Engine::Vector2>;
template class Variable<Engine::Vector3>;
template class Variable<Engine::Vector4>;
template class Variable<Engine::Quaternion>;
template class Variable<Engine::Color>;
template class Variable<Color32>;
template class Variable<EntityHandle>;
template class Variable<TransformHandle>;
template class Variable<ObjectHandle>;
template class Variable<Engine::AnimationCurve>;
template class Variable<SceneInfo>;

}  // namespace Relay
