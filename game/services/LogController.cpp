/*
 * Leaves logging on until the load hook runs SetupLogging.
 */
#include "game/services/LogController.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace TarnGame {

void LogController::Install() {
    Engine::Runtime::RegisterLoadHook(Engine::LoadHookPhase::AfterFirstSceneLoad, &LogController::SetupLogging);
}

void LogController::SetupLogging() {
    // Has to come before SetEnabled(false), or this message would itself be suppressed.
    Engine::Log::Info("Setting up logs");
    Engine::Log::SetEnabled(false);
}

}  // namespace TarnGame
