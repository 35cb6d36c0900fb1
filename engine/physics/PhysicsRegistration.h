#pragma once
// Content registration of the physics components, so scenes can give entities bodies and colliders.
namespace Engine {

class TypeRegistry;

/// Registers Rigidbody, the colliders and CharacterController with their settings.
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace Engine
