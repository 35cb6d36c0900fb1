#pragma once
// Player: the knife's root. When activated it hangs the knife at the level's start height and listens
// to the trigger contacts of the knife's body: an obstacle loses the game and shatters the model, a
// piece is knocked off with an effect, a light tap and a push.
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/GameManager.h"
#include "game/levels/Level.h"
#include "game/levels/LevelSystem.h"

namespace Engine {
class TypeRegistry;
}

class Player : public Engine::Behaviour {
public:
    /// Physics layers of the knife and the finish cylinder; they never collide.
    static constexpr int kKnifeLayer = 6;
    static constexpr int kFinishLayer = 7;

    /// The level taken at the last activation; null before it.
    GameAssets::Scripts::Level::GameLevel* CurrentLevel() const { return currentLevel.Get(); }

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    // Editor-set fields, in declaration order.
    /// Source of the current level.
    Engine::Ref<GameAssets::Scripts::Level::GameLevelSystem> gameLevelSystem{this, "gameLevelSystem"};
    /// Lost on an obstacle contact.
    Engine::Ref<TarnGame::GameManager> gameManager{this, "gameManager"};
    /// Source of FinishPeaceCutForce.
    Engine::Ref<GameAssets::Scripts::GameConfigs> gameConfigs{this, "gameConfigs"};
    /// The knife's body, whose trigger contacts are observed.
    Engine::Ref<Engine::Rigidbody> knifeRigidbody{this, "knifeRigidbody"};
    /// The visible model the explosion effect shatters.
    Engine::Ref<Engine::Entity> knifeModel{this, "knifeModel"};

protected:
    void OnActivated() override;

private:
    void OnContact(Engine::Collider& other);

    Engine::Handle<GameAssets::Scripts::Level::GameLevel> currentLevel;
};
