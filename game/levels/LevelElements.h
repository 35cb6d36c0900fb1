#pragma once
// LevelElements: what the loader knows about one loaded level scene. Immutable once built.
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "game/levels/EnvironmentRoot.h"

namespace GameAssets::Scripts::Level {

class LevelElements {
public:
    /// A record of `scene`, whose environment root may be null.
    LevelElements(int levelIndex, Engine::Scene& scene, EnvironmentRoot* environmentRoot)
        : levelIndex_(levelIndex), scene_(scene), environmentRoot_(environmentRoot) {}

    /// The loaded level scene; empty once it has been unloaded.
    Engine::Handle<Engine::Scene> Scene() const { return scene_; }
    /// The scene's environment root; empty when the scene has none.
    Engine::Handle<GameAssets::Scripts::Level::EnvironmentRoot> EnvironmentRoot() const {
        return environmentRoot_;
    }
    /// The one-based number of the level scene; nothing in the game reads it.
    int LevelIndex() const { return levelIndex_; }

private:
    int levelIndex_;
    Engine::Handle<Engine::Scene> scene_;
    Engine::Handle<GameAssets::Scripts::Level::EnvironmentRoot> environmentRoot_;
};

}  // namespace GameAssets::Scripts::Level
