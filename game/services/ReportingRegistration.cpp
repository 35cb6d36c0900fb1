/*
 * Passes the caller's registry on to two classes' own static Register functions and keeps no state
 * itself.
 */
#include "game/services/ReportingRegistration.h"

#include "game/services/Managers.h"
#include "game/services/MallowReporter.h"

namespace GameAssets::Scripts::Services {

void RegisterReportingTypes(Engine::TypeRegistry& registry) {
    MallowReporter::Register(registry);
    TarnFramework::Game::Managers::Register(registry);
}

}  // namespace GameAssets::Scripts::Services
