#pragma once
// Content in a headless runtime, set up the way the headless program does it: the runtime's own
// in-memory preferences store holding `stored`, finger presses routed to buttons as in the window,
// failures collected in `errors`. The user adds what drives the fingers (a bot, its own presses), then calls
// AddModules and starts the runtime.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ContentLoader.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputModule.h"
#include "engine/reflect/TypeRegistry.h"

namespace Slicefall {

struct HeadlessContent {
    explicit HeadlessContent(const std::filesystem::path& contentDir,
                             const std::vector<std::pair<std::string, int>>& stored = {});
    ~HeadlessContent();
    HeadlessContent(const HeadlessContent&) = delete;
    HeadlessContent& operator=(const HeadlessContent&) = delete;

    /// The null renderer, silent audio, the content's modules and its build list.
    void AddModules();

    Engine::TypeRegistry registry;
    std::unique_ptr<Engine::ContentLoader> content;
    Engine::Runtime runtime;
    Engine::Input::InputModule* input = nullptr;
    std::vector<std::string> errors;
};

}  // namespace Slicefall
