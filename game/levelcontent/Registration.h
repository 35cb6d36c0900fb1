#pragma once
// Registration of the level-content behaviours (moving obstacles) with the type registry.
namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::LevelContent {

/// Registers every level-content behaviour.
void RegisterTypes(Engine::TypeRegistry& registry);

}  // namespace GameAssets::Scripts::LevelContent
