#pragma once
// Registration of the joystick character's types with the type registry.
namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::Character {

/// Registers the character's behaviours. Relay's and the engine's render types must be registered first.
void RegisterTypes(Engine::TypeRegistry& registry);

}  // namespace GameAssets::Scripts::Character
