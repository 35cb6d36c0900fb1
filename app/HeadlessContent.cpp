/*
 * Assembles a game that runs without window or sound. The constructor readies types, loader, error
 * collection and input; AddModules adds the rest once the caller has set up what drives the
 * fingers.
 */
#include "app/HeadlessContent.h"

#include <exception>

#include "app/ContentRun.h"
#include "app/InterfacePresses.h"
#include "engine/audio/Audio.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Renderer.h"

namespace Slicefall {

HeadlessContent::HeadlessContent(const std::filesystem::path& contentDir,
                                 const std::vector<std::pair<std::string, int>>& stored) {
    // Stored before any content is loaded, so that whatever reads these values finds them.
    for (const auto& [key, value] : stored) Engine::Preferences::SetInt(key, value);
    RegisterProgramTypes(registry);
    content = std::make_unique<Engine::ContentLoader>(registry, contentDir);
    UseContentResources(*content);
    runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            errors.push_back(where + ": " + ex.what());
        }
    });
    input = &Engine::Input::InputModule::Install(runtime);
    // Without a scale function, finger positions count directly as pixels.
    RouteFingerPressesToButtons(*input, runtime.Scenes(), nullptr);
}

// Unloads scenes while all members still exist, so objects shutting down can use them.
HeadlessContent::~HeadlessContent() { runtime.Scenes().UnloadAll(); }

void HeadlessContent::AddModules() {
    runtime.AddModule(std::make_unique<Engine::NullRenderer>());
    runtime.AddModule(Engine::AudioSystem::Create(true));
    AddContentModules(runtime);
    runtime.Scenes().SetBuildList(content->BuildList());
}

}  // namespace Slicefall
