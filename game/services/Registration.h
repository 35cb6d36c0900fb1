#pragma once
// Registration of the feedback and service behaviours (haptics, sound, pool) with the type registry.
namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::Services {

/// Registers HapticController, PlaySound and PoolingSystem.
void RegisterTypes(Engine::TypeRegistry& registry);

}  // namespace GameAssets::Scripts::Services
