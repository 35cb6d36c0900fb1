/*
 * Hands out a random cap material and binds the tuning values to their names in the type registry.
 */
#include "game/gameplay/GameConfigs.h"

#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/reflect/TypeRegistry.h"

namespace GameAssets::Scripts {

std::shared_ptr<Engine::Material> GameConfigs::GetRandomColorMaterial() const {
    // Must come before the pick, since an empty list has no valid index.
    if (colorMaterials.empty())
        throw Engine::EngineError("GameConfigs '" + Name() + "': colorMaterials is empty, no random material to give");
    // Relies on the integer Range leaving out its upper bound: with 3 materials it is called with
    // 0 and 3, and the last valid index is 2.
    return colorMaterials[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(colorMaterials.size())))];
}

void GameConfigs::Register(Engine::TypeRegistry& r) {
    r.Asset<GameConfigs>("GameAssets.Scripts.GameConfigs")
        .Base<Engine::DataAsset>()
        .Field("sliceForce", &GameConfigs::sliceForce)
        .Field("maxVelocity", &GameConfigs::maxVelocity)
        .Field("colorMaterials", &GameConfigs::colorMaterials)
        .Field("finishCutKnifeSpeed", &GameConfigs::finishCutKnifeSpeed)
        .Field("finishCylinderMoveSpeed", &GameConfigs::finishCylinderMoveSpeed)
        .Field("finishPeaceCutForce", &GameConfigs::finishPeaceCutForce)
        .Field("relativeTorque", &GameConfigs::relativeTorque);
}

}  // namespace GameAssets::Scripts
