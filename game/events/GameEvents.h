#pragma once
// Game events: data assets that code raises and that listener objects, plain callbacks and
// observers hear, all inside the raise. GameEventBase carries no value; TypedGameEventBase<T> one.
//
// Order of a raise: within each kind of receiver the most recently registered is told first; listener
// objects, then callbacks, then observers; on a typed raise the typed list of a kind before its
// no-argument list. Each list is walked by index over the live list, from its last entry down, so a
// receiver may remove itself, and one added during the walk is first told at the next raise.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "game/events/Callback.h"
#include "game/events/RelayBase.h"
#include "game/events/Values.h"

namespace Relay {

/// Hears a no-argument event.
class IGameEventListener {
public:
    virtual ~IGameEventListener() = default;
    virtual void OnEventRaised() = 0;
};

/// Hears an event carrying a T.
template <class T>
class ITypedGameEventListener {
public:
    virtual ~ITypedGameEventListener() = default;
    virtual void OnEventRaised(const T& value) = 0;
};

/// A no-argument plain callback.
using Action = Callback<>;
/// A plain callback taking the raised value.
template <class T>
using TypedAction = Callback<T>;

/// The raisable, listenable side of a no-argument event.
class IGameEvent {
public:
    virtual ~IGameEvent() = default;
    virtual void Raise() = 0;
    virtual void AddListener(IGameEventListener& listener) = 0;
    virtual void RemoveListener(IGameEventListener& listener) = 0;
    virtual void RemoveAll() = 0;
};

/// The raisable, listenable side of an event carrying a T.
template <class T>
class ITypedGameEvent {
public:
    virtual ~ITypedGameEvent() = default;
    virtual void Raise(const T& value) = 0;
    virtual void AddListener(ITypedGameEventListener<T>& listener) = 0;
    virtual void RemoveListener(ITypedGameEventListener<T>& listener) = 0;
    virtual void RemoveAll() = 0;
};

namespace detail {
/// A registered listener object and the handle that says whether it may still be called: the
/// listener's own when it is an engine object, otherwise the event's (which exists while it raises),
/// so every entry costs the walk one generation compare.
template <class L>
struct ListenerEntry {
    L* listener;
    Engine::Handle<Engine::Object> life;
    /// False once the engine object behind the listener is gone.
    bool Alive() const { return life.Alive(); }
};

/// The receivers of one kind, in registration order. A raise walks the live list from its last entry
/// down while receivers may change it. Every change of a list moves the engine's change count on, as
/// every destruction does, and the list remembers the count at which it last saw every entry alive:
/// a raise looks entries up only when the count moved, and compares that one count after each call.
/// Its operations are defined with the events that use them.
template <class Entry>
class ReceiverList {
public:
    std::size_t Size() const { return entries_.size(); }
    /// Appends `entry` unless an entry matching `key` is registered.
    template <class Key>
    void AddUnique(const Key& key, Entry entry);
    /// Removes the entry matching `key`; nothing when there is none.
    template <class Key>
    void RemoveOne(const Key& key);
    /// Removes the entry at `index`.
    void EraseAt(std::size_t index);
    void Clear();
    /// Tells every entry from the last down with `tell(entry)`, or `dead(entry, index)` for one whose
    /// engine object is gone (it may drop the entry; the walk goes on if it returns). Entries are
    /// looked up one by one only once something was destroyed or a list changed. After a change the
    /// walk goes on at the next lower index of the list as it now is; indices past its new end are
    /// skipped, never read.
    template <class Tell, class Dead>
    void WalkDown(Tell tell, Dead dead);

private:
    static constexpr std::uint64_t kUnverified = ~std::uint64_t{0};
    // True when every entry is alive; remembers the change count it saw.
    bool VerifyAlive(std::uint64_t count);
    // The walk with a look-up per entry, from `index` down; `seen` is the change count the caller saw.
    template <class Tell, class Dead>
    void WalkChecked(std::size_t index, std::uint64_t seen, Tell tell, Dead dead);
    // Counts a change of the list: walks under way re-read it, every list looks its entries up again.
    void Changed() {
        Engine::NoteChange();
        verified_ = kUnverified;
    }

