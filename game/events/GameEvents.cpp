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
ListenerEntry<L> MakeEntry(L& listener, Engine::Object& event) {
    // A listener that is also an engine object is tracked by handle: a destroyed one is caught, not called.
    Engine::Object* object = dynamic_cast<Engine::Object*>(&listener);
    return {&listener, Engine::Handle<Engine::Object>(object ? object : &event)};
}

template <class Entry, class Key>
bool Matches(const Entry& entry, const Key& key) {
    if constexpr (requires { entry.listener; }) return entry.listener == key;
    else return entry == key;
}

template <class L>
[[noreturn, gnu::noinline, gnu::cold]] void DropDeadListener(ReceiverList<ListenerEntry<L>>& list, std::size_t index,
                                                             const Engine::Object& event) {
    list.EraseAt(index);
    throw Engine::MissingReferenceError(
        event.TypeName() + " '" + event.Name() +
        "': a listener object was destroyed without removing itself; it has been removed");
}

// A listener whose engine object is gone is dropped and reported, never called.
template <class L, class Call>
[[gnu::always_inline]] inline void TellListeners(ReceiverList<ListenerEntry<L>>& list, const Engine::Object& event,
                                                 Call call) {
    list.WalkDown([call](const ListenerEntry<L>& entry) { call(*entry.listener); },
                  [&list, &event](const ListenerEntry<L>&, std::size_t index) { DropDeadListener(list, index, event); });
}

// A callback whose receiver is gone reports it from its own checked call.
template <class... Args>
[[gnu::always_inline]] inline void TellActions(ReceiverList<Callback<Args...>>& list, const Args&... args) {
    list.WalkDown([&](const Callback<Args...>& a) { a.CallAlive(args...); },
                  [&](const Callback<Args...>& a, std::size_t) { a(args...); });
}

}  // namespace

template <class Entry>
template <class Key>
void ReceiverList<Entry>::AddUnique(const Key& key, Entry entry) {
    for (const Entry& e : entries_)
        if (Matches(e, key)) return;
    entries_.push_back(std::move(entry));
    Changed();
}

template <class Entry>
template <class Key>
void ReceiverList<Entry>::RemoveOne(const Key& key) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (Matches(entries_[i], key)) return EraseAt(i);
}

template <class Entry>
void ReceiverList<Entry>::EraseAt(std::size_t index) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    Changed();
}

template <class Entry>
void ReceiverList<Entry>::Clear() {
    entries_.clear();
    Changed();
}

template <class Entry>
bool ReceiverList<Entry>::VerifyAlive(std::uint64_t count) {
    for (const Entry& e : entries_)
        if (!e.Alive()) return false;
    verified_ = count;
    return true;
}

template <class Entry>
template <class Tell, class Dead>
[[gnu::always_inline]] inline void ReceiverList<Entry>::WalkDown(Tell tell, Dead dead) {
    const Entry* const first = entries_.data();
    const Entry* at = first + entries_.size();
    if (at == first) return;
    const std::uint64_t seen = Engine::ChangeCount();
    if (verified_ != seen && !VerifyAlive(seen)) [[unlikely]]
        return WalkChecked(entries_.size(), seen, tell, dead);
    // Every entry is alive and stays so, and the list stays where it is, until the change count
    // moves: a call may destroy an object or change a list, so the count is compared after each call.
    // Only what a call needs is read from an entry, before the call.
    do {
        --at;
        const auto left = static_cast<std::size_t>(at - first);  // entries still to tell
        tell(*at);
        if (Engine::ChangeCount() != seen) [[unlikely]]
            return WalkChecked(left, seen, tell, dead);
    } while (at != first);
}

template <class Entry>
template <class Tell, class Dead>
[[gnu::noinline]] void ReceiverList<Entry>::WalkChecked(std::size_t index, std::uint64_t seen, Tell tell, Dead dead) {
    while (index != 0) {
        --index;
        if (Engine::ChangeCount() != seen) {
            // Go on at the same index in the list as it now is (the same entry when the move was
            // not this list's); indices past its end are skipped.
            seen = Engine::ChangeCount();
            const std::size_t size = entries_.size();
            if (size == 0) return;
            index = std::min(index, size - 1);
        }
        const Entry& entry = entries_[index];
        if (entry.Alive()) [[likely]]
            tell(entry);
        else
            dead(entry, index);
    }
}

}  // namespace detail

void GameEventBase::Raise() {
    detail::TellListeners(_listeners, *this, [](IGameEventListener& l) { l.OnEventRaised(); });
    detail::TellActions(_actions);
    // A subject without observers has nothing to tell; a disposed one still reports its misuse.
    if (!subject.Idle()) subject.OnNext(Engine::Rx::unit);
}

void GameEventBase::AddListener(IGameEventListener& listener) {
    _listeners.AddUnique(&listener, detail::MakeEntry(listener, *this));
}
void GameEventBase::RemoveListener(IGameEventListener& listener) { _listeners.RemoveOne(&listener); }
void GameEventBase::AddListener(const Action& action) { _actions.AddUnique(action, action); }
void GameEventBase::RemoveListener(const Action& action) { _actions.RemoveOne(action); }

void GameEventBase::RemoveAll() {
    _listeners.Clear();
    _actions.Clear();
}

template <class T>
void TypedGameEventBase<T>::Raise(const T& value) {
    detail::TellListeners(_typedListeners, *this, [&](ITypedGameEventListener<T>& l) { l.OnEventRaised(value); });
    detail::TellListeners(_listeners, *this, [](IGameEventListener& l) { l.OnEventRaised(); });
    detail::TellActions(_typedActions, value);
    detail::TellActions(_actions);
    if (!subject.Idle()) subject.OnNext(value);
}

template <class T>
void TypedGameEventBase<T>::AddListener(ITypedGameEventListener<T>& listener) {
    _typedListeners.AddUnique(&listener, detail::MakeEntry(listener, *this));
}
template <class T>
void TypedGameEventBase<T>::RemoveListener(ITypedGameEventListener<T>& listener) {
    _typedListeners.RemoveOne(&listener);
}
template <class T>
void TypedGameEventBase<T>::AddListener(const TypedAction<T>& action) {
    _typedActions.AddUnique(action, action);
}
template <class T>
void TypedGameEventBase<T>::RemoveListener(const TypedAction<T>& action) {
    _typedActions.RemoveOne(action);
}

template <class T>
std::string TypedGameEventBase<T>::ToString() const {
    return "GameEventBase<" + std::string(ValueTypeName<T>()) + ">";
}

#define RELAY_TYPED_EVENT(Prefix, T, Name) template class TypedGameEventBase<T>;
    RELAY_VALUE_TYPES(RELAY_NO_ROW, RELAY_TYPED_EVENT)
#undef RELAY_TYPED_EVENT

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

// Registers one row of the value type list.
#define RELAY_TYPED_EVENT(Prefix, T, Name) RegisterTypedEvent<Prefix##GameEvent>(r, #Prefix "GameEvent");
void RegisterGameEventTypes(Engine::TypeRegistry& r) {
    r.Abstract<GameEventBase>("Relay.GameEventBase")
        .Base<RelayBaseObject>()
        .Operation("Raise", static_cast<void (GameEventBase::*)()>(&GameEventBase::Raise))
        .Operation("RemoveAll", &GameEventBase::RemoveAll);
    r.Asset<GameEvent>("Relay.GameEvent").Base<GameEventBase>();
    RELAY_VALUE_TYPES(RELAY_NO_ROW, RELAY_TYPED_EVENT)
}
#undef RELAY_TYPED_EVENT

}  // namespace Relay
