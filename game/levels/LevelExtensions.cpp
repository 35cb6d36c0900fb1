/*
 * Names, loads and inspects level scenes. The load finishes later through a callback, and the
 * scene it delivers can then be passed to GetNextLevelElements to make a record of it.
 */
#include "game/levels/LevelExtensions.h"

#include "engine/core/Log.h"

namespace GameAssets::Scripts::Level {

std::string LevelExtensions::LevelSceneName(int number) {
    return "Level" + std::to_string(number);
}

void LevelExtensions::LoadLevelAsync(Engine::SceneManager& scenes, int index,
                                     std::function<void(Engine::Scene&)> callback) {
    const std::string name = LevelSceneName(index);
    auto op = scenes.LoadSceneAsync(name, Engine::LoadSceneMode::Additive);
    // `name` is copied into the lambda because the local is gone when the load completes. `scenes`
    // is held by reference, so the manager must outlive the operation.
    op->OnCompleted([&scenes, name, callback = std::move(callback)](Engine::AsyncOperation&) {
        Engine::Scene* scene = scenes.GetSceneByName(name);
        if (!scene) {
            Engine::Log::Warning("Level scene '" + name + "' was unloaded before its load completed");
            return;
        }
        callback(*scene);
    });
}

LevelElements LevelExtensions::GetNextLevelElements(Engine::Scene& scene, int index) {
    EnvironmentRoot* root = nullptr;
    for (Engine::Entity* entity : scene.RootEntities()) {
        root = entity->GetComponent<EnvironmentRoot>();
        if (root) break;
    }
    return LevelElements(index, scene, root);
}

}  // namespace GameAssets::Scripts::Level
