/*
 * Implements assignment for shared variables and registers the variable classes. Typed and dynamic
 * assignments meet in SetValue, which lets ResolveValue refuse or clamp the input, stores the
 * result and then raises the event. The value type list drives both the template instantiations
 * and the registration.
 */
#include "game/events/Variables.h"

#include <cmath>

#include "engine/core/Log.h"

namespace Relay {

namespace {

// The ordering clamping uses: NaN orders below every number and equal to itself.
template <class T>
bool OrdersBelow(const T& a, const T& b) {
    // A plain < is false whenever NaN is involved, so a NaN would slip past both tests in
    // ClampValue. With this order it lies below a range of 0 to 10 and is stored as 0.
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a)) return !std::isnan(b);
        if (std::isnan(b)) return false;
    }
    return a < b;
}

}  // namespace

template <class T>
void Variable<T>::SetBaseValue(const std::any& value) {
    // Converting before anything changes means a mismatch throws with the value untouched and no
    // event raised. An int given to a float variable is such a mismatch.
    const std::optional<T> converted = FromDynamic<T>(value);
    if (!converted) {
        throw TypeMismatchError(TypeName() + " '" + Name() + "': cannot assign a value of type " +
                                Engine::detail::DemangledName(value.type().name()) + " to a variable of " +
                                std::string(ValueTypeName<T>()));
    }
    SetValue(*converted);
}

template <class T>
void Variable<T>::SetValue(const T& value) {
    // Stored before Raise, so listeners that read the variable see the new value.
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
    // Tested before clamping, so a read-only variable keeps its value even when that lies outside
    // the range.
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
        // For a range of 0 to 10, assigning 12 gives 10; for an inverted 10 to 0, assigning 5 also
        // gives 10, through the first test.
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

// The header declares these instantiations extern and the member bodies are here, so without this
// step they would be missing at link time.
#define RELAY_VARIABLE(Prefix, T, Name) template class Variable<T>;
    RELAY_VALUE_TYPES(RELAY_VARIABLE, RELAY_VARIABLE)
#undef RELAY_VARIABLE

}  // namespace Relay

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {
namespace {

template <class V>
void RegisterVariable(Engine::TypeRegistry& r, const char* name) {
    using Var = Variable<typename V::ValueType>;
    // The clamp fields are registered for every value type, also for those such as bool where
    // ClampValue ignores them.
    r.Asset<V>(std::string("Relay.") + name)
        .template Base<BaseVariable>()
        .Field("_value", &Var::_value)
        .Field("_readOnly", &Var::_readOnly)
        .Field("_raiseWarning", &Var::_raiseWarning)
        .Field("_isClamped", &Var::_isClamped)
        .Field("_minClampedValue", &Var::_minClampedValue)
        .Field("_maxClampedValue", &Var::_maxClampedValue)
        .Operation("SetValue", &Var::SetValue);
}

}  // namespace

// Registers one row of the value type list.
#define RELAY_VARIABLE(Prefix, T, Name) RegisterVariable<Prefix##Variable>(r, #Prefix "Variable");
void RegisterVariableTypes(Engine::TypeRegistry& r) {
    r.Record<Engine::Keyframe>("Keyframe")
        .Field("time", &Engine::Keyframe::time)
        .Field("value", &Engine::Keyframe::value)
        .Field("inTangent", &Engine::Keyframe::inTangent)
        .Field("outTangent", &Engine::Keyframe::outTangent);
    r.Record<Engine::AnimationCurve>("AnimationCurve").Field("keys", &Engine::AnimationCurve::keys);
    r.Record<SceneInfo>("Relay.SceneInfo")
        .Field("_sceneName", &SceneInfo::_sceneName)
        .Field("_sceneIndex", &SceneInfo::_sceneIndex)
        .Field("_isSceneEnabled", &SceneInfo::_isSceneEnabled);

    r.Abstract<BaseVariable>("Relay.BaseVariable").Base<GameEventBase>();
    RELAY_VALUE_TYPES(RELAY_VARIABLE, RELAY_VARIABLE)
}
#undef RELAY_VARIABLE

}  // namespace Relay
