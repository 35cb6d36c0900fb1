#pragma once
// LevelLoader: changes levels by reloading the "Game" scene and adding the level scene of the current
// position beside it, asynchronously; raises onNextLevelLoaded when the level scene is ready.
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "game/events/GameEvents.h"
#include "game/levels/LevelElements.h"
#include "game/levels/LevelSystem.h"
#include "game/levels/Zoning.h"

namespace GameAssets::Scripts::Level {

class LevelLoader : public Engine::DataAsset {
public:
    /// The scene that holds the game itself; reloading it removes the level scene.
    static constexpr std::string_view kGameScene = "Game";

    // Editor-set fields, in declaration order.
    /// The position that decides which level scene is loaded.
    Engine::Ref<TarnGame::LevelSystem::LevelSystem> levelSystem{this, "levelSystem"};
    /// Raised each time a level scene is ready.
    Engine::Ref<Relay::GameEvent> onNextLevelLoaded{this, "onNextLevelLoaded"};
    /// Held for the zoning asset; no operation of the loader uses it.
    Engine::Ref<TarnFramework::Game::Level::Zoning> zoning{this, "zoning"};

    /// Makes the level scene of the current position ready, then raises onNextLevelLoaded. When that
    /// scene is already open this happens before returning; otherwise when the engine completes the load.
    void LoadFirstLevel();
    /// Advances the position (stored at once), then reloads "Game".
    void LoadNextLevel();
    /// Moves the position back one level, then reloads "Game".
    void LoadPreviousLevel();
    /// Reloads "Game" at the same position.
    void RestartLevel();
    /// Has the level scene LoadNextLevel would open read ahead, off the main thread (as the result
    /// panel shows); moves nothing and loads nothing.
    void PrepareNextLevel();

    /// The level scene made ready last; empty until the first one. Kept across "Game" reloads.
    const std::optional<LevelElements>& CurrentLevelElements() const { return currentLevelElements; }
    /// The level that was current when that scene was made ready; null before, or when the entry
    /// was not a GameLevel.
    GameLevel* CurrentLevel() const { return currentLevel.Get(); }

private:
    void Load();
    /// Asks for the level scene of level `index` (1-based) to be read ahead, when it is in the build.
    void PrepareLevelScene(int index) const;
    /// The level scene number opened for level `index` (1-based; beyond the build, 1), and whether
    /// that scene is in the build.
    std::pair<int, bool> SceneNumberFor(int index) const;
    void LoadLevelAsync(int index, std::function<void(const LevelElements&)> callback);
    void RaiseNextLevelLoaded();

    std::optional<LevelElements> currentLevelElements;
    Engine::Handle<GameLevel> currentLevel;
};

}  // namespace GameAssets::Scripts::Level
