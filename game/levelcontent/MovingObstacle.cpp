#include "game/levelcontent/MovingObstacle.h"

#include <cmath>
#include <numbers>

#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"

namespace GameAssets::Scripts::LevelContent {

float MovingObstacle::OffsetAt(double gameTime) const {
    if (period <= 0) return 0;
    const double start = placed_ ? startTime_ : gameTime;
    const double cycles = (gameTime - start) / period + phase;
    return distance * static_cast<float>(std::sin(2.0 * std::numbers::pi * cycles));
}

Engine::Vector3 MovingObstacle::LocalPositionAt(double gameTime) const {
    const Engine::Vector3 origin = placed_ ? origin_ : GetTransform().LocalPosition();
    const float length = glm::length(axis);
    if (length <= 0) return origin;
    return origin + axis * (OffsetAt(gameTime) / length);
}

Engine::Vector3 MovingObstacle::PositionAt(double gameTime) const {
    const Engine::Transform* parent = GetTransform().Parent();
    const Engine::Vector3 local = LocalPositionAt(gameTime);
    return parent ? parent->TransformPoint(local) : local;
}

void MovingObstacle::OnActivated() {
    // The cycle starts on the first activation; later activations continue it.
    if (placed_) return;
    origin_ = GetTransform().LocalPosition();
    startTime_ = Engine::Time::GameTime();
    placed_ = true;
    MoveTo(startTime_);
}

void MovingObstacle::OnPhysicsStep() { MoveTo(Engine::Time::GameTime()); }

void MovingObstacle::MoveTo(double gameTime) {
    GetTransform().SetLocalPosition(LocalPositionAt(gameTime));
    // A body of its own follows at once, so contacts see where it is drawn.
    if (auto* body = Body()) body->SetPosition(GetTransform().Position());
}

Engine::Rigidbody* MovingObstacle::Body() {
    // Looked up by type on every step this was most of the move's cost; a body is rarely added or removed.
    if (Engine::Rigidbody* body = body_.Get(); body && &body->GetEntity() == &GetEntity()) return body;
    Engine::Rigidbody* body = GetEntity().GetComponent<Engine::Rigidbody>();
    body_ = body;
    return body;
}

void MovingObstacle::Register(Engine::TypeRegistry& r) {
    r.Component<MovingObstacle>("GameAssets.Scripts.LevelContent.MovingObstacle")
        .Base<Engine::Behaviour>()
        .Field("axis", &MovingObstacle::axis)
        .Field("distance", &MovingObstacle::distance)
        .Field("period", &MovingObstacle::period)
        .Field("phase", &MovingObstacle::phase);
}

}  // namespace GameAssets::Scripts::LevelContent
