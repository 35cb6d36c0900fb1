#pragma once
// A receiver for every kind of event notification; each one is written into a shared journal.
#include <functional>
#include <string>
#include <vector>

#include "engine/rx/Observer.h"
#include "game/events/GameEvents.h"

namespace EventsTest {

using Journal = std::vector<std::string>;

class Probe : public Engine::Object, public Relay::IGameEventListener, public Relay::ITypedGameEventListener<int> {
public:
    Probe(Journal& journal, std::string label) : Engine::Object(label), journal_(journal), label_(std::move(label)) {}

    // Listener object side: "N" for no-argument, "T" for typed notifications.
    void OnEventRaised() override { Write("N:" + label_); }
    void OnEventRaised(const int& value) override { Write("T:" + label_ + "=" + std::to_string(value)); }

    // Plain callback side: "n" and "t".
    void Plain() { Write("n:" + label_); }
    void Typed(int value) { Write("t:" + label_ + "=" + std::to_string(value)); }
    void Other() { Write("other:" + label_); }

    // Observer side: "o" for typed values, "u" for unit notifications.
    Engine::Rx::Disposable ObserveValues(Engine::Rx::IObservable<int>& source) {
        return source.Subscribe([this](const int& v) { Write("o:" + label_ + "=" + std::to_string(v)); });
    }
    Engine::Rx::Disposable ObserveUnits(Engine::Rx::IObservable<Engine::Rx::Unit>& source) {
        return source.Subscribe([this](const Engine::Rx::Unit&) { Write("u:" + label_); });
    }

    Relay::Action PlainAction() { return Relay::Action::Bind<&Probe::Plain>(*this); }
    Relay::TypedAction<int> TypedAction() { return Relay::TypedAction<int>::Bind<&Probe::Typed>(*this); }

    /// Runs once during the next notification of either kind, before it is journaled.
    std::function<void()> onNotify;

private:
    void Write(const std::string& line) {
        if (auto hook = std::exchange(onNotify, nullptr)) hook();
        journal_.push_back(line);
    }

    Journal& journal_;
    std::string label_;
};

}  // namespace EventsTest
