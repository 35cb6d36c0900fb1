/*
 * Moves between levels in two stages. The next, previous and restart operations settle the
 * position in the level system and then reload "Game"; LoadFirstLevel must be called afterwards to
 * bring in the level scene for that position. Both the already-open and the asynchronous path
 * store the scene's record and end in RaiseNextLevelLoaded. The level system counts levels from
 * zero and scene names count from one, hence the + 1 at each crossing.
 */
#include "game/levels/LevelLoader.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/levels/LevelExtensions.h"

namespace GameAssets::Scripts::Level {

namespace {
Engine::SceneManager& Scenes() {
    return Engine::Runtime::Current().Scenes();
}
}  // namespace

// The position must already be final here, since both the read-ahead and the later LoadFirstLevel
// take the scene number from it.
void LevelLoader::Load() {
    // The level scene that follows the "Game" reload is read on the loader thread meanwhile (unless
    // it was read already).
    if (levelSystem) PrepareLevelScene(levelSystem->CurrentLevelIndex() + 1);
    Scenes().LoadScene(kGameScene, Engine::LoadSceneMode::Single);
}

// NextLevelIndex works out the target without moving, so LoadNextLevel later arrives at the same
// scene number and Load asks for a scene that was already requested.
void LevelLoader::PrepareNextLevel() { PrepareLevelScene(levelSystem->NextLevelIndex() + 1); }

void LevelLoader::PrepareLevelScene(int index) const {
    if (const auto [number, inBuild] = SceneNumberFor(index); inBuild)
        Scenes().PrepareScene(LevelExtensions::LevelSceneName(number));
}

void LevelLoader::LoadNextLevel() {
    levelSystem->ProceedToNextLevel();
    Load();
}

void LevelLoader::LoadPreviousLevel() {
    levelSystem->ProceedToPreviousLevel();
    Load();
}

void LevelLoader::RestartLevel() {
    Load();
}

void LevelLoader::LoadFirstLevel() {
    const int number = levelSystem->CurrentLevelIndex() + 1;
    // A level scene already open beside "Game" (opened by hand, as in an editor session) is used as is.
    if (Engine::Scene* open = Scenes().GetSceneByName(LevelExtensions::LevelSceneName(number))) {
        // Stored before the event is raised, because RaiseNextLevelLoaded takes the environment
        // root from this record.
        currentLevelElements = LevelExtensions::GetNextLevelElements(*open, number);
        RaiseNextLevelLoaded();
        return;
    }
    // The load can complete after the loader is gone, so the callback holds a handle and checks it
    // instead of capturing `this`.
    const Engine::Handle<LevelLoader> self(this);
    LoadLevelAsync(number, [self](const LevelElements& elements) {
        LevelLoader* loader = self.Get();
        if (!loader) return;
        loader->currentLevelElements = elements;
        loader->RaiseNextLevelLoaded();
    });
}

// The comparison leaves room for one scene in the build that is not a level. With 6 scenes, number
// 5 is kept (6 < 6 is false) and number 6 becomes 1 (6 < 7). The flag then tells whether the scene
// of the resulting number is really listed.
std::pair<int, bool> LevelLoader::SceneNumberFor(int index) const {
    const Engine::SceneManager& scenes = Scenes();
    // Levels beyond the build start again at the first level scene; the level asset stays the current one.
    const int number = scenes.SceneCountInBuild() < index + 1 ? 1 : index;
    return {number, scenes.BuildIndexOf(LevelExtensions::LevelSceneName(number)) >= 0};
}

void LevelLoader::LoadLevelAsync(int index, std::function<void(const LevelElements&)> callback) {
    Engine::SceneManager& scenes = Scenes();
    const auto found = SceneNumberFor(index);
    int number = found.first;
    // The number may already have wrapped to 1, so the warning names the scene that was looked up,
    // which can differ from the level asked for.
    if (!found.second) {
        Engine::Log::Warning("LevelLoader: level scene '" + LevelExtensions::LevelSceneName(number) +
                                 "' is not in the build; loading Level1 instead",
                             this);
        number = 1;
    }
    // LoadFirstLevel has already handled an open scene of the requested number, so one found here
    // was reached by wrapping or by the fallback: if level 6 became 1 while Level1 is open, that
    // copy is unloaded and loaded afresh.
    const std::string name = LevelExtensions::LevelSceneName(number);
    // By the open scene's own build index: a build list in another order never unloads the wrong scene.
    if (Engine::Scene* open = scenes.GetSceneByName(name)) scenes.UnloadSceneAsync(open->BuildIndex());
    LevelExtensions::LoadLevelAsync(scenes, number,
                                    [number, callback = std::move(callback)](Engine::Scene& scene) {
                                        callback(LevelExtensions::GetNextLevelElements(scene, number));
                                    });
}

void LevelLoader::RaiseNextLevelLoaded() {
    auto* level = dynamic_cast<GameLevel*>(&levelSystem->Current());
    if (!level)
        Engine::Log::Warning("LevelLoader: the current level '" + levelSystem->Current().Name() +
                                 "' is not a GameLevel; the level starts without one",
                             this);
    // Assigned even when null, so CurrentLevel does not keep reporting the level of an earlier
    // scene.
    currentLevel = level;
    if (level && currentLevelElements)
        if (EnvironmentRoot* root = currentLevelElements->EnvironmentRoot().Get()) root->Init(*level);
    // Raised last, so listeners find the record, the level and an initialised environment root in
    // place. It is raised without a GameLevel too, but then the root's Init has been skipped.
    onNextLevelLoaded->Raise();
}

}  // namespace GameAssets::Scripts::Level

#include "engine/reflect/TypeRegistry.h"
#include "game/levels/Registration.h"

namespace GameAssets::Scripts::Level {

void RegisterLevelLoaderTypes(Engine::TypeRegistry& r) {
    r.Component<EnvironmentRoot>("GameAssets.Scripts.Level.EnvironmentRoot").Base<Engine::Behaviour>();
    r.Asset<LevelLoader>("GameAssets.Scripts.Level.LevelLoader")
        .Base<Engine::DataAsset>()
        .Field("levelSystem", &LevelLoader::levelSystem)
        .Field("onNextLevelLoaded", &LevelLoader::onNextLevelLoaded)
        .Field("zoning", &LevelLoader::zoning)
        .Operation("LoadFirstLevel", &LevelLoader::LoadFirstLevel)
        .Operation("LoadNextLevel", &LevelLoader::LoadNextLevel)
        .Operation("LoadPreviousLevel", &LevelLoader::LoadPreviousLevel)
        .Operation("RestartLevel", &LevelLoader::RestartLevel)
        .Operation("PrepareNextLevel", &LevelLoader::PrepareNextLevel);
}

}  // namespace GameAssets::Scripts::Level
