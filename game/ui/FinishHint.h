#pragma once
// FinishHint: when the knife has come to rest at the finish and no new press follows for a moment,
// shows a hint that the chop needs a fresh press. A player still holding from the descent otherwise
// sees nothing happen.
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/input/InputModule.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerMovement.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class FinishHint : public Engine::Behaviour {
public:
    /// Seconds of game time at the finish without a press before the hint shows.
    float delay = 1;
    /// Editor-set knife movement, read for IsReachedFinish.
    Engine::Ref<PlayerMovement> playerMovement{this, "playerMovement"};
    /// Editor-set game manager: nothing is shown once the game has ended.
    Engine::Ref<TarnGame::GameManager> gameManager{this, "gameManager"};
    /// Editor-set hint shown while no finger is down ("press and hold").
    Engine::Ref<Engine::Entity> content{this, "content"};
    /// Editor-set hint shown while the finger from the descent is still down ("lift, then press").
    Engine::Ref<Engine::Entity> heldContent{this, "heldContent"};

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    void Show(bool lifted, bool held);

    Engine::Input::InputModule::HandlerId fingerDown_ = 0;
    float waited_ = 0;
    bool pressedAtFinish_ = false;
};

}  // namespace GameAssets::Scripts::UI
