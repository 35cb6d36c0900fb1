#pragma once
// LevelExtensions: loading a level scene by number, and reading what a loaded level scene holds.
#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/levels/LevelElements.h"

namespace GameAssets::Scripts::Level {

class LevelExtensions {
public:
    /// "Level" followed by the one-based number in decimal: "Level1", "Level12".
    static std::string LevelSceneName(int number);

    /// Loads "Level{index}" additively and asynchronously; `callback` gets the loaded scene on the
    /// main thread. When the scene is gone again by then, a warning is logged and the callback skipped.
    static void LoadLevelAsync(Engine::SceneManager& scenes, int index,
                               std::function<void(Engine::Scene&)> callback);

    /// The record of a loaded scene: its first root entity carrying an EnvironmentRoot, in scene
    /// order (children are not searched), or none.
    static LevelElements GetNextLevelElements(Engine::Scene& scene, int index);
};

}  // namespace GameAssets::Scripts::Level
