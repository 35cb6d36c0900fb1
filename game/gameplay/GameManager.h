#pragma once
// GameManager: the shared game state (running, ended) and the only raiser of the four game events.
#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "game/events/GameEvents.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnGame {

class GameManager : public Engine::DataAsset {
public:
    /// Sets the game running, then raises onGameStarted.
    void StartGame();
    /// Sets the game ended, then raises onGameLost and onGameEnded.
    void LoseGame();
    /// Sets the game ended, then raises onGameWon and onGameEnded.
    void WinGame();

    /// True from StartGame until WinGame or LoseGame.
    bool IsGameStarted() const { return isGameStarted_; }
    /// True from WinGame or LoseGame until the next StartGame.
    bool IsGameEnded() const { return isGameEnded_; }

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    /// Editor-set events.
    Engine::Ref<Relay::GameEventBase> onGameStarted{this, "onGameStarted"};
    Engine::Ref<Relay::GameEventBase> onGameWon{this, "onGameWon"};
    Engine::Ref<Relay::GameEventBase> onGameLost{this, "onGameLost"};
    Engine::Ref<Relay::GameEventBase> onGameEnded{this, "onGameEnded"};

private:
    // Run-time state, never stored.
    bool isGameStarted_ = false;
    bool isGameEnded_ = false;
};

}  // namespace TarnGame
