#pragma once
// Collision raisers: turn this entity's collision begin, stay and end notifications into `onHappened`
// invocations with the collision record, for others carrying `tag`, after `startDuration` seconds.
#include <string>
#include <string_view>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/reflect/CallbackList.h"
#include "game/raisers/EventRaiser.h"
#include "game/raisers/KeptList.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::EventRaisers::CollisionEventRaisers {

/// Shared contact handling of the collision raisers; each concrete raiser feeds it one kind of notification.
class CollisionEventRaiser : public EventRaiser {
public:
    /// The callbacks of a matching contact, with the contact's collision record.
    class Event : public Engine::CallbackList<const Engine::Collision&> {};

    /// Lets later contacts through.
    void EnableEvent();
    /// Ignores later contacts; invocations already pending still run.
    void DisableEvent();

    /// Dotted full name of the concrete raiser class, as written in the log line.
    virtual std::string_view QualifiedName() const = 0;

    /// Registers the collision raisers.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// The shared contact handling: enabled and tag match, then a log line and a delayed invocation.
    void RaiseIfTagMatches(const Engine::Collision& c);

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

/// Raises when a solid contact starts.
class CollisionEnter : public CollisionEventRaiser {
public:
    /// The class's dotted full name, for the registry and the log line.
    static constexpr std::string_view kQualifiedName = "TarnFramework.EventRaisers.CollisionEventRaisers.CollisionEnter";
    std::string_view QualifiedName() const override { return kQualifiedName; }
    void OnCollisionBegin(const Engine::Collision& c) override { RaiseIfTagMatches(c); }
};

/// Raises once per physics step while a solid contact lasts, the first step (told as the begin) included.
class CollisionStay : public CollisionEventRaiser {
public:
    /// The class's dotted full name, for the registry and the log line.
    static constexpr std::string_view kQualifiedName = "TarnFramework.EventRaisers.CollisionEventRaisers.CollisionStay";
    std::string_view QualifiedName() const override { return kQualifiedName; }
    void OnCollisionBegin(const Engine::Collision& c) override { RaiseIfTagMatches(c); }
    void OnCollisionStay(const Engine::Collision& c) override { RaiseIfTagMatches(c); }
};

/// Raises when a solid contact stops.
class CollisionExit : public CollisionEventRaiser {
public:
    /// The class's dotted full name, for the registry and the log line.
    static constexpr std::string_view kQualifiedName = "TarnFramework.EventRaisers.CollisionEventRaisers.CollisionExit";
    std::string_view QualifiedName() const override { return kQualifiedName; }
    void OnCollisionEnd(const Engine::Collision& c) override { RaiseIfTagMatches(c); }
};

}  // namespace TarnFramework::EventRaisers::CollisionEventRaisers
