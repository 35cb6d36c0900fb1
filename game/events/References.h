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

// The reference family, one per variable class (IntReference, ...).
#define RELAY_REFERENCE(Prefix, T, Name)                                                       \
    class Prefix##Reference final : public Reference<T, Prefix##Variable, Prefix##Reference> { \
    public:                                                                                    \
        using Reference::Reference;                                                            \
    };
RELAY_VALUE_TYPES(RELAY_REFERENCE, RELAY_REFERENCE)
#undef RELAY_REFERENCE

}  // namespace Relay
