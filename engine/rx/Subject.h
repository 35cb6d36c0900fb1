#pragma once
// Subject<T>: a stream that code pushes into; every current observer is told, in subscription order.
// Main thread only. Observers may dispose themselves or others, or subscribe new ones, while being
// told: a disposed observer is not told again, a new one is first told at the next push.
// After an error or a completion the subject is stopped: later pushes are ignored, and a late
// subscriber is told the error (or the completion) at once. Values are never replayed.
#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Observer.h"

namespace Engine::Rx {

template <class T>
class Subject final : public IObservable<T> {
public:
    Subject() : state_(std::make_shared<State>()) {}
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    /// Tells every current observer `value`; ignored once stopped.
    void OnNext(const T& value);
    /// Stops the subject with `error` and tells every current observer; ignored once stopped.
    void OnError(std::exception_ptr error);
    /// Stops the subject and tells every current observer; ignored once stopped (also after an error).
    void OnCompleted();

    /// Subscribes `observer`. Throws EngineError once the subject is disposed.
    Disposable Subscribe(Observer<T> observer) override;
    Observable<T> AsObservable() const override;

    /// Releases every observer without telling them; later pushes and subscriptions are errors.
    void Dispose();
    bool IsDisposed() const { return state_->disposed; }
    bool IsStopped() const { return state_->stage != Stage::Running; }
    bool HasObservers() const { return !state_->entries.empty(); }
    std::size_t ObserverCount() const { return state_->entries.size(); }

private:
    enum class Stage { Running, Errored, Completed };
    struct Entry {
        Observer<T> observer;
        bool active = true;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        Stage stage = Stage::Running;
        std::exception_ptr error;
        bool disposed = false;
    };

    static Disposable SubscribeTo(const std::shared_ptr<State>& state, Observer<T> observer);
    void ThrowIfDisposed() const {
        if (state_->disposed) throw EngineError("Subject: used after it was disposed");
    }
    /// Detaches the current observers for a final notification.
    std::vector<std::shared_ptr<Entry>> TakeAll() {
        auto taken = std::move(state_->entries);
        state_->entries.clear();
        for (auto& e : taken) e->active = false;
        return taken;
    }

    std::shared_ptr<State> state_;
};

template <class T>
void Subject<T>::OnNext(const T& value) {
    ThrowIfDisposed();
    if (state_->stage != Stage::Running) return;
    // A copy, so that subscribing or disposing during the walk does not disturb it.
    const auto snapshot = state_->entries;
    for (const auto& entry : snapshot)
        if (entry->active) entry->observer.Next(value);
}

template <class T>
void Subject<T>::OnError(std::exception_ptr error) {
    ThrowIfDisposed();
    if (state_->stage != Stage::Running) return;
    state_->stage = Stage::Errored;
    state_->error = error;
    for (const auto& entry : TakeAll()) entry->observer.Error(error);
}

template <class T>
void Subject<T>::OnCompleted() {
    ThrowIfDisposed();
    if (state_->stage != Stage::Running) return;
    state_->stage = Stage::Completed;
    for (const auto& entry : TakeAll()) entry->observer.Completed();
}

template <class T>
Disposable Subject<T>::Subscribe(Observer<T> observer) {
    ThrowIfDisposed();
    return SubscribeTo(state_, std::move(observer));
}

template <class T>
Disposable Subject<T>::SubscribeTo(const std::shared_ptr<State>& state, Observer<T> observer) {
    if (state->disposed) throw EngineError("Subject: subscribed after it was disposed");
    if (state->stage == Stage::Errored) {
        observer.Error(state->error);
        return {};
    }
    if (state->stage == Stage::Completed) {
        observer.Completed();
        return {};
    }
    auto entry = std::make_shared<Entry>();
    entry->observer = std::move(observer);
    state->entries.push_back(entry);
    std::weak_ptr<State> weakState = state;
    std::weak_ptr<Entry> weakEntry = entry;
    return Disposable([weakState, weakEntry] {
        auto e = weakEntry.lock();
        if (!e) return;
        e->active = false;
        if (auto s = weakState.lock()) std::erase(s->entries, e);
    });
}

template <class T>
Observable<T> Subject<T>::AsObservable() const {
    std::weak_ptr<State> weak = state_;
    return Observable<T>([weak](Observer<T> observer) -> Disposable {
        // A subject that no longer exists never emits again.
        if (auto s = weak.lock()) return SubscribeTo(s, std::move(observer));
        return {};
    });
}

template <class T>
void Subject<T>::Dispose() {
    if (state_->disposed) return;
    TakeAll();
    state_->disposed = true;
}

}  // namespace Engine::Rx
