#pragma once
// A headless runtime for the knife game: one scene with real physics, tweens, scripted fingers,
// recording haptics and an in-memory preferences store, plus the game's shared assets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/InputModule.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/services/Haptics.h"
#include "engine/tween/TweenModule.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/GameManager.h"

namespace GameplayTest {

using Journal = std::vector<std::string>;

/// The game manager with its four events, each journaling its raises with the flags seen then.
struct GameState {
    GameState() {
        manager.onGameStarted = &started;
        manager.onGameWon = &won;
        manager.onGameLost = &lost;
        manager.onGameEnded = &ended;
        Watch(started, "started");
        Watch(won, "won");
        Watch(lost, "lost");
        Watch(ended, "ended");
    }
    void Watch(Relay::GameEvent& e, std::string label) {
        subscriptions.push_back(e.Subscribe([this, label](const Engine::Rx::Unit&) {
            raised.push_back(label + (manager.IsGameStarted() ? " S" : "") + (manager.IsGameEnded() ? " E" : ""));
        }));
    }
    Relay::GameEvent started, won, lost, ended;
    TarnGame::GameManager manager;
    Journal raised;
    std::vector<Engine::Rx::Disposable> subscriptions;
};

class GameplayFixture : public ::testing::Test {
protected:
    GameplayFixture()
        : previousStore_(Engine::Preferences::UseStore(std::make_shared<Engine::MemoryPreferencesStore>())),
          haptics(std::make_shared<Engine::RecordingHaptics>()),
          previousHaptics_(Engine::Haptics::Use(haptics)) {
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        world = &Engine::PhysicsWorld::Of(runtime);
        Engine::Tweening::TweenModule::Install(runtime);
        input = &Engine::Input::InputModule::Install(runtime);
        fingers = static_cast<Engine::Input::ScriptedInputSource*>(
            &input->AddSource(std::make_unique<Engine::Input::ScriptedInputSource>()));
        scene = &runtime.Scenes().CreateScene("Game");
    }
    ~GameplayFixture() override {
        runtime.Scenes().UnloadAll();
        Engine::Haptics::Use(previousHaptics_);
        Engine::Preferences::UseStore(previousStore_);
    }

    /// Frames of exactly one physics step each.
    void Steps(int count) { runtime.RunFrames(count, runtime.GetTime().fixedDeltaTime); }
    /// The frame number the next Steps(1) runs as.
    std::uint64_t NextFrame() const { return Engine::Time::FrameCount() + 1; }
    /// Finger 1 goes down (or up) at the start of the next frame.
    void Press(int finger = 1) { fingers->PressAtFrame(NextFrame(), finger); }
    void Release(int finger = 1) { fingers->ReleaseAtFrame(NextFrame(), finger); }

    Engine::Entity& Make(const std::string& name, const Engine::Vector3& at = {0, 0, 0}, Engine::Entity* parent = nullptr) {
        Engine::Entity& e = scene->CreateEntity(name, parent);
        e.GetTransform().SetPosition(at);
        return e;
    }

    std::shared_ptr<Engine::PreferencesStore> previousStore_;
    std::shared_ptr<Engine::RecordingHaptics> haptics;
    std::shared_ptr<Engine::HapticsBackend> previousHaptics_;
    GameState game;
    GameAssets::Scripts::GameConfigs configs;
    Engine::Runtime runtime;
    Engine::PhysicsWorld* world = nullptr;
    Engine::Input::InputModule* input = nullptr;
    Engine::Input::ScriptedInputSource* fingers = nullptr;
    Engine::Scene* scene = nullptr;
    std::vector<std::string> errors;
};

}  // namespace GameplayTest
