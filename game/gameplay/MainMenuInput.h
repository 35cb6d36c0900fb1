#pragma once
// MainMenuInput: while active, any finger press anywhere starts a game.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/Finger.h"
#include "engine/input/InputModule.h"
#include "game/gameplay/GameManager.h"

namespace Engine {
class TypeRegistry;
}

class MainMenuInput : public Engine::Behaviour {
public:
    /// Finger-down handler: starts the game; the finger is not consulted.
    void OnFingerDown(const Engine::Input::Finger& finger);

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    /// Editor-set shared game state.
    Engine::Ref<TarnGame::GameManager> gameManager{this, "gameManager"};

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    Engine::Input::InputModule::HandlerId fingerDown_ = 0;
};
