/*
 * Wraps a subscribe function as a copyable stream and builds filtering and two-source operators on
 * it. An operator captures copies of its sources and returns a new stream; subscribing to that
 * runs the captured lambda, which subscribes upstream and passes signals down. The two-source
 * operators subscribe to the other stream first, then to the source, and keep both handles with a
 * done flag in one shared state per subscription. Either side's ending goes through End before the
 * downstream observer is told.
 */
#pragma once
// Observable<T>: a stream as a cheap value (a subscribe function), with the operators the game uses.
// Operators subscribe to their sources when the result is subscribed, never before.
#include <functional>
#include <memory>
#include <utility>

#include "engine/rx/Observer.h"

namespace Engine::Rx {

template <class T>
class Observable final : public IObservable<T> {
public:
    using SubscribeFn = std::function<Disposable(Observer<T>)>;

    /// A stream that never emits.
    Observable() = default;
    /// A stream whose subscription runs `subscribe`.
    explicit Observable(SubscribeFn subscribe) : subscribe_(std::move(subscribe)) {}
    /// The value view of any source (a subject, an event asset).
    Observable(const IObservable<T>& source)  // NOLINT(google-explicit-constructor)
        : Observable(source.AsObservable()) {}
    // An Observable argument matches this better than the IObservable constructor, so copying
    // takes subscribe_ directly and does not go through AsObservable, which itself returns a copy.
    Observable(const Observable&) = default;
    Observable& operator=(const Observable&) = default;

    Disposable Subscribe(Observer<T> observer) override {
        // With no subscribe function the observer is never told anything, not even a completion,
        // and the handle is an empty one that reports itself disposed.
        return subscribe_ ? subscribe_(std::move(observer)) : Disposable{};
    }
    Observable<T> AsObservable() const override { return *this; }

    /// Passes on only the values for which `predicate` is true.
    Observable Where(std::function<bool(const T&)> predicate) const;
    /// Drops values until `other` emits its first value.
    template <class U>
    Observable SkipUntil(const IObservable<U>& other) const;
    /// Passes on values until `other` emits, then completes and ends both subscriptions.
    template <class U>
    Observable TakeUntil(const IObservable<U>& other) const;

private:
    SubscribeFn subscribe_;
};

namespace detail {
/// Shared state of a two-source operator: the downstream observer and both upstream subscriptions.
template <class T>
struct PairState {
    Observer<T> down;
    Disposable source;
    Disposable other;
    bool done = false;

    // The flag goes up before the handles are disposed, so a signal raised by disposing them
    // already sees the operator as finished. Running it again is harmless, since each handle
    // disposes once.
    void End() {
        done = true;
        source.Dispose();
        other.Dispose();
    }
};
}  // namespace detail

// The lambda is mutable because Subscribe is not const and would not be callable on a const
// captured copy. Errors and completion pass through unfiltered.
template <class T>
Observable<T> Observable<T>::Where(std::function<bool(const T&)> predicate) const {
    Observable source = *this;
    return Observable([source, predicate](Observer<T> down) mutable {
        return source.Subscribe(Observer<T>(
            [down, predicate](const T& v) {
                if (predicate(v)) down.Next(v);
            },
            [down](std::exception_ptr e) { down.Error(e); }, [down] { down.Completed(); }));
    });
}

// The gate starts closed: if the source emits 1, then the other stream emits, then the source
// emits 2 and 3, downstream gets 2 and 3. A completion of the other stream has no handler, so
// without a value from it the gate stays closed, though the source's own error or completion still
// gets through.
template <class T>
template <class U>
Observable<T> Observable<T>::SkipUntil(const IObservable<U>& otherSource) const {
    Observable source = *this;
    Observable<U> other = otherSource.AsObservable();
    return Observable([source, other](Observer<T> down) mutable {
        struct State : detail::PairState<T> {
            bool open = false;
        };
        auto state = std::make_shared<State>();
        state->down = std::move(down);
        std::weak_ptr<State> weak = state;
        state->other = other.Subscribe(Observer<U>(
            [weak](const U&) {
                if (auto s = weak.lock(); s && !s->open) {
                    s->open = true;
                    s->other.Dispose();
                }
            },
            [weak](std::exception_ptr e) {
                if (auto s = weak.lock(); s && !s->done) {
                    s->End();
                    s->down.Error(e);
                }
            }));
        if (state->open) state->other.Dispose();  // opened during its own subscription
        if (!state->done) {
            // The next action holds the state strongly, so the operator keeps working while the
            // source keeps the observer, even if the caller drops the returned handle. The other
            // callbacks hold it weakly and do nothing once it is gone.
            state->source = source.Subscribe(Observer<T>(
                [state](const T& v) {
                    if (state->open && !state->done) state->down.Next(v);
                },
                [weak](std::exception_ptr e) {
                    // The locked pointer keeps the state alive for the call to down, as End may
                    // release the observer that held the last other reference.
                    if (auto s = weak.lock(); s && !s->done) {
                        s->End();
                        s->down.Error(e);
                    }
                },
                [weak] {
                    if (auto s = weak.lock(); s && !s->done) {
                        s->End();
                        s->down.Completed();
                    }
                }));
            // A source that ends inside Subscribe runs End while this handle is still empty, so
            // the handle just stored has to be disposed here.
            if (state->done) state->source.Dispose();
        }
        return Disposable([state] { state->End(); });
    });
}

// If the source emits 1 and 2, then the other stream emits, downstream gets 1, 2 and a completion,
// and a later 3 is dropped. A completion of the other stream without a value changes nothing.
template <class T>
template <class U>
Observable<T> Observable<T>::TakeUntil(const IObservable<U>& otherSource) const {
    Observable source = *this;
    Observable<U> other = otherSource.AsObservable();
    return Observable([source, other](Observer<T> down) mutable {
        auto state = std::make_shared<detail::PairState<T>>();
        state->down = std::move(down);
        std::weak_ptr<detail::PairState<T>> weak = state;
        state->other = other.Subscribe(Observer<U>(
            [weak](const U&) {
                if (auto s = weak.lock(); s && !s->done) {
                    s->End();
                    s->down.Completed();
                }
            },
            [weak](std::exception_ptr e) {
                if (auto s = weak.lock(); s && !s->done) {
                    s->End();
                    s->down.Error(e);
                }
            }));
        // The other stream already emitted or failed while being subscribed: downstream has been
        // told, so the source is never subscribed, and only the handle that arrived after End is
        // left to dispose.
        if (state->done) {
            state->other.Dispose();
        } else {
            state->source = source.Subscribe(Observer<T>(
                [state](const T& v) {
                    if (!state->done) state->down.Next(v);
                },
                [weak](std::exception_ptr e) {
                    if (auto s = weak.lock(); s && !s->done) {
                        s->End();
                        s->down.Error(e);
                    }
                },
                [weak] {
                    if (auto s = weak.lock(); s && !s->done) {
                        s->End();
                        s->down.Completed();
                    }
                }));
            if (state->done) state->source.Dispose();
        }
        return Disposable([state] { state->End(); });
    });
}

}  // namespace Engine::Rx
