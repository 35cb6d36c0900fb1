#pragma once
// Registers the game's feel types (effects around the play) with the type registry.

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::Effects {

void RegisterTypes(Engine::TypeRegistry& registry);

}  // namespace GameAssets::Scripts::Effects
