// GL frame time in the off-screen renderer (SDL's offscreen driver with EGL, the driver this machine
// has): a shipped level played by the bot, beside the code-built demo scene (boxes and cylinders, no
// food models), each drawn by the same renderer into the same 540x960 window in one process. The two
// take turns, a fresh runtime each round, so a change in the machine's load falls on both.
// A frame is timed from the bot's update to the driver having finished the frame and the swap.
// Usage: bench_render --content DIR --level N [--frames F] [--warmup W] [--rounds R]
// Prints one JSON object: {"level": {...}, "demo": {...}}, times in milliseconds.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/ContentRun.h"
#include "app/DemoScene.h"
#include "app/HeadlessContent.h"
#include "app/Window.h"
#include "engine/audio/Audio.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/InputModule.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Screen.h"

namespace {

using namespace Slicefall;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;

struct Settings {
    std::string content;
    int level = 0;
    int frames = 240;
    int warmup = 30;
    int rounds = 2;
};

void UpdateScreen(const Window& window) {
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    Engine::Screen::SetSize(w, h);
}

// Runs `warmup` frames, then times `frames` more; `update` drives the finger before each step.
std::vector<double> TimeFrames(Window& window, Engine::Runtime& runtime, const std::function<void()>& update,
                               const Settings& s) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(s.frames));
    for (int i = 0; i < s.warmup + s.frames; ++i) {
        const Clock::time_point start = Clock::now();
        UpdateScreen(window);
        update();
        runtime.Step(kFrame);
        glFinish();
        window.Swap();
        if (i >= s.warmup) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (runtime.ErrorCount() > 0) throw std::runtime_error("the run reported an error");
    }
    return ms;
}

std::vector<double> LevelRound(Window& window, const Settings& s) {
    HeadlessContent run(s.content);
    if (const std::string error = StartAtLevel(*run.content, s.level); !error.empty()) throw std::runtime_error(error);
    auto bot = MakeBot(*run.content, *run.input, "bot", {}, [&window] { return window.PixelScale(); });
    run.runtime.AddModule(std::make_unique<Engine::GlRenderer>());
    run.runtime.AddModule(Engine::AudioSystem::Create(true));
    AddContentModules(run.runtime);
    run.runtime.Scenes().SetBuildList(run.content->BuildList());
    UpdateScreen(window);
    run.runtime.Start();
    std::vector<double> ms = TimeFrames(window, run.runtime, [&bot] { bot->Update(); }, s);
    if (!run.errors.empty()) throw std::runtime_error(run.errors.front());
    return ms;
}

std::vector<double> DemoRound(Window& window, const Settings& s) {
    const auto previous = Engine::Preferences::UseStore(std::make_shared<Engine::MemoryPreferencesStore>());
    std::vector<double> ms;
    {
        Engine::Runtime runtime;
        auto& input = Engine::Input::InputModule::Install(runtime);
        // The finger held from the first frame, so the knife drops and cuts as in the demo.
        auto script = std::make_unique<Engine::Input::ScriptedInputSource>();
        script->PressAtFrame(1, 1, {0, 0});
        input.AddSource(std::move(script));
        runtime.AddModule(std::make_unique<Engine::GlRenderer>());
        runtime.AddModule(Engine::AudioSystem::Create(true));
        runtime.Scenes().SetBuildList({{"Demo", [](Engine::Scene& scene) { BuildDemoScene(scene, {}); }}});
        UpdateScreen(window);
        runtime.Start();
        ms = TimeFrames(window, runtime, [] {}, s);
    }
    Engine::Preferences::UseStore(previous);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void PrintFigures(const char* name, const std::vector<double>& ms, bool last) {
    const double mean = ms.empty() ? 0.0 : std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    std::printf("  \"%s\": {\"frames\": %zu, \"median_ms\": %.4f, \"mean_ms\": %.4f}%s\n", name, ms.size(), Median(ms), mean,
                last ? "" : ",");
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--content") s.content = value;
        else if (flag == "--level") s.level = std::atoi(value);
        else if (flag == "--frames") s.frames = std::atoi(value);
        else if (flag == "--warmup") s.warmup = std::atoi(value);
        else if (flag == "--rounds") s.rounds = std::atoi(value);
    }
    if (s.content.empty() || s.level < 1 || s.frames < 1 || s.warmup < 0 || s.rounds < 1) {
        std::fprintf(stderr, "usage: bench_render --content DIR --level N [--frames F] [--warmup W] [--rounds R]\n");
        return 2;
    }
    try {
        Window window({.offscreen = true, .vsync = false});
        std::vector<double> level, demo;
        for (int round = 0; round < s.rounds; ++round) {
            const std::vector<double> l = LevelRound(window, s);
            level.insert(level.end(), l.begin(), l.end());
            const std::vector<double> d = DemoRound(window, s);
            demo.insert(demo.end(), d.begin(), d.end());
        }
        std::printf("{\n  \"driver\": \"%s\",\n  \"width\": %d,\n  \"height\": %d,\n", window.Description().c_str(),
                    Engine::Screen::Width(), Engine::Screen::Height());
        PrintFigures("level", level, false);
        PrintFigures("demo", demo, true);
        std::printf("}\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_render: %s\n", e.what());
        return 1;
    }
    return 0;
}
