#pragma once
// Observer<T>: the three callbacks of a subscriber; IObservable<T>: anything that takes subscribers.
// Unit: the value of a notification that carries no data.
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/rx/Disposable.h"

namespace Engine::Rx {

/// The value pushed by no-data notifications.
struct Unit {
    friend constexpr bool operator==(Unit, Unit) { return true; }
};
inline constexpr Unit unit{};

/// What a subscriber is told: values, then at most one of an error or a completion.
template <class T>
struct Observer {
    using OnNext = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnCompleted = std::function<void()>;

    Observer() = default;
    /// An observer with only an on-next action; implicit so that Subscribe(lambda) reads naturally.
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const T&> &&
                                                !std::is_same_v<std::decay_t<F>, Observer>>>
    Observer(F&& next) : onNext(std::forward<F>(next)) {}  // NOLINT(google-explicit-constructor)
    /// An observer with all three actions; any of them may be left empty.
    Observer(OnNext next, OnError error, OnCompleted completed = {})
        : onNext(std::move(next)), onError(std::move(error)), onCompleted(std::move(completed)) {}

    /// Tells the on-next action, if any.
    void Next(const T& value) const {
        if (onNext) onNext(value);
    }
    /// Without an on-error action the failure is rethrown, so it reaches the caller (or the scheduler).
    void Error(std::exception_ptr error) const {
        if (onError)
            onError(error);
        else
            std::rethrow_exception(error);
    }
    /// Tells the on-completed action, if any.
    void Completed() const {
        if (onCompleted) onCompleted();
    }

    OnNext onNext;
    OnError onError;
    OnCompleted onCompleted;
};

template <class T>
class Observable;

/// A source of values that observers subscribe to.
template <class T>
class IObservable {
public:
    virtual ~IObservable() = default;
    /// Subscribes `observer`; disposing the returned handle ends the subscription.
    virtual Disposable Subscribe(Observer<T> observer) = 0;
    /// A value-type view of this source that stays safe to use after the source is gone.
    virtual Observable<T> AsObservable() const = 0;
};

}  // namespace Engine::Rx
