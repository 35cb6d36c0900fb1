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
template class Variable<AudioClipHandle>;
template class Variable<Engine::AnimationCurve>;
template class Variable<SceneInfo>;

}  // namespace Relay

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {
namespace {

template <class V>
void RegisterVariable(Engine::TypeRegistry& r, const char* name) {
    using Var = Variable<typename V::ValueType>;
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
    RegisterVariable<BoolVariable>(r, "BoolVariable");
    RegisterVariable<ByteVariable>(r, "ByteVariable");
    RegisterVariable<SByteVariable>(r, "SByteVariable");
    RegisterVariable<CharVariable>(r, "CharVariable");
    RegisterVariable<ShortVariable>(r, "ShortVariable");
    RegisterVariable<UShortVariable>(r, "UShortVariable");
    RegisterVariable<IntVariable>(r, "IntVariable");
    RegisterVariable<UIntVariable>(r, "UIntVariable");
    RegisterVariable<LongVariable>(r, "LongVariable");
    RegisterVariable<ULongVariable>(r, "ULongVariable");
    RegisterVariable<FloatVariable>(r, "FloatVariable");
    RegisterVariable<DoubleVariable>(r, "DoubleVariable");
    RegisterVariable<StringVariable>(r, "StringVariable");
    RegisterVariable<Vector2Variable>(r, "Vector2Variable");
    RegisterVariable<Vector3Variable>(r, "Vector3Variable");
    RegisterVariable<Vector4Variable>(r, "Vector4Variable");
    RegisterVariable<QuaternionVariable>(r, "QuaternionVariable");
    RegisterVariable<ColorVariable>(r, "ColorVariable");
    RegisterVariable<Color32Variable>(r, "Color32Variable");
    RegisterVariable<EntityVariable>(r, "EntityVariable");
    RegisterVariable<TransformVariable>(r, "TransformVariable");
    RegisterVariable<ObjectVariable>(r, "ObjectVariable");
    RegisterVariable<AnimationCurveVariable>(r, "AnimationCurveVariable");
    RegisterVariable<AudioClipVariable>(r, "AudioClipVariable");
    RegisterVariable<SceneVariable>(r, "SceneVariable");
}

}  // namespace Relay
