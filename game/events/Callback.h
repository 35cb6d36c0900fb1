#pragma once
// Callback: a plain callback naming a receiver object and one of its member operations. Two callbacks
// are equal when they name the same receiver and the same operation, so code can remove a registration
// by building a new callback for the same pair.
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"

namespace Relay {

namespace detail {
template <auto Method>
struct OperationTag {};
[[noreturn, gnu::cold]] void ThrowDeadReceiver(const std::type_info& operation);
}  // namespace detail

template <class... Args>
class Callback {
public:
    /// A callback calling `Method` (a member function of Receiver or a base) on `receiver`.
    template <auto Method, class Receiver>
    static Callback Bind(Receiver& receiver) {
        static_assert(std::is_base_of_v<Engine::Object, Receiver>, "a callback's receiver is an engine object");
        Callback c;
        c.target_ = static_cast<Engine::Object*>(&receiver);
        c.invoke_ = [](Engine::Object& o, const Args&... args) { (static_cast<Receiver&>(o).*Method)(args...); };
        c.receiver_ = Engine::Handle<Engine::Object>(c.target_);
        c.operation_ = &typeid(detail::OperationTag<Method>);
        return c;
    }

    /// Calls the operation; a receiver destroyed while still registered is an error, never a dangling call.
    /// Nothing of the callback is read once the operation runs, so the operation may drop or move it.
    void operator()(const Args&... args) const {
        if (!receiver_.Alive()) [[unlikely]]
            detail::ThrowDeadReceiver(*operation_);
        invoke_(*target_, args...);
    }

    /// True while the receiver exists.
    bool Alive() const { return receiver_.Alive(); }
    /// Calls the operation without looking the receiver up: only for a caller that knows it is alive
    /// (it saw Alive() and no object has been destroyed since). Reads nothing once the operation runs.
    void CallAlive(const Args&... args) const { invoke_(*target_, args...); }

    /// The receiver's handle (no longer alive once the receiver is destroyed).
    Engine::Handle<Engine::Object> Receiver() const { return receiver_; }

    friend bool operator==(const Callback& a, const Callback& b) {
        return a.receiver_ == b.receiver_ && *a.operation_ == *b.operation_;
    }

private:
    Callback() = default;

    // What a call reads comes first, so it shares a cache line.
    Engine::Object* target_ = nullptr;  // the receiver itself, used only while receiver_ says it exists
    void (*invoke_)(Engine::Object&, const Args&...) = nullptr;
    Engine::Handle<Engine::Object> receiver_;
    const std::type_info* operation_ = nullptr;
};

}  // namespace Relay
