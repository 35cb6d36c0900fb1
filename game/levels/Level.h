#pragma once
// Level: one level asset. GameLevel adds the knife's start height for that level.
#include <string>

#include "engine/core/Asset.h"

namespace TarnFramework::Game::LevelSystem {

/// One level of a chapter.
class Level : public Engine::DataAsset {
public:
    /// The scene name set in the editor; the level loader names level scenes by number instead.
    virtual const std::string& SceneNameToLoad() const { return sceneNameToLoad; }

    /// Editor-set scene name.
    std::string sceneNameToLoad;
};

}  // namespace TarnFramework::Game::LevelSystem

namespace GameAssets::Scripts::Level {

/// A level of this game: where the knife hangs when the level begins.
class GameLevel : public TarnFramework::Game::LevelSystem::Level {
public:
    /// World height at which the knife starts; the HUD's progress bar counts from it too.
    float KnifeYValue() const { return knifeYValue; }

    /// Authoring tool, never called by the game: takes the height of the first "Player" behaviour
    /// found in the loaded scenes. Throws EngineError when no scene holds one.
    void SaveKnifeYPos();

    /// Editor-set start height; 14 on a new asset.
    float knifeYValue = 14;
};

}  // namespace GameAssets::Scripts::Level
