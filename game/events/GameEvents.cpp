#include "game/events/GameEvents.h"

#include <algorithm>

#include "engine/core/Errors.h"

namespace Relay {

namespace detail {

[[noreturn]] void ThrowDeadReceiver(const std::type_info& operation) {
    throw Engine::MissingReferenceError("callback " + Engine::detail::DemangledName(operation.name()) +
                                        ": its receiver was destroyed while the callback was still registered");
}

namespace {

template <class L>
ListenerEntry<L> MakeEntry(L& listener) {
    // A listener that is also an engine object is tracked by handle: a destroyed one is caught, not called.
    return {&listener, Engine::Handle<Engine::Object>(dynamic_cast<Engine::Object*>(&listener))};
}

template <class Entry, class Key>
auto Find(std::vector<Entry>& list, const Key& key) {
    return std::find_if(list.begin(), list.end(), [&](const Entry& e) {
        if constexpr (requires { e.listener; }) return e.listener == key;
        else return e == key;
    });
}

template <class Entry, class Key>
void AddUnique(std::vector<Entry>& list, const Key& key, Entry entry) {
    if (Find(list, key) == list.end()) list.push_back(std::move(entry));
}

template <class Entry, class Key>
void RemoveOne(std::vector<Entry>& list, const Key& key) {
    const auto it = Find(list, key);
    if (it != list.end()) list.erase(it);
}

// Walks the live list from its last entry down. Each entry is copied before the call, which may change
// the list; an index beyond a list shortened by the call is skipped, never read.
template <class Entry, class Call>
void WalkDown(std::vector<Entry>& list, const Engine::Object& event, Call call) {
    for (std::size_t i = list.size(); i-- > 0;) {
        if (i >= list.size()) continue;
        const Entry entry = list[i];
        if constexpr (requires { entry.listener; }) {
            if (!entry.object.Empty() && !entry.object.Alive()) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                throw Engine::MissingReferenceError(
                    event.TypeName() + " '" + event.Name() +
                    "': a listener object was destroyed without removing itself; it has been removed");
            }
            call(*entry.listener);
        } else {
            call(entry);
        }
    }
}

}  // namespace
}  // namespace detail

void GameEventBase::Raise() {
    NotifyListeners();
    NotifyActions();
    subject.OnNext(Engine::Rx::unit);
}

void GameEventBase::NotifyListeners() {
    detail::WalkDown(_listeners, *this, [](IGameEventListener& l) { l.OnEventRaised(); });
}
void GameEventBase::NotifyActions() {
    detail::WalkDown(_actions, *this, [](const Action& a) { a(); });
}

void GameEventBase::AddListener(IGameEventListener& listener) {
    detail::AddUnique(_listeners, &listener, detail::MakeEntry(listener));
}
void GameEventBase::RemoveListener(IGameEventListener& listener) { detail::RemoveOne(_listeners, &listener); }
void GameEventBase::AddListener(const Action& action) { detail::AddUnique(_actions, action, action); }
void GameEventBase::RemoveListener(const Action& action) { detail::RemoveOne(_actions, action); }

void GameEventBase::RemoveAll() {
    _listeners.clear();
    _actions.clear();
}

template <class T>
void TypedGameEventBase<T>::Raise(const T& value) {
    detail::WalkDown(_typedListeners, *this, [&](ITypedGameEventListener<T>& l) { l.OnEventRaised(value); });
    NotifyListeners();
    detail::WalkDown(_typedActions, *this, [&](const TypedAction<T>& a) { a(value); });
    NotifyActions();
    subject.OnNext(value);
}

template <class T>
void TypedGameEventBase<T>::AddListener(ITypedGameEventListener<T>& listener) {
    detail::AddUnique(_typedListeners, &listener, detail::MakeEntry(listener));
}
template <class T>
void TypedGameEventBase<T>::RemoveListener(ITypedGameEventListener<T>& listener) {
    detail::RemoveOne(_typedListeners, &listener);
}
template <class T>
void TypedGameEventBase<T>::AddListener(const TypedAction<T>& action) {
    detail::AddUnique(_typedActions, action, action);
}
template <class T>
void TypedGameEventBase<T>::RemoveListener(const TypedAction<T>& action) {
    detail::RemoveOne(_typedActions, action);
}