    std::vector<Entry> entries_;
    std::uint64_t verified_ = kUnverified;  // change count when all entries were last seen alive
};
}  // namespace detail

/// An event asset without a value. Also the base of typed events and variables. As a stream it
/// pushes the unit value at each no-argument raise.
class GameEventBase : public RelayBaseObject,
                      public IGameEvent,
                      public IStackTraceObject,
                      public Engine::Rx::IObservable<Engine::Rx::Unit> {
public:
    /// Tells the no-argument listener objects, then the no-argument callbacks, then the unit observers.
    void Raise() override;
    /// Subscribes to the unit notifications; disposing the handle ends the subscription.
    Engine::Rx::Disposable Subscribe(Engine::Rx::Observer<Engine::Rx::Unit> observer) override {
        return subject.Subscribe(std::move(observer));
    }
    /// The unit stream as a value, safe to keep after the asset is gone.
    Engine::Rx::Observable<Engine::Rx::Unit> AsObservable() const override { return subject.AsObservable(); }
    /// Registers a listener object unless it is already registered.
    void AddListener(IGameEventListener& listener) override;
    /// Unregisters a listener object; unknown ones are ignored.
    void RemoveListener(IGameEventListener& listener) override;
    /// Registers a callback unless an equal one (same receiver and operation) is registered.
    void AddListener(const Action& action);
    /// Unregisters the callback equal to `action`; unknown ones are ignored.
    void RemoveListener(const Action& action);
    /// Forgets every no-argument listener object and callback; observers stay subscribed.
    void RemoveAll() override;

    const std::vector<StackTraceEntry>& StackTraces() const override { return _stackTraces; }
    /// Stack traces are not recorded at run time.
    void AddStackTrace() override {}
    void AddStackTrace(const std::any&) override {}

    /// The asset's name.
    virtual std::string ToString() const { return Name(); }

    /// Number of registered no-argument listener objects and callbacks (for tools and tests).
    std::size_t ListenerCount() const { return _listeners.Size(); }
    std::size_t ActionCount() const { return _actions.Size(); }

    /// The observable side of no-argument raises.
    Engine::Rx::Subject<Engine::Rx::Unit> subject;

protected:
    // The typed events' raise walks these lists too.
    detail::ReceiverList<detail::ListenerEntry<IGameEventListener>> _listeners;
    detail::ReceiverList<Action> _actions;

private:
    std::vector<StackTraceEntry> _stackTraces;
};

namespace detail {
/// The typed stream side of a typed event, kept apart so its AsObservable does not clash with the unit one.
template <class T>
class TypedObservable : public Engine::Rx::IObservable<T> {
public:
    /// Subscribes to the typed values; disposing the handle ends the subscription.
    Engine::Rx::Disposable Subscribe(Engine::Rx::Observer<T> observer) override {
        return subject.Subscribe(std::move(observer));
    }
    /// The typed stream as a value, safe to keep after the asset is gone.
    Engine::Rx::Observable<T> AsObservable() const override { return subject.AsObservable(); }

    /// The observable side of typed raises.
    Engine::Rx::Subject<T> subject;
};
}  // namespace detail

/// An event asset carrying one value of type T. It is two streams: the typed one (AsObservable,
/// `subject`) pushed by Raise(value), and the inherited unit one pushed only by Raise().
template <class T>
class TypedGameEventBase : public GameEventBase, public ITypedGameEvent<T>, public detail::TypedObservable<T> {
public:
    using ValueType = T;
    using GameEventBase::AddListener;
    using GameEventBase::Raise;
    using GameEventBase::RemoveListener;
    using GameEventBase::Subscribe;
    using detail::TypedObservable<T>::Subscribe;
    using detail::TypedObservable<T>::AsObservable;
    using detail::TypedObservable<T>::subject;
    /// The inherited unit stream.
    Engine::Rx::Observable<Engine::Rx::Unit> AsUnitObservable() const { return GameEventBase::AsObservable(); }

    /// Tells typed listener objects, no-argument listener objects, typed callbacks, no-argument
    /// callbacks, then the typed observers (not the unit observers).
    void Raise(const T& value) override;
    void AddListener(ITypedGameEventListener<T>& listener) override;
    void RemoveListener(ITypedGameEventListener<T>& listener) override;
    void AddListener(const TypedAction<T>& action);
    void RemoveListener(const TypedAction<T>& action);
    /// The no-argument reset: typed listeners and callbacks are kept.
    void RemoveAll() override { GameEventBase::RemoveAll(); }

    /// "GameEventBase<" + the value type's name + ">".
    std::string ToString() const override;

    std::size_t TypedListenerCount() const { return _typedListeners.Size(); }
    std::size_t TypedActionCount() const { return _typedActions.Size(); }

    /// Editor tooling raises the event by hand with this value; nothing reads it at run time.
    T _debugValue{};

private:
    detail::ReceiverList<detail::ListenerEntry<ITypedGameEventListener<T>>> _typedListeners;
    detail::ReceiverList<TypedAction<T>> _typedActions;
};

/// The event asset for no-argument events.
class GameEvent final : public GameEventBase {};

// The typed event family, one asset class per value type with events (IntGameEvent, ...).
#define RELAY_TYPED_EVENT(Prefix, T, Name)                           \
    class Prefix##GameEvent final : public TypedGameEventBase<T> {}; \
    extern template class TypedGameEventBase<T>;
RELAY_VALUE_TYPES(RELAY_NO_ROW, RELAY_TYPED_EVENT)
#undef RELAY_TYPED_EVENT

}  // namespace Relay
