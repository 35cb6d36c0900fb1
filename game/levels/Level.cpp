/*
 * Copies the knife's current world height into the level asset, and registers both level asset
 * types with their fields under fixed names.
 */
#include "game/levels/Level.h"

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"

namespace GameAssets::Scripts::Level {

void GameLevel::SaveKnifeYPos() {
    // Found by type name: the knife's behaviour lives in the gameplay library, which depends on this one.
    Engine::Component* player = nullptr;
    Engine::Runtime::Current().Scenes().ForEachComponent([&](Engine::Component& c) {
        // Returning true continues the walk and false ends it, so the first match is kept.
        if (c.TypeName() != "Player") return true;
        player = &c;
        return false;
    });
    // Checked before the assignment, so a failed search leaves knifeYValue as it was.
    if (!player)
        throw Engine::EngineError("GameLevel '" + Name() +
                                  "': SaveKnifeYPos found no Player in the loaded scenes");
    knifeYValue = player->GetTransform().Position().y;
}

}  // namespace GameAssets::Scripts::Level

#include "engine/reflect/TypeRegistry.h"
#include "game/levels/Registration.h"

namespace GameAssets::Scripts::Level {

void RegisterLevelAssetTypes(Engine::TypeRegistry& r) {
    using TarnFramework::Game::LevelSystem::Level;
    // The base type goes in first; GameLevel then names it as its base and lists just the field it
    // adds.
    r.Asset<Level>("TarnFramework.Game.LevelSystem.Level")
        .Base<Engine::DataAsset>()
        .Field("sceneNameToLoad", &Level::sceneNameToLoad);
    r.Asset<GameLevel>("GameAssets.Scripts.Level.GameLevel")
        .Base<Level>()
        .Field("knifeYValue", &GameLevel::knifeYValue);
}

}  // namespace GameAssets::Scripts::Level
