/*
 * Drives a headless game by alternating bot input with fixed runtime steps; the bot's callback
 * stores each result, while failures gather in the run's error list, which ends the wait for play.
 */
#include "bench/LevelRun.h"

#include "app/Autoplay.h"
#include "app/ContentRun.h"
#include "game/gameplay/GameManager.h"

namespace Slicefall::Bench {
namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSettleFrames = 15;
// 1200 frames, or 20 seconds of game time at 60 steps a second.
constexpr int kMaxWait = 60 * 20;
}  // namespace

LevelRun::LevelRun(const std::filesystem::path& content, int number) : run_(content) {
    if (const std::string error = StartAtLevel(*run_.content, number); !error.empty()) run_.errors.push_back(error);
    bot_ = MakeBot(*run_.content, *run_.input, "bot", [this](const GameAssets::Scripts::Bot::LevelResult& r) {
        played = r.level;
        won = r.won;
    });
    game_ = &run_.content->Assets().Load<TarnGame::GameManager>("game/GameManager");
    run_.AddModules();
    run_.runtime.Start();
}

// Defaulted here because the header only forward-declares the bot, and unique_ptr needs the
// complete type to delete it.
LevelRun::~LevelRun() = default;

void LevelRun::Frame() {
    bot_->Update();
    run_.runtime.Step(kFrame);
}

bool LevelRun::WaitForPlay() {
    for (int i = 0; i < kMaxWait && !game_->IsGameStarted() && run_.errors.empty(); ++i) Frame();
    for (int i = 0; i < kSettleFrames; ++i) Frame();
    return game_->IsGameStarted() && run_.errors.empty();
}

bool LevelRun::GameStarted() const { return game_->IsGameStarted(); }

// Also true before play begins, so call WaitForPlay first.
bool LevelRun::Ended() const { return !game_->IsGameStarted() || bot_->LevelsPlayed() > 0; }

int LevelRun::LevelsPlayed() const { return bot_->LevelsPlayed(); }

std::string LevelRun::FirstError() const { return run_.errors.empty() ? std::string() : run_.errors.front(); }

}  // namespace Slicefall::Bench
