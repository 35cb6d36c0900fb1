#include "game/gameplay/Registration.h"

#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/MainMenuInput.h"

namespace GameAssets::Scripts::Gameplay {

void RegisterTypes(Engine::TypeRegistry& registry) {
    TarnGame::GameManager::Register(registry);
    GameConfigs::Register(registry);
    MainMenuInput::Register(registry);
}

}  // namespace GameAssets::Scripts::Gameplay
