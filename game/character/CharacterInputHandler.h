#pragma once
// CharacterInputHandler: walks a character with the on-screen joystick, relative to the main camera's
// view, and pulls it down with an accumulated fall speed. It reacts only from the first game start
// after its first frame until the first game end; after that it never moves the character again.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/render/JoystickPad.h"
#include "game/events/GameEvents.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts {

class CharacterInputHandler : public Engine::Behaviour {
public:
    // Editor-set fields, in declaration order.
    /// Walking speed in units per second at full deflection.
    float movementSpeed = 2;
    /// Share of the remaining turn taken each frame.
    float rotationSpeed = 0.3f;
    /// The squared deflection must exceed this before the character moves and turns.
    float allowPlayerRotation = 0.1f;
    /// Moves the character with collision and knows whether it stands on ground.
    Engine::Ref<Engine::CharacterController> controller{this, "controller"};
    /// The horizontal and vertical axes.
    Engine::Ref<Engine::JoystickPad> joystick{this, "joystick"};
    /// The character starts reacting after this event.
    Engine::Ref<Relay::GameEvent> onGameStart{this, "onGameStart"};
    /// The character stops reacting for good after this event.
    Engine::Ref<Relay::GameEvent> onGameEnded{this, "onGameEnded"};
    /// The accumulated fall speed, in units per frame before scaling.
    float verticalVelocity = 0;
    /// The main camera, taken on the first frame.
    Engine::Ref<Engine::Camera> camera{this, "camera"};

    /// Takes the main camera and starts listening for the game start.
    void OnFirstFrame() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

private:
    void Step();
    void InputMagnitude();
    void PlayerMoveAndRotation();
    void Fall();
};

}  // namespace GameAssets::Scripts
