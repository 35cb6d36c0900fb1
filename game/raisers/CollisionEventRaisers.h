#pragma once
// Collision raisers: turn this entity's collision begin, stay and end notifications into `onHappened`
// invocations with the collision record, for others carrying `tag`, after `startDuration` seconds.
#include <string_view>

#include "engine/physics/PhysicsTypes.h"
#include "game/raisers/ContactEventRaiser.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::EventRaisers::CollisionEventRaisers {

/// A solid contact: the collision record, copied for a delayed invocation (it holds handles, so the
/// copy stays safe to hand on).
struct CollisionContact {
    using Argument = const Engine::Collision&;
    using Notified = const Engine::Collision&;
    using Kept = Engine::Collision;
    static constexpr std::string_view kLogPrefix = "[CollisionEventRaiser]: ";
    static Kept Keep(const Engine::Collision& c) { return c; }
    static const Engine::Collision& Pass(const Kept& kept) { return kept; }
    /// The entity of the other body, or of the other collider when it has none.
    static Engine::Entity& OtherEntity(const Engine::Collision& c);
};

/// Shared contact handling of the collision raisers; their callbacks come only from content.
class CollisionEventRaiser : public ContactEventRaiser<CollisionContact> {
public:
    /// Registers the collision raisers.
    static void Register(Engine::TypeRegistry& registry);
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
