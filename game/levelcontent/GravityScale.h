#pragma once
// GravityScale: makes the world's gravity pull its entity's body `scale` times as hard, by adding the
// difference as an acceleration on every physics step. The knife takes it so that it visibly moves
// within two frames of a press while still falling under gravity alone.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace Engine {
class PhysicsWorld;
class Rigidbody;
class TypeRegistry;
}

namespace GameAssets::Scripts::LevelContent {

class GravityScale : public Engine::Behaviour {
public:
    /// How many times the world's gravity pulls the body; 1 changes nothing.
    float scale = 1.0f;

    void OnPhysicsStep() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

private:
    Engine::Handle<Engine::Rigidbody> body_;
    Engine::PhysicsWorld* world_ = nullptr;  // of the runtime it runs in
};

}  // namespace GameAssets::Scripts::LevelContent
