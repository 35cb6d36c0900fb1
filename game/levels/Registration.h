#pragma once
// Registration of the level types (progression, loading, zoning, tutorials) with the type registry, so
// content can create, wire and call them. The tutorial panel registers with the interface (game/ui).
namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::Level {

/// Registers every type of the levels subsystem. Relay's types must be registered first.
void RegisterTypes(Engine::TypeRegistry& registry);

// One block per class family, beside its classes; RegisterTypes calls them in dependency order.
void RegisterLevelAssetTypes(Engine::TypeRegistry& registry);
void RegisterLevelSystemTypes(Engine::TypeRegistry& registry);
void RegisterLevelLoaderTypes(Engine::TypeRegistry& registry);
void RegisterZoningTypes(Engine::TypeRegistry& registry);
void RegisterTutorialTypes(Engine::TypeRegistry& registry);

}  // namespace GameAssets::Scripts::Level
