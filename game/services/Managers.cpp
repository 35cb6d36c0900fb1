/*
 * Registers the asset type and its single field, so the list can be filled from content.
 */
#include "game/services/Managers.h"

#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::Game {

void Managers::Register(Engine::TypeRegistry& r) {
    r.Asset<Managers>("TarnFramework.Game.Managers").Base<Engine::DataAsset>().Field("managers", &Managers::managers);
}

}  // namespace TarnFramework::Game
