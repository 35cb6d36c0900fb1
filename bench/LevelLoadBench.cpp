// Additive load of each level scene from content beside the game scene, as the level loader does.
// Each level is its own benchmark: "load/<LevelN>" as every reload after the first (the loader keeps
// the parsed file), "load-cold/<LevelN>" with the file read and parsed as well. The first scene of the
// build stands for "Game". The steady-play figures of bench/PlayBench.cpp run in this program too.
// Usage: bench_levels --content DIR [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ContentRun.h"
#include "bench/PlayBench.h"
#include "engine/audio/Audio.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Renderer.h"

namespace {

struct Content {
    Engine::TypeRegistry registry;
    std::unique_ptr<Engine::ContentLoader> loader;
};

Content& Loaded() {
    static Content content;
    return content;
}

void LoadLevel(benchmark::State& state, const std::string& level, bool cold) {
    Content& content = Loaded();
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) content.loader->ForgetParsedScenes();
        std::string firstError;
        // A file that fails to load ends this level's figure, not the others'.
        try {
            // The modules of a headless run, so the scenes' behaviours find what they need when activated.
            Engine::Runtime runtime;
            runtime.SetErrorHandler([&](std::exception_ptr e, const std::string& where) {
                if (!firstError.empty()) return;
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& ex) {
                    firstError = where + ": " + ex.what();
                }
            });
            Engine::Input::InputModule::Install(runtime);
            runtime.AddModule(std::make_unique<Engine::NullRenderer>());
            runtime.AddModule(Engine::AudioSystem::Create(true));
            Slicefall::AddContentModules(runtime);
            runtime.Scenes().SetBuildList(content.loader->BuildList());
            runtime.Scenes().LoadSceneNow(content.loader->SceneNames().front());
            state.ResumeTiming();
            Engine::Scene& scene = runtime.Scenes().LoadSceneNow(level, Engine::LoadSceneMode::Additive);
            benchmark::DoNotOptimize(&scene);
            state.PauseTiming();
            // Shows the load built something: the level's root entities.
            state.counters["root_entities"] = static_cast<double>(scene.RootEntities().size());
        } catch (const std::exception& e) {
            firstError = e.what();
        }
        if (!firstError.empty()) {
            state.SkipWithError((level + ": " + firstError).c_str());
            break;
        }
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::filesystem::path dir;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--content") == 0) dir = argv[i + 1];
    if (dir.empty()) {
        std::fprintf(stderr, "usage: bench_levels --content DIR [benchmark flags]\n");
        return 2;
    }
    try {
        Engine::Preferences::UseStore(std::make_shared<Engine::MemoryPreferencesStore>());
        Content& content = Loaded();
        Slicefall::RegisterProgramTypes(content.registry);
        content.loader = std::make_unique<Engine::ContentLoader>(content.registry, dir);
        Slicefall::UseContentResources(*content.loader);
        int levels = 0;
        for (const std::string& name : content.loader->SceneNames()) {
            if (name.rfind("Level", 0) != 0 || !std::filesystem::is_regular_file(dir / "scenes" / (name + ".json"))) continue;
            for (const bool cold : {false, true})
                benchmark::RegisterBenchmark(((cold ? "load-cold/" : "load/") + name).c_str(),
                                             [name, cold](benchmark::State& s) { LoadLevel(s, name, cold); })
                    ->Unit(benchmark::kMillisecond);
            ++levels;
        }
        if (levels == 0) {
            std::fprintf(stderr, "bench_levels: %s lists no level scene with a file\n", dir.c_str());
            return 1;
        }
        Slicefall::Bench::RegisterPlayBenchmarks(dir);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_levels: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
