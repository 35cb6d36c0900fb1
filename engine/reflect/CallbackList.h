#pragma once
// CallbackList<Args...>: the editor-wired response list. Persistent calls (a target object, one of its
// registered operations, stored arguments or the invoke's own arguments, an enabled switch) run in list
// order, then the listeners added at run time. A call whose target was destroyed is skipped.
// Invoking does not allocate; listeners added during an invoke join after it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Object.h"

namespace Engine {

struct OperationInfo;
class ReadContext;

/// One persistent callback: a target, an operation and how it gets its arguments.
class PersistentCall {
public:
    /// A call with stored arguments, already bound (see OperationInfo::bind).
    PersistentCall(Handle<Object> target, const OperationInfo& operation, std::function<void(Object&)> bound);
    /// A call that receives the invoke's arguments; the operation's parameters must match them.
    PersistentCall(Handle<Object> target, const OperationInfo& operation);

    Handle<Object> Target() const { return target_; }
    const std::string& OperationName() const;
    const OperationInfo& Operation() const { return *operation_; }
    /// True when the call takes the invoke's arguments instead of stored ones.
    bool PassesArguments() const { return !bound_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    /// Whether a call that takes the invoke's arguments fits a list passing these types (stored calls always fit).
    bool Fits(std::span<const std::type_index> argTypes) const;

    /// Calls the operation unless disabled or the target is gone. `args[i]` points at the i-th invoke argument.
    void Invoke(void* const* args) const;

private:
    Handle<Object> target_;
    const OperationInfo* operation_;
    std::function<void(Object&)> bound_;
    bool enabled_ = true;
};

namespace detail {
/// Reads a JSON array of persistent calls for a list whose invoke passes values of `argTypes`.
std::vector<PersistentCall> ReadPersistentCalls(const nlohmann::json& value, std::span<const std::type_index> argTypes,
                                                ReadContext& context);
[[noreturn]] void ThrowPersistentIndex(std::size_t index, std::size_t count);
[[noreturn]] void ThrowAddDuringInvoke();
[[noreturn]] void ThrowMismatch(const PersistentCall& call, std::span<const std::type_index> argTypes);
}  // namespace detail

/// A key that names a receiver object and one of its member functions, so a listener can be removed by it.
struct ListenerKey {
    Handle<Object> receiver;
    std::array<unsigned char, 2 * sizeof(void*)> method{};
    friend bool operator==(const ListenerKey&, const ListenerKey&) = default;
};

template <class... Args>
class CallbackList {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = std::uint64_t;

    CallbackList() = default;
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;
    /// Movable so records holding a list can live in arrays; never move a list while it is being invoked.
    CallbackList(CallbackList&&) noexcept = default;
    CallbackList& operator=(CallbackList&&) noexcept = default;

    /// Persistent calls in list order, then run-time listeners in the order they were added.
    void Invoke(Args... args) {
        std::array<void*, sizeof...(Args)> pointers{const_cast<void*>(static_cast<const void*>(std::addressof(args)))...};
        InvokeScope scope(*this);
        for (std::size_t i = 0; i < persistent_.size(); ++i) persistent_[i].Invoke(pointers.data());
        const std::size_t count = listeners_.size();
        for (std::size_t i = 0; i < count; ++i)
            if (!listeners_[i].removed) listeners_[i].function(args...);
    }

    /// Adds a run-time listener; returns its id for removal.
    ListenerId AddListener(Listener listener) { return Add(std::move(listener), ListenerKey{}); }
    /// Adds a member function of an engine object; it is skipped once the object is destroyed.
    template <class T, class C>
    ListenerId AddListener(T& receiver, void (C::*method)(Args...)) {
        static_assert(std::is_base_of_v<Object, T>, "a listener's receiver is an engine object");
        static_assert(std::is_base_of_v<C, T>, "the member function belongs to the receiver's class");
        Handle<T> handle(&receiver);
        return Add([handle, method](Args... args) {
            if (T* target = handle.Get()) (target->*method)(args...);
        }, KeyOf(receiver, method));
    }
    /// Removes a listener by id; false when there was none.
    bool RemoveListener(ListenerId id) {
        return RemoveWhere([id](const Entry& e) { return e.id == id; });
    }
    /// Removes the listener added for this receiver and member function.
    template <class T, class C>
    bool RemoveListener(T& receiver, void (C::*method)(Args...)) {
        const ListenerKey key = KeyOf(receiver, method);
        return RemoveWhere([&key](const Entry& e) { return e.key == key; });
    }
    void RemoveAllListeners() {
        RemoveWhere([](const Entry&) { return true; }, true);
    }
    std::size_t ListenerCount() const {
        std::size_t n = 0;
        for (const auto& e : listeners_) n += e.removed ? 0 : 1;
        return n + pending_.size();
    }

