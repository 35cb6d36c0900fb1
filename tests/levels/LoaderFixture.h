#pragma once
// A headless run with a build of "Game" and numbered level scenes, a level system and a loader.
// The "Game" scene starts the first level when it is activated, as its start-up wiring does.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LevelsFixture.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "game/levels/EnvironmentRoot.h"
#include "game/levels/LevelLoader.h"

namespace LevelsTest {

/// An environment root that journals the level it is initialised with.
class JournalingRoot : public GameAssets::Scripts::Level::EnvironmentRoot {
public:
    JournalingRoot(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}
    void Init(GameAssets::Scripts::Level::GameLevel& level) override {
        journal_.push_back(label_ + " Init " + level.Name());
    }

private:
    Journal& journal_;
    std::string label_;
};

/// Calls LoadFirstLevel when the "Game" scene comes alive.
class FirstLevelStarter : public Engine::Behaviour {
public:
    explicit FirstLevelStarter(GameAssets::Scripts::Level::LevelLoader& loader) : loader_(loader) {}
    void OnActivated() override { loader_.LoadFirstLevel(); }

private:
    GameAssets::Scripts::Level::LevelLoader& loader_;
};

class LoaderWorld {
public:
    /// `levelScenes` are the numbers of the level scenes in the build, after "Game".
    LoaderWorld(const std::vector<int>& chapterSizes, const std::vector<int>& levelScenes,
                int restartChapter = 0, int restartLevel = 0)
        : set(chapterSizes, restartChapter, restartLevel) {
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        loader.SetName("Loader");
        loader.levelSystem = &set.system;
        loader.onNextLevelLoaded = &nextLevelLoaded;
        loader.zoning = &zoning;
        readyProbe.Listen(nextLevelLoaded, "onNextLevelLoaded");

        std::vector<Engine::BuildEntry> build;
        build.push_back({"Game", [this](Engine::Scene& s) {
                             if (startOnGameLoad)
                                 s.CreateEntity("Start").AddComponent<FirstLevelStarter>(loader);
                         }});
        for (int n : levelScenes) {
            const std::string name = "Level" + std::to_string(n);
            build.push_back({name,
                             [this, name](Engine::Scene& s) {
                                 s.CreateEntity("Board");
                                 s.CreateEntity("Environment").AddComponent<JournalingRoot>(journal, name);
                             },
                             [this, name] { prepared.push_back(name); }});
        }
        runtime.Scenes().SetBuildList(std::move(build));
        runtime.Scenes().AddSceneLoadedHandler(
            [this](Engine::Scene& s, Engine::LoadSceneMode) { journal.push_back("loaded " + s.Name()); });
    }

    Engine::SceneManager& Scenes() { return runtime.Scenes(); }
    /// Runs a few frames, enough for any pending asynchronous load to complete.
    void Settle() { runtime.RunFrames(3, 0.02f); }
    /// Names of the loaded scenes in load order.
    std::vector<std::string> LoadedNames() {
        std::vector<std::string> out;
        for (Engine::Scene* s : runtime.Scenes().LoadedScenes())
            out.push_back(s->Name());
        return out;
    }
    std::size_t ReadyCount() const { return std::count(ready.begin(), ready.end(), "onNextLevelLoaded"); }

    Engine::Runtime runtime;
    std::vector<std::string> errors;
    ScopedStore store;
    LevelSet set;
    Relay::GameEvent nextLevelLoaded;
    TarnFramework::Game::Level::Zoning zoning;
    GameAssets::Scripts::Level::LevelLoader loader;
    Journal journal;  // scene loads and Init calls, in order
    Journal ready;    // raises of onNextLevelLoaded
    Journal prepared;  // level scenes asked to be prepared, in order
    EventProbe readyProbe{ready};
    bool startOnGameLoad = true;
};

}  // namespace LevelsTest
