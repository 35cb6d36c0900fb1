/*
 * Switches the shared state between running and ended and announces each change through events.
 * Both flags start false, so before the first StartGame the game is neither running nor ended.
 */
#include "game/gameplay/GameManager.h"

#include "engine/reflect/TypeRegistry.h"

namespace TarnGame {

// The flags change before any raise, so every receiver already sees the new state.
void GameManager::StartGame() {
    isGameStarted_ = true;
    isGameEnded_ = false;
    onGameStarted->Raise();
}

void GameManager::LoseGame() {
    isGameStarted_ = false;
    isGameEnded_ = true;
    onGameLost->Raise();
    onGameEnded->Raise();
}

void GameManager::WinGame() {
    isGameStarted_ = false;
    isGameEnded_ = true;
    onGameWon->Raise();
    // Both outcomes finish with this event, so a receiver such as PlayerMovement, which stops the
    // knife either way, needs just one subscription.
    onGameEnded->Raise();
}

void GameManager::Register(Engine::TypeRegistry& r) {
    r.Asset<GameManager>("TarnGame.GameManager")
        .Base<Engine::DataAsset>()
        .Field("onGameStarted", &GameManager::onGameStarted)
        .Field("onGameWon", &GameManager::onGameWon)
        .Field("onGameLost", &GameManager::onGameLost)
        .Field("onGameEnded", &GameManager::onGameEnded)
        .Operation("StartGame", &GameManager::StartGame)
        .Operation("LoseGame", &GameManager::LoseGame)
        .Operation("WinGame", &GameManager::WinGame);
}

}  // namespace TarnGame
