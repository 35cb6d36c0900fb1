#pragma once
// The autoplay bot set up on a content run, and its one-line JSON reports.
#include <memory>
#include <string>

#include "game/bot/AutoplayBot.h"

namespace Engine {
class ContentLoader;
}

namespace Slicefall {

/// A bot definition wired to the content's game manager, level system and wallet.
GameAssets::Scripts::Bot::BotDef BotWiring(Engine::ContentLoader& content);

/// The bot wired to the content's game manager, level system and wallet ("game/GameManager",
/// "levels/GameLevels", "wallet/Wallet"). `mode` is "bot" or "hold"; `pixelsPerUnit` as for button presses.
std::unique_ptr<GameAssets::Scripts::Bot::AutoplayBot> MakeBot(
    Engine::ContentLoader& content, Engine::Input::InputModule& input, const std::string& mode,
    std::function<void(const GameAssets::Scripts::Bot::LevelResult&)> onLevelPlayed,
    std::function<float()> pixelsPerUnit = {});

/// {"level":"Level3","virtualLevel":2,"result":"won","seconds":4.2,"coins":30}
std::string ResultLine(const GameAssets::Scripts::Bot::LevelResult& result);

/// {"summary":{"played":3,"won":2,"lost":1,"coins":20}}
std::string SummaryLine(int played, int won, int lost, int coins);

}  // namespace Slicefall
