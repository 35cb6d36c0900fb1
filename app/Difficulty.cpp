/*
 * Plays one level without a window and records how each try ended. PlayLevel stores the level's
 * position, wires a bot to the content and then advances bot and runtime in turn by a fixed time
 * step. The bot's callback appends finished tries to the result, and the loop watches that list to
 * decide when to stop. PlayLine writes the result as one line of JSON.
 */
#include "app/Difficulty.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/Autoplay.h"
#include "app/HeadlessContent.h"

namespace Slicefall {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// 120 seconds at 60 frames each: 7200 frames.
constexpr int kFramesPerTry = 120 * 60;

}  // namespace

bool IsPlayer(const std::string& player) {
    return player == "careful" || player == "greedy" || player == "bot" || player == "hold";
}

LevelPlay PlayLevel(const std::filesystem::path& contentDir, int chapter, int levelInChapter, const std::string& player,
                    std::uint64_t seed, int maxAttempts) {
    if (!IsPlayer(player)) throw std::invalid_argument("unknown player '" + player + "' (careful, greedy, bot or hold)");
    // The position goes in as stored preferences, which HeadlessContent writes before it makes the
    // loader.
    HeadlessContent game(contentDir, {{"chapter", chapter}, {"level", levelInChapter}});
    LevelPlay play;
    GameAssets::Scripts::Bot::BotDef def = BotWiring(*game.content);
    def.holdAlways = player == "hold";
    if (player == "careful" || player == "greedy") {
        using GameAssets::Scripts::Bot::PlayStyle;
        def.model = GameAssets::Scripts::Bot::PlayerModelDef{
            .style = player == "careful" ? PlayStyle::Careful : PlayStyle::Greedy, .seed = seed};
    }
    // Holds play by reference, so play is declared before the bot and outlives it.
    def.onLevelPlayed = [&play](const GameAssets::Scripts::Bot::LevelResult& r) {
        play.level = r.level;
        play.attempts.push_back({r.won, r.seconds});
    };
    GameAssets::Scripts::Bot::AutoplayBot bot(*game.input, std::move(def));
    game.AddModules();
    game.runtime.Start();
    std::size_t tries = 0;
    // With maxAttempts below 1 nothing is played and the level name stays empty.
    for (int frame = 0; frame < kFramesPerTry && !play.Won() && static_cast<int>(play.attempts.size()) < maxAttempts;
         ++frame) {
        bot.Update();
        game.runtime.Step(kFrame);
        // Reports the earliest failure, since later ones may only follow from it.
        if (!game.errors.empty()) throw std::runtime_error(game.errors.front());
        if (play.attempts.size() != tries) {  // a try ended: the next one has its own two minutes
            tries = play.attempts.size();
            frame = 0;
        }
    }
    return play;
}

std::string PlayLine(const LevelPlay& play, const std::string& player, std::uint64_t seed) {
    nlohmann::ordered_json line;
    line["level"] = play.level;
    line["player"] = player;
    line["seed"] = seed;
    // Created up front so that a run without a finished try prints an empty list instead of
    // lacking the key.
    line["attempts"] = nlohmann::json::array();
    for (const Attempt& a : play.attempts)
        line["attempts"].push_back({{"won", a.won}, {"seconds", std::round(a.seconds * 1000.0) / 1000.0}});
    return line.dump();
}

}  // namespace Slicefall
