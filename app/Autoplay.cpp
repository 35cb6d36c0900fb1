/*
 * Builds a bot that plays the content's levels and turns its results into single lines of JSON.
 * MakeBot starts from the definition BotWiring fills and adds the mode and callbacks; PlayLevel
 * takes the same wiring and adds its own. The definition keeps addresses of the loaded assets, so
 * those assets must outlive the bot.
 */
#include "app/Autoplay.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/content/ContentLoader.h"
#include "game/gameplay/GameManager.h"
#include "game/levels/LevelSystem.h"
#include "game/ui/Currency.h"

namespace Slicefall {

GameAssets::Scripts::Bot::BotDef BotWiring(Engine::ContentLoader& content) {
    GameAssets::Scripts::Bot::BotDef def;
    def.gameManager = &content.Assets().Load<TarnGame::GameManager>("game/GameManager");
    def.levels = &content.Assets().Load<TarnGame::LevelSystem::LevelSystem>("levels/GameLevels");
    def.wallet = &content.Assets().Load<Framework::Game::Currency::Currency>("wallet/Wallet");
    return def;
}

std::unique_ptr<GameAssets::Scripts::Bot::AutoplayBot> MakeBot(
    Engine::ContentLoader& content, Engine::Input::InputModule& input, const std::string& mode,
    std::function<void(const GameAssets::Scripts::Bot::LevelResult&)> onLevelPlayed, std::function<float()> pixelsPerUnit) {
    GameAssets::Scripts::Bot::BotDef def = BotWiring(content);
    // Only the exact word "hold" sets this; any other mode leaves it false.
    def.holdAlways = mode == "hold";
    def.onLevelPlayed = std::move(onLevelPlayed);
    def.pixelsPerUnit = std::move(pixelsPerUnit);
    return std::make_unique<GameAssets::Scripts::Bot::AutoplayBot>(input, std::move(def));
}

std::string ResultLine(const GameAssets::Scripts::Bot::LevelResult& r) {
    // The ordered type keeps keys in the order they are added; plain nlohmann::json would sort
    // them by name.
    nlohmann::ordered_json line;
    line["level"] = r.level;
    line["virtualLevel"] = r.virtualLevel;
    line["result"] = r.won ? "won" : "lost";
    // Two decimals: 4.2371 becomes 423.71, rounds to 424 and is written as 4.24.
    line["seconds"] = std::round(r.seconds * 100.0) / 100.0;
    line["coins"] = r.coins;
    line["cuts"] = r.cuts;
    line["piecesKnocked"] = r.piecesKnocked;
    line["chopSlices"] = r.chopSlices;
    line["coinsFlown"] = r.coinsFlown;
    return line.dump();
}

std::string SummaryLine(int played, int won, int lost, int coins) {
    nlohmann::ordered_json s;
    s["played"] = played;
    s["won"] = won;
    s["lost"] = lost;
    s["coins"] = coins;
    nlohmann::ordered_json line;
    line["summary"] = s;
    return line.dump();
}

}  // namespace Slicefall
