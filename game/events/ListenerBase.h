#pragma once
// Listener behaviours: tie one event asset to one editor-wired response list. While active the
// behaviour is registered with its event; every notification schedules its own response, which runs
// after `startDuration` seconds of game time and never inside the raise (a delay of 0 means the next
// frame). A pending response is dropped if its listener is destroyed first; deactivation keeps it.
#include <any>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "game/events/GameEvents.h"

namespace Relay {

/// The editor-debugging side shared by every listener behaviour.
class DebuggableGameEventListener : public RelayBaseBehaviour, public IStackTraceObject {
public:
    const std::vector<StackTraceEntry>& StackTraces() const override { return _stackTraces; }
    /// Stack traces are not recorded at run time.
    void AddStackTrace() override {}
    void AddStackTrace(const std::any&) override {}
    /// The listened event as an asset; null when absent.
    virtual Engine::DataAsset* GetGameEvent() const = 0;

    bool _enableGizmoDebugging = true;
    Engine::Color _debugColor{0, 1, 1, 1};
    std::vector<StackTraceEntry> _stackTraces;

protected:
    /// Runs `action` once after `seconds` (to the millisecond) of game time, at the earliest in the
    /// next frame. Nothing can cancel it; it is dropped if this listener is destroyed before it is due.
    /// A delay that is not a finite number is an error naming the listener.
    void ScheduleResponse(float seconds, std::function<void()> action);
};

/// A listener of a no-argument event; TEvent is GameEventBase or a class derived from it, TResponse
/// a response list callable with no argument.
template <class TEvent, class TResponse>
class BaseGameEventListener : public DebuggableGameEventListener, public IGameEventListener {
public:
    Engine::DataAsset* GetGameEvent() const override { return _event.Get(); }
    /// The response list.
    TResponse& Response() { return _response; }
    /// Schedules the response. (No debug entry or stack trace is recorded at run time.)
    void OnEventRaised() override { RaiseResponse(); }

    Engine::Handle<TEvent> _previouslyRegisteredEvent;
    float startDuration = 0;
    Engine::Handle<TEvent> _event;
    TResponse _response{};

protected:
    void OnActivated() override {
        if (TEvent* e = _event.Get()) Register(*e);
    }
    void OnDeactivated() override {
        if (TEvent* e = _event.Get()) e->RemoveListener(static_cast<IGameEventListener&>(*this));
    }
    void RaiseResponse() {
        ScheduleResponse(startDuration, [this] { _response.Invoke(); });
    }

private:
    void Register(TEvent& e) {
        if (TEvent* previous = _previouslyRegisteredEvent.Get())
            previous->RemoveListener(static_cast<IGameEventListener&>(*this));
        e.AddListener(static_cast<IGameEventListener&>(*this));
        _previouslyRegisteredEvent = &e;
    }
};

/// A listener of an event carrying a TType; TEvent is a TypedGameEventBase<TType>, TResponse a
/// response list taking one TType.
template <class TType, class TEvent, class TResponse>
class TypedGameEventListener : public DebuggableGameEventListener, public ITypedGameEventListener<TType> {
public:
    Engine::DataAsset* GetGameEvent() const override { return _event.Get(); }
    /// The base's response list: never set, so always absent; each concrete listener has its own.
    std::optional<TResponse>& Response() { return _response; }
    /// Schedules the response with `value`. (No debug entry or stack trace is recorded at run time, so
    /// the value is not boxed for one.)
    void OnEventRaised(const TType& value) override { RaiseResponse(value); }
    /// Runs the concrete listener's response with `value`.
    virtual void OnResponse(const TType& value) = 0;

    Engine::Handle<TEvent> _previouslyRegisteredEvent;
    float startDuration = 0;
    Engine::Handle<TEvent> _event;
    TType _debugValue{};
    std::optional<TResponse> _response;

protected:
    void OnActivated() override {
        if (TEvent* e = _event.Get()) Register(*e);
    }
    void OnDeactivated() override {
        if (TEvent* e = _event.Get()) e->RemoveListener(static_cast<ITypedGameEventListener<TType>&>(*this));
    }
    void RaiseResponse(const TType& value) {
        // Each notification keeps its own value until its response runs.
        ScheduleResponse(startDuration, [this, value] {
            if (_response) _response->Invoke(value);
            OnResponse(value);
        });
    }

private:
    void Register(TEvent& e) {
        if (TEvent* previous = _previouslyRegisteredEvent.Get())
            previous->RemoveListener(static_cast<ITypedGameEventListener<TType>&>(*this));
        e.AddListener(static_cast<ITypedGameEventListener<TType>&>(*this));
        _previouslyRegisteredEvent = &e;
    }
};

/// A typed listener with its own editor-wired `response` list, which OnResponse invokes.
template <class TType, class TEvent, class TResponse>
class GameEventListenerOf : public TypedGameEventListener<TType, TEvent, TResponse> {
public:
    void OnResponse(const TType& value) override { response.Invoke(value); }

    TResponse response{};
};

}  // namespace Relay
