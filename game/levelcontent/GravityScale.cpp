#include "game/levelcontent/GravityScale.h"

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"

namespace GameAssets::Scripts::LevelContent {

void GravityScale::OnPhysicsStep() {
    Engine::Rigidbody* body = body_.Get();
    if (!body || &body->GetEntity() != &GetEntity()) {
        body = GetEntity().GetComponent<Engine::Rigidbody>();
        body_ = body;
    }
    // Added whether or not the body is kinematic now: a descent made dynamic later in this same step
    // must feel the whole pull from its first step, and a kinematic body drops the force anyway.
    if (!body || !body->UseGravity() || scale == 1.0f) return;
    // The runtime keeps its world for good: looked up once, not by a search of its modules every step.
    if (!world_) world_ = &Engine::PhysicsWorld::Of(Engine::Runtime::Current());
    const Engine::Vector3 g = world_->Gravity();
    body->AddForce(g * (scale - 1.0f), Engine::ForceMode::Acceleration);
}

void GravityScale::Register(Engine::TypeRegistry& r) {
    r.Component<GravityScale>("GameAssets.Scripts.LevelContent.GravityScale")
        .Base<Engine::Behaviour>()
        .Field("scale", &GravityScale::scale);
}

}  // namespace GameAssets::Scripts::LevelContent
