/*
 * Gathers the registration of both character behaviours into one call, which fills the caller's
 * registry and keeps nothing itself.
 */
#include "game/character/Registration.h"

#include "game/character/CharacterAnimationHandler.h"
#include "game/character/CharacterInputHandler.h"

namespace GameAssets::Scripts::Character {

void RegisterTypes(Engine::TypeRegistry& registry) {
    CharacterInputHandler::Register(registry);
    CharacterAnimationHandler::Register(registry);
}

}  // namespace GameAssets::Scripts::Character
