/*
 * Offers a single call that registers the gameplay types by passing the registry on to the static
 * Register of each class.
 */
#include "game/gameplay/Registration.h"

#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/DestroyEverything.h"
#include "game/gameplay/Finish.h"
#include "game/gameplay/FinishCut.h"
#include "game/gameplay/KnifeSliceableAsync.h"
#include "game/gameplay/MainMenuInput.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/gameplay/Roll.h"
#include "game/gameplay/SliceKnife.h"
#include "game/gameplay/VFXSpawner.h"

namespace GameAssets::Scripts::Gameplay {

void RegisterTypes(Engine::TypeRegistry& registry) {
    // The two data assets, GameManager and GameConfigs, go ahead of components such as Player
    // whose fields refer to them. A new gameplay type needs a line in this list besides its own
    // Register.
    TarnGame::GameManager::Register(registry);
    GameConfigs::Register(registry);
    MainMenuInput::Register(registry);
    PlayerMovement::Register(registry);
    Player::Register(registry);
    VFXSpawner::Register(registry);
    DestroyEverything::Register(registry);
    Finish::Register(registry);
    FinishCut::Register(registry);
    Roll::Register(registry);
    SliceKnife::Register(registry);
    KnifeSliceableAsync::Register(registry);
}

}  // namespace GameAssets::Scripts::Gameplay
