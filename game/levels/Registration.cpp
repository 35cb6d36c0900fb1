/*
 * Registers the level types family by family, with the level system and zoning ahead of the loader
 * that refers to both.
 */
#include "game/levels/Registration.h"

namespace GameAssets::Scripts::Level {

void RegisterTypes(Engine::TypeRegistry& registry) {
    RegisterLevelAssetTypes(registry);
    RegisterLevelSystemTypes(registry);
    RegisterZoningTypes(registry);
    RegisterLevelLoaderTypes(registry);
    RegisterTutorialTypes(registry);
}

}  // namespace GameAssets::Scripts::Level
