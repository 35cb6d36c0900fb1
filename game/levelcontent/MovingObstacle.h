#pragma once
// MovingObstacle: slides its entity back and forth along an axis, a pure function of game time, so
// anyone (the autoplay bot) can ask where it will be.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {
class Rigidbody;
class TypeRegistry;
}

namespace GameAssets::Scripts::LevelContent {

class MovingObstacle : public Engine::Behaviour {
public:
    /// Direction of travel in the parent's space; normalised when used (a zero axis keeps it still).
    Engine::Vector3 axis{1, 0, 0};
    /// Largest distance from the start position, either way.
    float distance = 1.5f;
    /// Seconds of one full back-and-forth; zero or less keeps it still.
    float period = 2.0f;
    /// Where in the cycle it starts, as a fraction of the period.
    float phase = 0.0f;

    /// The local position at `gameTime` (seconds of Engine::Time::GameTime). Before the first
    /// activation the clock starts at `gameTime` itself.
    Engine::Vector3 LocalPositionAt(double gameTime) const;
    /// The world position at `gameTime`, assuming the parent stays where it is now.
    Engine::Vector3 PositionAt(double gameTime) const;
    /// The signed offset along the axis at `gameTime`.
    float OffsetAt(double gameTime) const;

    void OnActivated() override;
    void OnPhysicsStep() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

private:
    void MoveTo(double gameTime);
    /// The entity's own body, if any; kept between steps and looked up again once it is gone.
    Engine::Rigidbody* Body();

    Engine::Handle<Engine::Rigidbody> body_;
    bool placed_ = false;
    double startTime_ = 0;
    Engine::Vector3 origin_{};
};

}  // namespace GameAssets::Scripts::LevelContent
