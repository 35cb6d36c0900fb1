#pragma once
// MallowReporter: reports the start, loss and win of each game to the analytics SDK, naming the
// level by the level counter and, at the end, the coin balance as the score.
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "game/levels/LevelSystem.h"
#include "game/ui/Currency.h"

namespace Engine {
class TypeRegistry;
}

class MallowReporter : public Engine::DataAsset {
public:
    // Editor-set fields, in declaration order.
    /// The wallet whose balance is the score.
    Engine::Ref<Framework::Game::Currency::Currency> currency{this, "currency"};
    /// The level system whose level counter names the level.
    Engine::Ref<TarnGame::LevelSystem::LevelSystem> levels{this, "levels"};

    /// Sends a game-started report for the current level.
    void OnGameStart();
    /// Sends a game-finished report, not completed, scored with the balance.
    void OnGameLost();
    /// Sends a game-finished report, completed, scored with the balance.
    void OnGameWon();

    /// "Level" followed by the level counter, read now ("Level0" for the first level played).
    std::string LevelName() const;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

private:
    void ReportFinished(bool completed);
};