template <class T>
std::string TypedGameEventBase<T>::ToString() const {
    return "GameEventBase<" + std::string(ValueTypeName<T>()) + ">";
}

template class TypedGameEventBase<bool>;
template class TypedGameEventBase<std::uint8_t>;
template class TypedGameEventBase<std::int8_t>;
template class TypedGameEventBase<char16_t>;
template class TypedGameEventBase<std::int16_t>;
template class TypedGameEventBase<std::uint16_t>;
template class TypedGameEventBase<std::int32_t>;
template class TypedGameEventBase<std::uint32_t>;
template class TypedGameEventBase<std::int64_t>;
template class TypedGameEventBase<std::uint64_t>;
template class TypedGameEventBase<float>;
template class TypedGameEventBase<double>;
template class TypedGameEventBase<Text>;
template class TypedGameEventBase<Engine::Vector2>;
template class TypedGameEventBase<Engine::Vector3>;
template class TypedGameEventBase<Engine::Vector4>;
template class TypedGameEventBase<Engine::Quaternion>;
template class TypedGameEventBase<EntityHandle>;
template class TypedGameEventBase<TransformHandle>;
template class TypedGameEventBase<ObjectHandle>;

}  // namespace Relay

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {
namespace {

template <class E>
void RegisterTypedEvent(Engine::TypeRegistry& r, const char* name) {
    using T = typename E::ValueType;
    using Typed = TypedGameEventBase<T>;
    r.Asset<E>(std::string("Relay.") + name)
        .template Base<GameEventBase>()
        .Field("_debugValue", &Typed::_debugValue)
        .Operation("Raise", static_cast<void (Typed::*)(const T&)>(&Typed::Raise));
}

}  // namespace

void RegisterGameEventTypes(Engine::TypeRegistry& r) {
    r.Abstract<GameEventBase>("Relay.GameEventBase")
        .Base<RelayBaseObject>()
        .Operation("Raise", static_cast<void (GameEventBase::*)()>(&GameEventBase::Raise))
        .Operation("RemoveAll", &GameEventBase::RemoveAll);
    r.Asset<GameEvent>("Relay.GameEvent").Base<GameEventBase>();
    RegisterTypedEvent<BoolGameEvent>(r, "BoolGameEvent");
    RegisterTypedEvent<ByteGameEvent>(r, "ByteGameEvent");
    RegisterTypedEvent<SByteGameEvent>(r, "SByteGameEvent");
    RegisterTypedEvent<CharGameEvent>(r, "CharGameEvent");
    RegisterTypedEvent<ShortGameEvent>(r, "ShortGameEvent");
    RegisterTypedEvent<UShortGameEvent>(r, "UShortGameEvent");
    RegisterTypedEvent<IntGameEvent>(r, "IntGameEvent");
    RegisterTypedEvent<UIntGameEvent>(r, "UIntGameEvent");
    RegisterTypedEvent<LongGameEvent>(r, "LongGameEvent");
    RegisterTypedEvent<ULongGameEvent>(r, "ULongGameEvent");
    RegisterTypedEvent<FloatGameEvent>(r, "FloatGameEvent");
    RegisterTypedEvent<DoubleGameEvent>(r, "DoubleGameEvent");
    RegisterTypedEvent<StringGameEvent>(r, "StringGameEvent");
    RegisterTypedEvent<Vector2GameEvent>(r, "Vector2GameEvent");
    RegisterTypedEvent<Vector3GameEvent>(r, "Vector3GameEvent");
    RegisterTypedEvent<Vector4GameEvent>(r, "Vector4GameEvent");
    RegisterTypedEvent<QuaternionGameEvent>(r, "QuaternionGameEvent");
    RegisterTypedEvent<EntityGameEvent>(r, "EntityGameEvent");
    RegisterTypedEvent<TransformGameEvent>(r, "TransformGameEvent");
    RegisterTypedEvent<ObjectGameEvent>(r, "ObjectGameEvent");
}

}  // namespace Relay
