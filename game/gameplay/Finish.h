#pragma once
// Finish: owns the finish cylinder's slide along world X; its arrival at the end position wins the game.
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"
#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/GameManager.h"

namespace Engine {
class TypeRegistry;
}

class Finish : public Engine::Behaviour {
public:
    /// World x at which the slide ends and the game is won.
    static constexpr float kCylinderEndX = -0.15f;

    /// Shows the hold tutorial and (re)starts the slide from where the cylinder is.
    void MoveCylinder();
    /// Stops the slide where it is, if one was started; no win follows from it.
    void StopCylinder();

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    // Editor-set fields, in declaration order.
    /// The cylinder that slides.
    Engine::Ref<Engine::Entity> finishCylinder{this, "finishCylinder"};
    /// Source of FinishCylinderMoveSpeed.
    Engine::Ref<GameAssets::Scripts::GameConfigs> gameConfigs{this, "gameConfigs"};
    /// Won on arrival.
    Engine::Ref<TarnGame::GameManager> gameManager{this, "gameManager"};
    /// Activated when the cylinder starts moving.
    Engine::Ref<Engine::Entity> holdTutorial{this, "holdTutorial"};
    /// The current slide, if one was started.
    Engine::Tweening::Tween moveTween;
};
