#pragma once
// The shipped content (SLICEFALL_CONTENT) in a headless runtime, set up the way the headless program
// does it: a fresh in-memory preferences store holding `stored`, finger presses routed to buttons as in
// the window, failures collected in `errors`. A fixture adds what drives the fingers (a bot, its own
// presses), then calls AddModules; the program's test targets define SLICEFALL_CONTENT.
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ContentRun.h"
#include "app/InterfacePresses.h"
#include "engine/audio/Audio.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Renderer.h"

namespace TestSupport {

struct ShippedContent {
    explicit ShippedContent(const std::vector<std::pair<std::string, int>>& stored = {})
        : store(Engine::Preferences::UseStore(std::make_shared<Engine::MemoryPreferencesStore>())) {
        for (const auto& [key, value] : stored) Engine::Preferences::SetInt(key, value);
        Slicefall::RegisterProgramTypes(registry);
        content = std::make_unique<Engine::ContentLoader>(registry, SLICEFALL_CONTENT);
        Slicefall::UseContentResources(*content);
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        input = &Engine::Input::InputModule::Install(runtime);
        Slicefall::RouteFingerPressesToButtons(*input, runtime.Scenes(), nullptr);
    }
    ~ShippedContent() {
        runtime.Scenes().UnloadAll();
        Engine::Preferences::UseStore(store);
    }
    ShippedContent(const ShippedContent&) = delete;
    ShippedContent& operator=(const ShippedContent&) = delete;

    /// The null renderer, silent audio, the content's modules and its build list.
    void AddModules() {
        runtime.AddModule(std::make_unique<Engine::NullRenderer>());
        runtime.AddModule(Engine::AudioSystem::Create(true));
        Slicefall::AddContentModules(runtime);
        runtime.Scenes().SetBuildList(content->BuildList());
    }

    /// The store in use before, put back when done.
    std::shared_ptr<Engine::PreferencesStore> store;
    Engine::TypeRegistry registry;
    std::unique_ptr<Engine::ContentLoader> content;
    Engine::Runtime runtime;
    Engine::Input::InputModule* input = nullptr;
    std::vector<std::string> errors;
};

}  // namespace TestSupport
