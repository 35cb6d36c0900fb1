/*
 * Keeps no state of its own: each call writes straight through to the animator, and the setter is
 * registered as an operation beside the field.
 */
#include "game/character/CharacterAnimationHandler.h"

#include "engine/reflect/TypeRegistry.h"

void CharacterAnimationHandler::SetFallAnimation(bool isFalling) {
    animator->SetBool(kIsFalling, isFalling);
}

void CharacterAnimationHandler::Register(Engine::TypeRegistry& r) {
    r.Component<CharacterAnimationHandler>("CharacterAnimationHandler")
        .Base<Engine::Behaviour>()
        .Field("animator", &CharacterAnimationHandler::animator)
        .Operation("SetFallAnimation", &CharacterAnimationHandler::SetFallAnimation);
}
