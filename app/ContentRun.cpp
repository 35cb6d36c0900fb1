/*
 * Prepares a runtime and a content loader to play the game's content. The steps depend on each
 * other: types go into the registry before a loader is made from it, and the resource lookup needs
 * that loader. The build check and the starting level work on a loader that already exists, while
 * the tween module goes into the runtime itself.
 */
#include "app/ContentRun.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/audio/AudioTypes.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Runtime.h"
#include "engine/mesh/MeshTypes.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/reflect/ReadContext.h"
#include "engine/render/RenderTypes.h"
#include "engine/tween/TweenModule.h"
#include "game/character/Registration.h"
#include "game/events/Registration.h"
#include "game/events/Settings.h"
#include "game/gameplay/Registration.h"
#include "game/levelcontent/Registration.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelSystem.h"
#include "game/levels/Registration.h"
#include "game/raisers/Registration.h"
#include "game/effects/Registration.h"
#include "game/services/Registration.h"
#include "game/services/ReportingRegistration.h"
#include "game/ui/Registration.h"

namespace Slicefall {

// The schema printer and the headless set-up both call this, so a type added here becomes known to
// the schema and to the loader together.
void RegisterProgramTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterPhysicsTypes(registry);
    Engine::RegisterMeshTypes(registry);
    Engine::RegisterRenderTypes(registry);
    Engine::RegisterAudioTypes(registry);
    // The game's types, each family after the ones it names.
    Relay::RegisterTypes(registry);
    GameAssets::Scripts::Level::RegisterTypes(registry);
    TarnFramework::EventRaisers::RegisterTypes(registry);
    GameAssets::Scripts::Services::RegisterTypes(registry);
    GameAssets::Scripts::UI::RegisterTypes(registry);
    GameAssets::Scripts::Services::RegisterReportingTypes(registry);
    GameAssets::Scripts::Gameplay::RegisterTypes(registry);
    GameAssets::Scripts::Character::RegisterTypes(registry);
    GameAssets::Scripts::LevelContent::RegisterTypes(registry);
    GameAssets::Scripts::Effects::RegisterTypes(registry);
}

// Walks the chapters, taking each one's level count off a zero-based index until the rest fits.
// With chapters of 3 and 4 levels, number 5 starts as index 4, leaves 1 after the first chapter
// and selects chapter 1, level 1. A chapter without levels takes nothing off and is passed over.
std::string StartAtLevel(Engine::ContentLoader& content, int number) {
    auto& system = content.Assets().Load<TarnGame::LevelSystem::LevelSystem>("levels/GameLevels");
    const int total = system.TotalLevelCount();
    // Must come before the loop: number 0 would give index -1, which is below any count and would
    // be accepted in the first chapter.
    if (number < 1 || number > total)
        return "--level " + std::to_string(number) + ": the build has levels 1 to " + std::to_string(total);
    int index = number - 1;
    for (std::size_t chapter = 0; chapter < system.levels.size(); ++chapter) {
        const int count = static_cast<int>(system.levels[chapter].Levels().size());
        if (index < count) {
            system.SetLevel(static_cast<int>(chapter), index);
            break;
        }
        index -= count;
    }
    return {};
}

void UseContentResources(Engine::ContentLoader& content) {
    Relay::Relay_Settings::SetResourceLookup(Relay::Relay_Settings::LookupIn(content.Assets()));
}

void RequirePlayableBuild(const Engine::ContentLoader& content) {
    const auto& names = content.SceneNames();
    const std::string_view game = GameAssets::Scripts::Level::LevelLoader::kGameScene;
    // Shared start of both messages, so either one names the file and the key at fault.
    const std::string where = Engine::ContentRoot::Display("build.json") + ": scenes: ";
    if (names.empty()) throw Engine::ContentError(where + "the build lists no scenes");
    // The name has to match exactly, but its place in the list does not matter.
    if (std::find(names.begin(), names.end(), game) == names.end())
        throw Engine::ContentError(where + "the build has no \"" + std::string(game) + "\" scene");
}

void AddContentModules(Engine::Runtime& runtime) { Engine::Tweening::TweenModule::Install(runtime); }

}  // namespace Slicefall
