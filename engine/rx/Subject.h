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
    /// True when a push would tell and report nothing: it holds no observer (not even a disposed one
    /// still waiting to be dropped) and is not disposed. A cheap test for the common empty subject.
    bool Idle() const { return state_->entries.empty() && !state_->disposed; }
    bool HasObservers() const {
        return std::any_of(state_->entries.begin(), state_->entries.end(), [](const auto& e) { return e->active; });
    }
    /// Observers subscribed and not disposed (one disposed during a push is not counted).
    std::size_t ObserverCount() const {
        return static_cast<std::size_t>(
            std::count_if(state_->entries.begin(), state_->entries.end(), [](const auto& e) { return e->active; }));
    }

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
        int pushing = 0;          // nesting depth of OnNext walks over `entries`
        bool needsSweep = false;  // an observer was disposed during a walk; drop it after
    };

    static Disposable SubscribeTo(const std::shared_ptr<State>& state, Observer<T> observer);
    /// Ends one OnNext walk; the outermost drops observers disposed during it.
    static void EndPush(State& state);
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
    // Index walk without a copy: an observer subscribed during it sits past `count`, and one
    // disposed during it is only flagged, then dropped when the outermost walk ends.
    const auto state = state_;  // an observer may destroy the subject itself
    const std::size_t count = state->entries.size();
    ++state->pushing;
    try {
        for (std::size_t i = 0; i < count && i < state->entries.size(); ++i) {
            const auto entry = state->entries[i];  // the vector may grow while it is told
            if (entry->active) entry->observer.Next(value);
        }
    } catch (...) {
        EndPush(*state);
        throw;
    }
    EndPush(*state);
}

template <class T>
void Subject<T>::EndPush(State& state) {
    if (--state.pushing > 0 || !state.needsSweep) return;
    state.needsSweep = false;
    std::erase_if(state.entries, [](const auto& e) { return !e->active; });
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
        auto s = weakState.lock();
        if (!s) return;
        if (s->pushing > 0)
            s->needsSweep = true;  // indices must hold until the walk ends
        else
            std::erase(s->entries, e);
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
