#pragma once
// References: values embedded in behaviours and assets that stand either for a constant typed in
// place or for a variable asset, chosen per field in the editor.
#include "game/events/Variables.h"

namespace Relay {

/// The common base of every reference.
class BaseReference {
public:
    virtual ~BaseReference() = default;
};

/// A reference to a TBase constant or to a TVariable; `Self` is the concrete reference class.
template <class TBase, class TVariable, class Self>
class Reference : public BaseReference {
public:
    /// No constant chosen and no variable set.
    Reference() = default;
    /// Stands for the constant `value`.
    explicit Reference(const TBase& value) : _useConstant(true), _constantValue(value) {}

    /// The constant when chosen or when no variable is set (absent or destroyed), else the variable's value.
    const TBase& Value() const {
        const TVariable* v = _variable.Get();
        return _useConstant || !v ? _constantValue : v->Value();
    }
    /// Assigns the variable (with its read-only, clamping and raising rules) when one is set and the
    /// constant is not chosen; otherwise switches to the constant `value`.
    void SetValue(const TBase& value) {
        TVariable* v = _variable.Get();
        if (!_useConstant && v) {
            v->SetValue(value);
            return;
        }
        _useConstant = true;
        _constantValue = value;
    }
    /// True when the constant is chosen or a variable is set.
    bool IsValueDefined() const { return _useConstant || _variable.Alive(); }
    /// A new reference with the same choice, constant and (shared) variable.
    Self CreateCopy() const {
        Self copy;
        copy._useConstant = _useConstant;
        copy._constantValue = _constantValue;
        copy._variable = _variable;
        return copy;
    }

    // Listener operations go to the variable whenever one is set, whatever the choice; else ignored.
    void AddListener(IGameEventListener& listener) {
        if (TVariable* v = _variable.Get()) v->AddListener(listener);
    }
    void RemoveListener(IGameEventListener& listener) {
        if (TVariable* v = _variable.Get()) v->RemoveListener(listener);
    }
    void AddListener(const Action& action) {
        if (TVariable* v = _variable.Get()) v->AddListener(action);
    }
    void RemoveListener(const Action& action) {
        if (TVariable* v = _variable.Get()) v->RemoveListener(action);
    }

    /// The text of Value().
    std::string ToString() const { return ToText(Value()); }
    operator const TBase&() const { return Value(); }  // NOLINT: a reference reads as its value

    bool _useConstant = false;
    TBase _constantValue{};
    Engine::Handle<TVariable> _variable;
};

// The reference family, one per variable class.
class BoolReference final : public Reference<bool, BoolVariable, BoolReference> { using Reference::Reference; };
class ByteReference final : public Reference<std::uint8_t, ByteVariable, ByteReference> { using Reference::Reference; };
class SByteReference final : public Reference<std::int8_t, SByteVariable, SByteReference> { using Reference::Reference; };
class CharReference final : public Reference<char16_t, CharVariable, CharReference> { using Reference::Reference; };
class ShortReference final : public Reference<std::int16_t, ShortVariable, ShortReference> { using Reference::Reference; };
class UShortReference final : public Reference<std::uint16_t, UShortVariable, UShortReference> { using Reference::Reference; };
class IntReference final : public Reference<std::int32_t, IntVariable, IntReference> { using Reference::Reference; };
class UIntReference final : public Reference<std::uint32_t, UIntVariable, UIntReference> { using Reference::Reference; };
class LongReference final : public Reference<std::int64_t, LongVariable, LongReference> { using Reference::Reference; };
class ULongReference final : public Reference<std::uint64_t, ULongVariable, ULongReference> { using Reference::Reference; };
class FloatReference final : public Reference<float, FloatVariable, FloatReference> { using Reference::Reference; };
class DoubleReference final : public Reference<double, DoubleVariable, DoubleReference> { using Reference::Reference; };
class StringReference final : public Reference<Text, StringVariable, StringReference> { using Reference::Reference; };
class Vector2Reference final : public Reference<Engine::Vector2, Vector2Variable, Vector2Reference> { using Reference::Reference; };
class Vector3Reference final : public Reference<Engine::Vector3, Vector3Variable, Vector3Reference> { using Reference::Reference; };
class Vector4Reference final : public Reference<Engine::Vector4, Vector4Variable, Vector4Reference> { using Reference::Reference; };
class QuaternionReference final : public Reference<Engine::Quaternion, QuaternionVariable, QuaternionReference> { using Reference::Reference; };
class ColorReference final : public Reference<Engine::Color, ColorVariable, ColorReference> { using Reference::Reference; };
class Color32Reference final : public Reference<Color32, Color32Variable, Color32Reference> { using Reference::Reference; };
class EntityReference final : public Reference<EntityHandle, EntityVariable, EntityReference> { using Reference::Reference; };
class TransformReference final : public Reference<TransformHandle, TransformVariable, TransformReference> { using Reference::Reference; };
class ObjectReference final : public Reference<ObjectHandle, ObjectVariable, ObjectReference> { using Reference::Reference; };
class AnimationCurveReference final : public Reference<Engine::AnimationCurve, AnimationCurveVariable, AnimationCurveReference> { using Reference::Reference; };
class AudioClipReference final : public Reference<AudioClipHandle, AudioClipVariable, AudioClipReference> { using Reference::Reference; };
class SceneReference final : public Reference<SceneInfo, SceneVariable, SceneReference> { using Reference::Reference; };

}  // namespace Relay