    /// Number of persistent calls.
    std::size_t PersistentCount() const { return persistent_.size(); }
    /// Switches one persistent call off or on; throws EngineError for an index outside the list.
    void SetPersistentEnabled(std::size_t index, bool enabled) { Persistent(index).SetEnabled(enabled); }
    bool PersistentEnabled(std::size_t index) const { return Persistent(index).Enabled(); }
    PersistentCall& Persistent(std::size_t index) {
        if (index >= persistent_.size()) detail::ThrowPersistentIndex(index, persistent_.size());
        return persistent_[index];
    }
    const PersistentCall& Persistent(std::size_t index) const {
        if (index >= persistent_.size()) detail::ThrowPersistentIndex(index, persistent_.size());
        return persistent_[index];
    }
    /// Appends a persistent call made in code (tools and tests; content files use Read).
    void AddPersistent(PersistentCall call) {
        if (depth_ > 0) detail::ThrowAddDuringInvoke();
        if (!call.Fits(ArgumentTypes())) detail::ThrowMismatch(call, ArgumentTypes());
        persistent_.push_back(std::move(call));
    }

    /// The parameter types a passing persistent call must take.
    static std::span<const std::type_index> ArgumentTypes() {
        static const std::array<std::type_index, sizeof...(Args)> types{std::type_index(typeid(std::decay_t<Args>))...};
        return types;
    }
    /// Replaces the persistent calls with the ones described by a JSON array.
    void Read(const nlohmann::json& value, ReadContext& context) {
        if (depth_ > 0) detail::ThrowAddDuringInvoke();
        persistent_ = detail::ReadPersistentCalls(value, ArgumentTypes(), context);
    }

private:
    struct Entry {
        ListenerId id;
        ListenerKey key;
        Listener function;
        bool removed = false;
    };
    struct InvokeScope {
        explicit InvokeScope(CallbackList& list) : list_(list) { ++list_.depth_; }
        ~InvokeScope() {
            if (--list_.depth_ == 0 && list_.unsettled_) list_.Settle();
        }
        CallbackList& list_;
    };

    template <class T, class C>
    static ListenerKey KeyOf(T& receiver, void (C::*method)(Args...)) {
        ListenerKey key;
        key.receiver = Handle<Object>(static_cast<Object*>(&receiver));
        static_assert(sizeof(method) <= sizeof(key.method));
        std::memcpy(key.method.data(), &method, sizeof(method));
        return key;
    }
    ListenerId Add(Listener listener, ListenerKey key) {
        const ListenerId id = nextId_++;
        // Listeners added while invoking wait, so the list being walked never moves.
        if (depth_ > 0) {
            pending_.push_back(Entry{id, key, std::move(listener)});
            unsettled_ = true;
        } else {
            listeners_.push_back(Entry{id, key, std::move(listener)});
        }
        return id;
    }
    template <class Pred>
    bool RemoveWhere(Pred pred, bool all = false) {
        bool found = false;
        for (auto& e : listeners_)
            if (!e.removed && pred(e)) {
                e.removed = true;
                found = unsettled_ = true;
                if (!all) break;
            }
        if (!found || all) {
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (!pred(*it)) {
                    ++it;
                    continue;
                }
                it = pending_.erase(it);
                found = true;
                if (!all) break;
            }
        }
        if (found && depth_ == 0) Settle();
        return found;
    }
    // Drops removed listeners and lets the waiting ones join; only after something changed.
    void Settle() {
        std::erase_if(listeners_, [](const Entry& e) { return e.removed; });
        for (auto& e : pending_) listeners_.push_back(std::move(e));
        pending_.clear();
        unsettled_ = false;
    }

    std::vector<PersistentCall> persistent_;
    std::vector<Entry> listeners_;
    std::vector<Entry> pending_;
    ListenerId nextId_ = 1;
    int depth_ = 0;
    bool unsettled_ = false;  // a listener was removed or is waiting to join
};

}  // namespace Engine
