#pragma once
// The shipped game started at one level and played headless by the autoplay bot, a frame at a time, as
// `slicefall --headless --autoplay` plays it: what the play benchmarks and the allocation test measure.
#include <filesystem>
#include <memory>
#include <string>

#include "app/HeadlessContent.h"

namespace GameAssets::Scripts::Bot {
class AutoplayBot;
}
namespace TarnGame {
class GameManager;
}

namespace Slicefall::Bench {

class LevelRun {
public:
    /// Level `number`, 1-based over every chapter; a number the build does not have is the run's first error.
    LevelRun(const std::filesystem::path& content, int number);
    ~LevelRun();
    LevelRun(const LevelRun&) = delete;
    LevelRun& operator=(const LevelRun&) = delete;

    /// The bot's input, then one 60th of a second of game time.
    void Frame();
    /// Frames until the game has started, then a few to settle; false when it never starts or failed.
    bool WaitForPlay();
    bool GameStarted() const;
    /// The game is over or the bot has reported the level's result.
    bool Ended() const;
    /// Levels whose result the bot has reported.
    int LevelsPlayed() const;
    /// The first failure reported by the run; empty when there was none.
    std::string FirstError() const;
    Engine::Runtime& Runtime() { return run_.runtime; }

    std::string played;  ///< the level the bot last reported
    bool won = false;    ///< its result

private:
    HeadlessContent run_;
    std::unique_ptr<GameAssets::Scripts::Bot::AutoplayBot> bot_;
    TarnGame::GameManager* game_ = nullptr;
};

}  // namespace Slicefall::Bench
