#pragma once
// Trigger raisers: turn this entity's trigger begin, stay and end notifications into `onHappened`
// invocations with the other collider, for others carrying `tag`, after `startDuration` seconds.
#include <string_view>

#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "game/raisers/ContactEventRaiser.h"

namespace Engine {
class Collider;
class TypeRegistry;
}  // namespace Engine

namespace TarnFramework::EventRaisers::TriggerEventRaisers {

/// A trigger contact: the other collider, held by handle while an invocation waits, so it is handed
/// on as null when it was destroyed in the meantime.
struct TriggerContact {
    using Argument = Engine::Collider*;
    using Notified = Engine::Collider&;
    using Kept = Engine::Handle<Engine::Collider>;
    static constexpr std::string_view kLogPrefix = "[TriggerEventRaiser]: ";
    static Kept Keep(Engine::Collider& other);
    static Engine::Collider* Pass(const Kept& kept);
    /// The entity carrying the other collider.
    static Engine::Entity& OtherEntity(Engine::Collider& other);
};

/// Shared contact handling of the trigger raisers.
class TriggerEventRaiser : public ContactEventRaiser<TriggerContact> {
public:
    /// Adds a run-time listener to `onHappened`; returns its id.
    Event::ListenerId AddListener(Event::Listener listener) { return onHappened.AddListener(std::move(listener)); }
    /// Removes a run-time listener added by AddListener.
    void RemoveListener(Event::ListenerId listener) { onHappened.RemoveListener(listener); }

    /// Registers the trigger raisers.
    static void Register(Engine::TypeRegistry& registry);
};

/// Raises when another collider starts to overlap.
class TriggerEnter : public TriggerEventRaiser {
public:
    /// The class's dotted full name, for the registry and the log line.
    static constexpr std::string_view kQualifiedName = "TarnFramework.EventRaisers.TriggerEventRaisers.TriggerEnter";
    std::string_view QualifiedName() const override { return kQualifiedName; }
    void OnTriggerBegin(Engine::Collider& other) override { RaiseIfTagMatches(other); }
};

/// Raises once per physics step for every collider that overlaps, the first step included: the engine
/// tells that step as the begin, so ten overlapping steps are one begin and nine stays.
class TriggerStay : public TriggerEventRaiser {
public:
    /// The class's dotted full name, for the registry and the log line.
    static constexpr std::string_view kQualifiedName = "TarnFramework.EventRaisers.TriggerEventRaisers.TriggerStay";
    std::string_view QualifiedName() const override { return kQualifiedName; }
    void OnTriggerBegin(Engine::Collider& other) override { RaiseIfTagMatches(other); }
    void OnTriggerStay(Engine::Collider& other) override { RaiseIfTagMatches(other); }
};

/// Raises when an overlap stops.
class TriggerExit : public TriggerEventRaiser {
public:
    /// The class's dotted full name, for the registry and the log line.
    static constexpr std::string_view kQualifiedName = "TarnFramework.EventRaisers.TriggerEventRaisers.TriggerExit";
    std::string_view QualifiedName() const override { return kQualifiedName; }
    void OnTriggerEnd(Engine::Collider& other) override { RaiseIfTagMatches(other); }
};

}  // namespace TarnFramework::EventRaisers::TriggerEventRaisers
