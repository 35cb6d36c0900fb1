#pragma once
// Trigger raisers: turn this entity's trigger begin, stay and end notifications into `onHappened`
// invocations with the other collider, for others carrying `tag`, after `startDuration` seconds.
#include <string>
#include <string_view>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/reflect/CallbackList.h"
#include "game/raisers/EventRaiser.h"
#include "game/raisers/KeptList.h"

namespace Engine {
class Collider;
class TypeRegistry;
}  // namespace Engine

namespace TarnFramework::EventRaisers::TriggerEventRaisers {

/// Shared contact handling of the trigger raisers; each concrete raiser feeds it one kind of notification.
class TriggerEventRaiser : public EventRaiser {
public:
    /// The callbacks of a matching contact. The argument is the other collider, or null when it was
    /// destroyed before a delayed invocation ran.
    class Event : public Engine::CallbackList<Engine::Collider*> {};

    /// Lets later contacts through.
    void EnableEvent();
    /// Ignores later contacts; invocations already pending still run.
    void DisableEvent();
    /// Adds a run-time listener to `onHappened`; returns its id.
    Event::ListenerId AddListener(Event::Listener listener);
    /// Removes a run-time listener added by AddListener.
    void RemoveListener(Event::ListenerId listener);

    /// Dotted full name of the concrete raiser class, as written in the log line.
    virtual std::string_view QualifiedName() const = 0;

    /// Registers the trigger raisers.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// The shared contact handling: enabled and tag match, then a log line and a delayed invocation.
    void RaiseIfTagMatches(Engine::Collider& other);

    /// Invoked for every matching contact.
    Event onHappened;
    /// The tag the other party must carry, compared whole and case-sensitively.
    std::string tag{Engine::Entity::kUntagged};

private:
    Engine::Color GetColor() const;

    bool isEnable = true;
    float startDuration = 0;
    detail::KeptList<Event> keptOnHappened_{onHappened};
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
