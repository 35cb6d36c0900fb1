#pragma once
// A headless runtime for the knife game: one scene with real physics, tweens, scripted fingers,
// recording haptics and an in-memory preferences store, plus the game's shared assets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/EntityTemplate.h"
#include "engine/core/Entity.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/InputModule.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshExploder.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Primitives.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/services/Haptics.h"
#include "engine/tween/TweenModule.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/gameplay/VFXSpawner.h"
#include "game/levels/LevelSystem.h"
#include "game/services/HapticController.h"
#include "game/services/PoolingSystem.h"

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
        : haptics(std::make_shared<Engine::RecordingHaptics>()),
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

    /// A visible box: a mesh filter and a renderer.
    static void GiveBoxMesh(Engine::Entity& e, const Engine::Vector3& size) {
        e.AddComponent<Engine::MeshFilter>(std::make_shared<Engine::Mesh>(Engine::MakeBox(size)));
        e.AddComponent<Engine::MeshRenderer>();
    }

    /// The knife: a kinematic body on layer 6 at the root, a trigger blade tagged "Slicer" below it
    /// and a visible model, with its descent wired to the fixture's game state and tuning.
    struct Knife {
        Engine::Entity* root;
        Engine::Entity* blade;
        Engine::Entity* model;
        Engine::Rigidbody* body;
        PlayerMovement* movement;
    };
    Knife MakeKnife(const Engine::Vector3& at = {0, 14, 0}, bool withMovement = true) {
        Knife k{};
        k.root = &Make("Knife", at);
        k.root->SetActive(false);
        k.root->SetLayer(6);
        k.body = &k.root->AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
        k.blade = &k.root->CreateChild("Blade");
        k.blade->SetTag("Slicer");
        k.blade->SetLayer(6);
        k.blade->AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {0.1f, 0.2f, 0.4f}, .isTrigger = true});
        k.model = &k.root->CreateChild("Model");
        GiveBoxMesh(*k.model, {0.05f, 1.0f, 0.3f});
        if (withMovement) {
            k.movement = &k.root->AddComponent<PlayerMovement>();
            k.movement->rigidbody = k.body;
            k.movement->gameConfigs = &configs;
            k.movement->onGameEnded = &game.ended;
            k.movement->knifeModel = k.model;
            k.movement->gameManager = &game.manager;
        }
        return k;
    }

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

/// A level scene's knife with everything its contacts reach: a level system whose one level hangs
/// the knife at 9, a pool with three slice effects, the spawner, haptics and the explosion effect.
class KnifeSceneFixture : public GameplayFixture {
protected:
    KnifeSceneFixture() {
        level.knifeYValue = 9;
        level.SetName("L0");
        TarnGame::LevelSystem::LevelSystem::SubLevel chapter;
        chapter.levels.emplace_back(&level);
        levels.levels.push_back(chapter);
        levels.Activate();

        effect = Engine::EntityTemplate::FromBuilder("SliceFx", [](Engine::Entity&) {});
        Engine::Entity& services = Make("Services");
        services.SetActive(false);
        services.AddComponent<GameAssets::Scripts::HapticController>();
        pool = &services.AddComponent<GameAssets::Scripts::PoolingSystem>();
        pool->poolingItems.push_back({effect.get(), 3});
        services.AddComponent<VFXSpawner>().sliceFx = effect.get();
        services.AddComponent<Engine::MeshExploder>();
        services.SetActive(true);
    }

    /// The knife with its Player, activated (so hung at the level's height).
    Knife MakePlayer(const Engine::Vector3& at = {0, 30, 0}) {
        Knife k = MakeKnife(at);
        player = &k.root->AddComponent<Player>();
        player->gameLevelSystem = &levels;
        player->gameManager = &game.manager;
        player->gameConfigs = &configs;
        player->knifeRigidbody = k.body;
        player->knifeModel = k.model;
        k.root->SetActive(true);
        return k;
    }
    /// The slice effects currently shown.
    std::vector<Engine::Entity*> ActiveEffects() const {
        std::vector<Engine::Entity*> out;
        for (Engine::Entity* e : pool->PooledItems(0))
            if (e->ActiveInHierarchy()) out.push_back(e);
        return out;
    }

    GameAssets::Scripts::Level::GameLevel level;
    GameAssets::Scripts::Level::GameLevelSystem levels;
    std::unique_ptr<Engine::EntityTemplate> effect;
    GameAssets::Scripts::PoolingSystem* pool = nullptr;
    Player* player = nullptr;
};

}  // namespace GameplayTest
