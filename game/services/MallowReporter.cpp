/*
 * Turns game start, loss and win into analytics calls. Loss and win share ReportFinished and
 * differ only in its flag. Level and balance are read during the call, so report before changing
 * either for the next game.
 */
#include "game/services/MallowReporter.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/services/Analytics.h"

// The counter is used without an offset: 4 gives "Level4".
std::string MallowReporter::LevelName() const { return "Level" + std::to_string(levels->VirtualLevelIndexForUI()); }

void MallowReporter::OnGameStart() { Engine::Analytics::GameStarted(LevelName()); }

void MallowReporter::OnGameLost() { ReportFinished(false); }

void MallowReporter::OnGameWon() { ReportFinished(true); }

void MallowReporter::ReportFinished(bool completed) {
    // The score is read before the level name, as both are read when the report is made.
    const float score = static_cast<float>(currency->CurrentCurrency());
    // The last argument is optional and is left empty for losses and wins alike.
    Engine::Analytics::GameFinished(completed, score, LevelName(), std::nullopt);
}

void MallowReporter::Register(Engine::TypeRegistry& r) {
    r.Asset<MallowReporter>("MallowReporter")
        .Base<Engine::DataAsset>()
        .Field("currency", &MallowReporter::currency)
        .Field("levels", &MallowReporter::levels)
        .Operation("OnGameStart", &MallowReporter::OnGameStart)
        .Operation("OnGameLost", &MallowReporter::OnGameLost)
        .Operation("OnGameWon", &MallowReporter::OnGameWon);
}
