/*
 * Forwards the caller's registry to three behaviours' own static Register functions; a behaviour
 * added to this group needs its call here.
 */
#include "game/services/Registration.h"

#include "game/services/HapticController.h"
#include "game/services/PlaySound.h"
#include "game/services/PoolingSystem.h"

namespace GameAssets::Scripts::Services {

void RegisterTypes(Engine::TypeRegistry& registry) {
    HapticController::Register(registry);
    TarnFramework::Game::Sound::PlaySound::Register(registry);
    PoolingSystem::Register(registry);
}

}  // namespace GameAssets::Scripts::Services
