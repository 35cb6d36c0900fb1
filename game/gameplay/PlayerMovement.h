#pragma once
// PlayerMovement: the knife's descent. While a finger is held the body falls under gravity with a
// capped speed; when it is lifted the body hangs still. Reaching the bottom height marks the finish.
// Every press nods the knife model and every release tilts it, whatever the physics does.
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/Finger.h"
#include "engine/input/InputModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/rx/Observer.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/GameManager.h"

namespace Engine {
class TypeRegistry;
}

class PlayerMovement : public Engine::Behaviour {
public:
    /// Lowest world height of the knife body; reaching it is the finish.
    static constexpr float kBottomHeight = 0.25f;
    /// Highest world height of the knife body.
    static constexpr float kTopHeight = 200.0f;

    /// Whether the knife has reached the bottom; once true, for the life of the behaviour.
    bool IsReachedFinish() const { return isReachedFinish_; }
    /// The velocity last given to the body while falling.
    const Engine::Vector3& ClampedVelocity() const { return clampedVelocity_; }

    /// Finger-down handler: the press nod (45 degrees, then back to 0) of the knife model.
    void OnFingerDown(const Engine::Input::Finger& finger);
    /// Finger-up handler: the release tilt (30 degrees) of the knife model.
    void OnFingerUp(const Engine::Input::Finger& finger);
    /// Game-ended handler: the body hangs still.
    void OnGameEnded(const Engine::Rx::Unit& unit);

    /// Samples the held pointer and falls or freezes.
    void OnPhysicsStep() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    // Editor-set fields, in declaration order.
    /// The knife's body; gravity must be on.
    Engine::Ref<Engine::Rigidbody> rigidbody{this, "rigidbody"};
    /// Source of MAXVelocity.
    Engine::Ref<GameAssets::Scripts::GameConfigs> gameConfigs{this, "gameConfigs"};
    /// The game-ended event (the same asset as the game manager's).
    Engine::Ref<Relay::GameEventBase> onGameEnded{this, "onGameEnded"};
    /// The visible knife model that nods and tilts.
    Engine::Ref<Engine::Entity> knifeModel{this, "knifeModel"};
    /// Read for IsGameEnded.
    Engine::Ref<TarnGame::GameManager> gameManager{this, "gameManager"};

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    void StartFall();
    void StopFall();
    void ReleaseTilt();

    Engine::Vector3 clampedVelocity_{0, 0, 0};
    bool isReachedFinish_ = false;
    Engine::Input::InputModule::HandlerId fingerDown_ = 0;
    Engine::Input::InputModule::HandlerId fingerUp_ = 0;
};
