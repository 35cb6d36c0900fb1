#include "game/character/CharacterInputHandler.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Rx.h"

namespace GameAssets::Scripts {
namespace {

// Scales the per-frame fall speed into a move.
constexpr float kFallScale = 0.2f;

// A horizontal unit direction, or zero when the flattened vector has no length (a camera looking
// straight down has no forward on the ground); zero must not become NaN in the move.
Engine::Vector3 Flattened(Engine::Vector3 v) {
    v.y = 0;
    const float length = glm::length(v);
    return length > 1e-6f ? v / length : Engine::Vector3(0, 0, 0);
}

}  // namespace

void CharacterInputHandler::OnFirstFrame() {
    camera = Engine::Camera::Main();
    const Engine::Handle<CharacterInputHandler> self(this);
    // Bound to the entity, not to activation: a deactivated character keeps its stream.
    Engine::Rx::EveryUpdate()
        .SkipUntil(onGameStart->AsObservable())
        .TakeUntil(onGameEnded->AsObservable())
        .Subscribe([self](std::uint64_t) {
            if (CharacterInputHandler* handler = self.Get()) handler->Step();
        })
        .AddTo(GetEntity());
}

void CharacterInputHandler::Step() {
    InputMagnitude();
    Fall();
}

void CharacterInputHandler::InputMagnitude() {
    const float v = joystick->Vertical();
    const float h = joystick->Horizontal();
    if (v * v + h * h > allowPlayerRotation) PlayerMoveAndRotation();
}

void CharacterInputHandler::Fall() {
    Engine::CharacterController& mover = *controller;
    // On the ground the speed is kept, not reset: it keeps pressing the character down.
    if (!mover.IsGrounded()) verticalVelocity -= 1;
    mover.Move({0, verticalVelocity * kFallScale * Engine::Time::DeltaTime(), 0});
}

void CharacterInputHandler::PlayerMoveAndRotation() {
    const float h = joystick->Horizontal();
    const float v = joystick->Vertical();
    const Engine::Transform& view = camera->GetTransform();
    // Not normalised: a half deflection walks at half speed.
    const Engine::Vector3 direction = Flattened(view.Forward()) * v + Flattened(view.Right()) * h;

    Engine::Transform& self = GetTransform();
    if (glm::length(direction) > 1e-6f) {
        const Engine::Quaternion towards = Engine::LookRotation(direction);
        self.SetRotation(glm::normalize(glm::slerp(self.Rotation(), towards, rotationSpeed)));
    }
    controller->Move(direction * Engine::Time::DeltaTime() * movementSpeed);
}

void CharacterInputHandler::Register(Engine::TypeRegistry& r) {
    r.Component<CharacterInputHandler>("GameAssets.Scripts.CharacterInputHandler")
        .Base<Engine::Behaviour>()
        .Field("movementSpeed", &CharacterInputHandler::movementSpeed)
        .Field("rotationSpeed", &CharacterInputHandler::rotationSpeed)
        .Field("allowPlayerRotation", &CharacterInputHandler::allowPlayerRotation)
        .Field("controller", &CharacterInputHandler::controller)
        .Field("joystick", &CharacterInputHandler::joystick)
        .Field("onGameStart", &CharacterInputHandler::onGameStart)
        .Field("onGameEnded", &CharacterInputHandler::onGameEnded)
        .Field("verticalVelocity", &CharacterInputHandler::verticalVelocity);
}

}  // namespace GameAssets::Scripts
