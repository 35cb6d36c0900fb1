// slicefall: the command line, then either the window loop or a headless run. Real frame time is
// measured here and nowhere else; the engine only ever sees the seconds it is handed.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "app/NotifyingPreferences.h"
#include "app/web/BrowserPage.h"
#endif

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/ContentRun.h"
#include "app/DemoScene.h"
#include "app/InterfacePresses.h"
#include "app/Options.h"
#include "app/Screenshot.h"
#include "app/Window.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/DataFiles.h"
#include "engine/core/Errors.h"
#include "engine/core/Preferences.h"
#include "engine/core/PreferencesModule.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputModule.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/input/SdlInput.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/CameraShake.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/services/AnalyticsClient.h"
#include "engine/services/Haptics.h"
#include "engine/services/HttpClient.h"
#include "game/services/LogController.h"

// The build passes the source tree's content directory (the fallback when run from a build).
#ifndef SLICEFALL_SOURCE_CONTENT_DIR
#define SLICEFALL_SOURCE_CONTENT_DIR ""
#endif

namespace {

using namespace Slicefall;

constexpr float kFixedFrame = 1.0f / 60.0f;
// Longest real frame handed to the engine; a stall (a dragged window, a breakpoint) must not jump time.
constexpr float kMaxFrame = 0.1f;

std::filesystem::path ExecutableDir(const char* argv0) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
    return std::filesystem::absolute(argv0).parent_path();
}

// A store that cannot be read as ours is moved aside under a name with the time in it, never deleted.
std::filesystem::path MoveAside(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside = file;
    aside += std::string(".unreadable-") + stamp;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside)); ++n) {
        aside = file;
        aside += std::string(".unreadable-") + stamp + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, aside);
    // The journal files belong to the store they were written for.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path journal = file;
        journal += suffix;
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(journal, ec))) {
            std::filesystem::path journalAside = aside;
            journalAside += suffix;
            std::filesystem::rename(journal, journalAside);
        }
    }
    return aside;
}

// On the desktop a frame's commit never waits for the disk: it is safe from a killed process when it
// returns, and from a power cut once the store's worker has synced it, a moment later. The browser's
// store lives in memory (its copy to IndexedDB is what lasts) and has no threads.
#ifdef __EMSCRIPTEN__
constexpr auto kDurability = Engine::SqlitePreferencesStore::Durability::EachCommit;
#else
constexpr auto kDurability = Engine::SqlitePreferencesStore::Durability::InBackground;
#endif

std::shared_ptr<Engine::SqlitePreferencesStore> OpenStore(const std::filesystem::path& file, bool resetProgress) {
    try {
        return std::make_shared<Engine::SqlitePreferencesStore>(file, kDurability);
    } catch (const Engine::PreferencesUnreadableError& e) {
        if (!resetProgress)
            throw Engine::PreferencesUnreadableError(std::string(e.what()) +
                                                     " (--reset-progress moves it aside and starts afresh)");
        const std::filesystem::path aside = MoveAside(file);
        std::fprintf(stderr, "slicefall: %s\nslicefall: --reset-progress: moved it to %s and started a fresh store\n",
                     e.what(), aside.c_str());
        return std::make_shared<Engine::SqlitePreferencesStore>(file, kDurability);
    }
}

// Where progress lives for this run: a locked data directory, or none; and the store the runtime plays on.
struct Progress {
    std::optional<std::filesystem::path> dir;
    std::unique_ptr<Engine::DirectoryLock> lock;
    std::shared_ptr<Engine::PreferencesStore> store;
};

Progress OpenProgress(const AppOptions& options, bool interactive) {
    Progress progress;
    if (options.dataDir || interactive) {
        const std::filesystem::path dir =
            options.dataDir ? std::filesystem::path(*options.dataDir) : Engine::SqlitePreferencesStore::DefaultDirectory();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec || !std::filesystem::is_directory(dir))
            throw std::runtime_error("data directory " + dir.string() + ": cannot be used: " +
                                     (ec ? ec.message() : std::string("not a directory")));
        // One copy per data directory: two would overwrite each other's progress and queue.
        progress.lock = std::make_unique<Engine::DirectoryLock>(dir);
        auto disk = OpenStore(Engine::SqlitePreferencesStore::FileIn(dir), options.resetProgress);
        if (options.resetProgress) disk->DeleteAll();
        auto frameStore = std::make_shared<Engine::FramePreferencesStore>(std::move(disk));
#ifdef __EMSCRIPTEN__
        // The page's data folder lives in memory: each flush that made writes permanent copies it to
        // IndexedDB, and a copy that failed is a save problem the game shows.
        progress.store =
            std::make_shared<NotifyingPreferencesStore>(std::move(frameStore), PageSaveProgress, PageSaveProblem);
#else
        progress.store = std::move(frameStore);
#endif
        progress.dir = dir;
    } else {
        // Headless and screenshot runs leave the player's progress alone unless told where to keep theirs.
        progress.store = std::make_shared<Engine::MemoryPreferencesStore>();
    }
    // Outside the runtime too, so the run's last writes are flushed after it (FinishProgress).
    Engine::Preferences::UseStore(progress.store);
    return progress;
}

// The last writes of the run are made permanent, and safe on the disk, before it ends; one that cannot
// be is an error.
int FinishProgress(int status) {
    Engine::PreferencesStore& store = Engine::Preferences::Store();
    store.Flush();
    store.WaitUntilDurable();
    const std::string problem = store.Problem();
    // The run's own reference is then the last: the store closes with it, folding its journal into the
    // file, so the next start does not read the journal back.
    Engine::Preferences::UseStore(nullptr);
    if (problem.empty()) return status;
    std::fprintf(stderr, "slicefall: progress could not be saved: %s\n", problem.c_str());
    return 1;
}

// What a run keeps while it plays: the progress, and the content with the types it is read with. The
// browser's frames run after main has gone (its stack unwound, destructors run), so there the page's
// session keeps it.
struct Program {
    Progress progress;
    Engine::TypeRegistry registry;
    std::unique_ptr<Engine::ContentLoader> loader;
};

// What the runtime plays: content scenes when a loader is given, else the built-in demo.
struct Build {
    Engine::ContentLoader* content = nullptr;
    DemoDef demo;
    /// Where analytics reports queue; none: reports are discarded (runs that keep nothing).
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::string> analyticsEndpoint;
    /// The store the runtime plays on.
    std::shared_ptr<Engine::PreferencesStore> preferences;
};

Engine::RuntimeOptions RunOptions(const AppOptions& options, const Build& build) {
    return {.seed = options.seed, .preferences = build.preferences};
}

// Analytics reports queue in the data directory and go to the endpoint, when one is given, from the
// frame loop; a slow or absent network never holds a frame up.
void InstallAnalytics(Engine::Runtime& runtime, const Build& build) {
    if (!build.dataDir) return;
    Engine::HttpClient* http = nullptr;
    if (build.analyticsEndpoint) http = &runtime.AddModule(std::make_unique<Engine::HttpClient>());
    Engine::AnalyticsClientDef def;
    def.dataDirectory = *build.dataDir;
    def.endpoint = build.analyticsEndpoint.value_or("");
    auto client = std::make_shared<Engine::AnalyticsClient>(def, http);
    runtime.AddModule(std::make_unique<Engine::AnalyticsModule>(client));
    Engine::Analytics::Use(client);
}

void SetBuildList(Engine::Runtime& runtime, const Build& build) {
    runtime.AddModule(std::make_unique<Engine::PreferencesModule>());
    if (build.content) {
        AddContentModules(runtime);
        InstallAnalytics(runtime, build);
        runtime.Scenes().SetBuildList(build.content->BuildList());
        return;
    }
    runtime.Scenes().SetBuildList({{"Demo", [demo = build.demo](Engine::Scene& scene) { BuildDemoScene(scene, demo); }}});
}

// The demo has no bot: a scripted finger held from the first frame keeps its knife dropping.
void HoldFromFirstFrame(Engine::Input::InputModule& input) {
    auto script = std::make_unique<Engine::Input::ScriptedInputSource>();
    script->PressAtFrame(1, 1, {0, 0});
    input.AddSource(std::move(script));
}

Engine::Input::InputModule& InstallInput(Engine::Runtime& runtime, std::function<float()> pixelsPerUnit) {
    auto& input = Engine::Input::InputModule::Install(runtime);
    RouteFingerPressesToButtons(input, runtime.Scenes(), std::move(pixelsPerUnit));
    return input;
}

// The bot on content runs with --autoplay; the held finger otherwise (the demo, or content without it).
std::unique_ptr<GameAssets::Scripts::Bot::AutoplayBot> StartPlayer(
    const AppOptions& options, const Build& build, Engine::Input::InputModule& input,
    std::function<void(const GameAssets::Scripts::Bot::LevelResult&)> onLevelPlayed = {},
    std::function<float()> pixelsPerUnit = {}) {
    if (!options.autoplay) return nullptr;
    if (!build.content) {
        HoldFromFirstFrame(input);
        return nullptr;
    }
    return MakeBot(*build.content, input, *options.autoplay, std::move(onLevelPlayed), std::move(pixelsPerUnit));
}

// Longest a level may take in a headless autoplay run before the run gives up (two minutes of game time).
constexpr int kFramesPerLevelLimit = 120 * 60;

using WallClock = std::chrono::steady_clock;

double SecondsBetween(WallClock::time_point from, WallClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// How much game the run simulated and how long it took, for benchmarks: every frame is counted, the
// frames between levels (result panels, reloads, the menu) too. Goes to stderr; stdout is the JSON lines.
void ReportRunTime(int played, WallClock::time_point mainStarted, WallClock::time_point playStarted) {
    const WallClock::time_point end = WallClock::now();
    std::fprintf(stderr,
                 "slicefall: played %d levels in %llu frames, %.2f s of game time; wall time: %.4f s from main to the "
                 "first frame, %.4f s of play\n",
                 played, static_cast<unsigned long long>(Engine::Time::FrameCount()), Engine::Time::GameTime(),
                 SecondsBetween(mainStarted, playStarted), SecondsBetween(playStarted, end));
}

int RunHeadlessAutoplay(const AppOptions& options, const Build& build, WallClock::time_point mainStarted) {
    Engine::Runtime runtime(RunOptions(options, build));
    auto& input = InstallInput(runtime, nullptr);
    int played = 0, won = 0, lost = 0, coins = 0;
    auto bot = StartPlayer(options, build, input, [&](const GameAssets::Scripts::Bot::LevelResult& r) {
        std::printf("%s\n", ResultLine(r).c_str());
        std::fflush(stdout);
        ++played;
        ++(r.won ? won : lost);
        coins = r.coins;
    });
    runtime.AddModule(std::make_unique<Engine::NullRenderer>());
    runtime.AddModule(Engine::AudioSystem::Create(true));
    SetBuildList(runtime, build);
    runtime.Start();
    // --levels bounds the run by levels, --frames by frames; with neither, one level is played.
    const int levels = options.levels.value_or(options.frames ? 0 : 1);
    const long long maxFrames = options.frames ? *options.frames : static_cast<long long>(levels) * kFramesPerLevelLimit;
    const WallClock::time_point playStarted = WallClock::now();
    for (long long frame = 0; frame < maxFrames && (levels == 0 || played < levels); ++frame) {
        bot->Update();
        runtime.Step(kFixedFrame);
        if (runtime.ErrorCount() > 0) break;
    }
    std::printf("%s\n", SummaryLine(played, won, lost, coins).c_str());
    std::fflush(stdout);
    ReportRunTime(played, mainStarted, playStarted);
    const bool complete = levels == 0 || played >= levels;
    if (!complete) std::fprintf(stderr, "slicefall: stopped after %d of %d levels\n", played, levels);
    return runtime.ErrorCount() == 0 && complete ? 0 : 1;
}

int RunHeadless(const AppOptions& options, Build build, WallClock::time_point mainStarted) {
    if (options.autoplay && build.content) return RunHeadlessAutoplay(options, build, mainStarted);
    build.demo.report = true;
    Engine::Runtime runtime(RunOptions(options, build));
    auto& input = InstallInput(runtime, nullptr);
    HoldFromFirstFrame(input);
    runtime.AddModule(std::make_unique<Engine::NullRenderer>());
    runtime.AddModule(Engine::AudioSystem::Create(true));
    SetBuildList(runtime, build);
    runtime.Start();
    runtime.RunFrames(options.frames.value_or(kDefaultHeadlessFrames), kFixedFrame);
    std::printf("headless %s done: %llu frames\n", build.content ? "run" : "demo",
                static_cast<unsigned long long>(Engine::Time::FrameCount()));
    return runtime.ErrorCount() == 0 ? 0 : 1;
}

// The window has no vibration motor: a short camera shake, stronger for heavier taps, stands in.
void ShakeForHaptics() {
    Engine::Haptics::Use(std::make_shared<Engine::CallbackHaptics>([](Engine::HapticKind kind) {
        using K = Engine::HapticKind;
        switch (kind) {
            case K::HeavyImpact:
            case K::Failure: Engine::CameraShake::Add(0.18f, 0.3f); break;
            case K::MediumImpact:
            case K::RigidImpact:
            case K::Warning: Engine::CameraShake::Add(0.1f, 0.2f); break;
            default: Engine::CameraShake::Add(0.05f, 0.15f); break;
        }
    }));
}

void UpdateScreen(const Window& window, int notch) {
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    Engine::Screen::SetSize(w, h);
    Engine::Screen::SetInsets({.top = static_cast<float>(notch) * window.PixelScale()});
}

int RunScreenshot(const AppOptions& options, const Build& build) {
    Window window({.width = options.width, .height = options.height, .offscreen = true, .vsync = false});
    Engine::Runtime runtime(RunOptions(options, build));
    auto& input = InstallInput(runtime, [&window] { return window.PixelScale(); });
    auto bot = StartPlayer(options, build, input, {}, [&window] { return window.PixelScale(); });
    auto& renderer = runtime.AddModule(std::make_unique<Engine::GlRenderer>());
    runtime.AddModule(Engine::AudioSystem::Create(true));
    SetBuildList(runtime, build);
    UpdateScreen(window, options.notch);
    runtime.Start();
    const int frames = options.frames.value_or(kDefaultScreenshotFrames);
    for (int i = 0; i < frames; ++i) {
        UpdateScreen(window, options.notch);
        if (bot) bot->Update();
        runtime.Step(kFixedFrame);
        // The last frame stays in the back buffer for reading.
        if (i + 1 < frames) window.Swap();
    }
    WritePng(*options.screenshot, renderer.ReadPixels());
    std::printf("wrote %s (%dx%d, %d frames, %s)\n", options.screenshot->c_str(), Engine::Screen::Width(),
                Engine::Screen::Height(), frames, window.Description().c_str());
    return runtime.ErrorCount() == 0 ? 0 : 1;
}

// The audio device as a worker thread opened it, or why it did not open.
struct OpenedAudio {
    std::unique_ptr<Engine::SdlMixerBackend> device;
    std::string error;
};

// Opens the audio device on a worker thread. Where there is none, SDL's failed open alone takes a
// tenth of a second (it waits for its device-watching thread to stop), and loading the mixer library
// holds the dynamic loader, which the GL driver's function lookups wait for: either would hold the
// first frame up, so it starts once that frame is shown. By then the window has started SDL's video
// and events, and until the device is taken the main thread makes no SDL init or quit call, so the
// threads share no unlocked SDL state.
std::future<OpenedAudio> OpenAudioDevice() {
    return std::async(std::launch::async, [] {
        OpenedAudio opened;
        opened.device = Engine::SdlMixerBackend::Open(&opened.error);
        return opened;
    });
}

int RunWindow(const AppOptions& options, const Build& build, WallClock::time_point mainStarted) {
    // The first scene's file is read and parsed on the loader's thread while the window and GL come up.
    if (build.content && !build.content->SceneNames().empty()) build.content->Prepare(build.content->SceneNames().front());
    Window window({.width = options.width, .height = options.height});
    std::future<OpenedAudio> opening;
    ShakeForHaptics();
    Engine::Runtime runtime(RunOptions(options, build));
    auto& input = InstallInput(runtime, [&window] { return window.PixelScale(); });
    auto bot = StartPlayer(options, build, input, {}, [&window] { return window.PixelScale(); });
    Engine::Input::SdlInputMapper mapper;
    runtime.AddModule(std::make_unique<Engine::GlRenderer>());
    // Sound joins once the device is open, a few frames after the first one is shown; nothing plays on
    // the title before the player's first touch.
    const auto takeAudio = [&] {
        OpenedAudio opened = opening.get();
        // Start-up logging is over by now, so the reason a device did not open goes on this line.
        const std::string reason = opened.device ? std::string() : " (" + opened.error + ")";
        auto& audio = runtime.AddModule(Engine::AudioSystem::WithDevice(std::move(opened.device), opened.error));
        std::printf("slicefall: %s, audio %.*s%s\n", window.Description().c_str(),
                    static_cast<int>(audio.Backend().Name().size()), audio.Backend().Name().data(), reason.c_str());
        std::fflush(stdout);
    };
    SetBuildList(runtime, build);
    UpdateScreen(window, options.notch);
    runtime.Start();

    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window.Sdl(), &windowW, &windowH);
    mapper.SetWindowSize(windowW, windowH);  // finger positions come in window units, y flipped
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    bool running = true, paused = false;
    int framesRun = 0;
    while (running) {
        SDL_Event ev;
        // While paused, sleep in the event queue instead of spinning.
        while (paused ? SDL_WaitEventTimeout(&ev, 100) : SDL_PollEvent(&ev)) {
            // Mouse, touch and the space bar are the finger; losing focus lifts it.
            mapper.Handle(ev, input);
            switch (ev.type) {
                case SDL_QUIT: running = false; break;
                case SDL_KEYDOWN:
                    if (ev.key.keysym.sym == SDLK_ESCAPE) running = false;
                    // A held F11 repeats: only the press itself toggles.
                    else if (ev.key.keysym.sym == SDLK_F11 && ev.key.repeat == 0) window.ToggleFullscreen();
                    break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        paused = true;
                    } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        paused = false;
                        last = SDL_GetPerformanceCounter();  // the pause is not game time
                    }
                    break;
                default: break;
            }
            if (!running) break;
        }
        if (!running) break;
        if (paused) continue;

        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt = std::min(kMaxFrame, static_cast<float>(static_cast<double>(now - last) / ticksPerSecond));
        last = now;
        UpdateScreen(window, options.notch);
        if (bot) bot->Update();
        runtime.Step(dt);
        window.Swap();
        if (framesRun == 0) {
            // For benchmarks, as the headless run reports its timing.
            std::fprintf(stderr, "slicefall: first frame shown %.1f ms after main started\n",
                         1000.0 * SecondsBetween(mainStarted, WallClock::now()));
            opening = OpenAudioDevice();
        } else if (opening.valid() && opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            takeAudio();
        }
        ++framesRun;
        if (options.frames && framesRun >= *options.frames) running = false;
    }
    if (opening.valid()) takeAudio();
    // The player asked to quit: the window goes now; freeing the scenes and closing the audio
    // device follow unseen.
    window.Hide();
    return 0;
}

#ifdef __EMSCRIPTEN__
// The browser build: the page drives the frames (one call per animation frame), so nothing blocks. The
// session lives on the heap for the page's lifetime: main's stack is unwound when the loop starts.
struct BrowserSession {
    explicit BrowserSession(const AppOptions& options, const Build& build)
        : options(options), window({.width = options.width, .height = options.height}),
          runtime(RunOptions(options, build)), input(InstallInput(runtime, [this] { return window.PixelScale(); })),
          bot(StartPlayer(options, build, input, {}, [this] { return window.PixelScale(); })) {
        runtime.AddModule(std::make_unique<Engine::GlRenderer>());
        runtime.AddModule(Engine::AudioSystem::Create(false));
        // The phone's motor where it has one: longer pulses for heavier taps.
        Engine::Haptics::Use(std::make_shared<Engine::CallbackHaptics>([](Engine::HapticKind kind) {
            using K = Engine::HapticKind;
            switch (kind) {
                case K::None: break;
                case K::HeavyImpact:
                case K::Failure: PageVibrate(40); break;
                case K::MediumImpact:
                case K::RigidImpact:
                case K::Warning: PageVibrate(25); break;
                default: PageVibrate(10); break;
            }
        }));
        SetBuildList(runtime, build);
        UpdatePageScreen();
        runtime.Start();
        last = SDL_GetPerformanceCounter();
    }
    void Frame() {
        int windowW = 0, windowH = 0;
        SDL_GetWindowSize(window.Sdl(), &windowW, &windowH);
        mapper.SetWindowSize(windowW, windowH);
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) mapper.Handle(ev, input);  // touch and mouse are the finger
        const Uint64 now = SDL_GetPerformanceCounter();
        const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
        const float dt = std::min(kMaxFrame, static_cast<float>(static_cast<double>(now - last) / ticksPerSecond));
        last = now;
        UpdatePageScreen();
        if (bot) bot->Update();
        runtime.Step(dt);
    }
    // The safe area is the page's, in CSS pixels, scaled to the drawable like everything else.
    void UpdatePageScreen() {
        int w = 0, h = 0;
        window.DrawableSize(w, h);
        Engine::Screen::SetSize(w, h);
        Engine::ScreenInsets insets = PageSafeAreaInsets();
        const float scale = window.PixelScale();
        insets = {.left = insets.left * scale, .right = insets.right * scale, .top = insets.top * scale,
                  .bottom = insets.bottom * scale};
        Engine::Screen::SetInsets(insets);
    }

    AppOptions options;
    Window window;
    Engine::Runtime runtime;
    Engine::Input::InputModule& input;
    std::unique_ptr<GameAssets::Scripts::Bot::AutoplayBot> bot;
    Engine::Input::SdlInputMapper mapper;
    Uint64 last = 0;
};

int RunBrowser(const AppOptions& options, const Build& build, std::unique_ptr<Program> program) {
    static std::unique_ptr<Program> kept;
    static std::unique_ptr<BrowserSession> session;
    kept = std::move(program);
    session = std::make_unique<BrowserSession>(options, build);
    std::printf("slicefall: %s\n", session->window.Description().c_str());
    emscripten_set_main_loop([] { session->Frame(); }, 0, true);
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const auto mainStarted = WallClock::now();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseCommandLine(args);
    if (!parsed.Ok()) {
        std::fprintf(stderr, "slicefall: %s\n%s", parsed.error.c_str(), Usage("slicefall").c_str());
        return 2;
    }
    const AppOptions& options = parsed.options;
    if (options.help) {
        std::fputs(Usage("slicefall").c_str(), stdout);
        return 0;
    }
    try {
        // The content directory is resolved (and a bad --content refused) before anything starts.
        const std::filesystem::path content =
            ResolveContentDirectory(options, ExecutableDir(argv[0]), SLICEFALL_SOURCE_CONTENT_DIR);
        const bool interactive = !options.headless && !options.screenshot;
        auto program = std::make_unique<Program>();
        program->progress = OpenProgress(options, interactive);
        const std::optional<std::filesystem::path>& dataDir = program->progress.dir;

        // The game's content, from --content or the default place, is loaded and its faults reported the
        // same way; the built-in demo plays only when asked for.
        Engine::TypeRegistry& registry = program->registry;
        std::unique_ptr<Engine::ContentLoader>& loader = program->loader;
        if (!options.demo) {
            if (content.empty())
                throw std::runtime_error("slicefall: no content found beside the program or in the source tree; "
                                         "give --content DIR, or --demo for the built-in demo");
            RegisterProgramTypes(registry);
            loader = std::make_unique<Engine::ContentLoader>(registry, content);
            RequirePlayableBuild(*loader);
            UseContentResources(*loader);
            // The game's start-up logging: one line after the first scene, then the log is off.
            TarnGame::LogController::Install();
        }
        if (options.level) {
            const std::string error = loader ? StartAtLevel(*loader, *options.level) : "--level needs the game's content, not the demo";
            if (!error.empty()) {
                std::fprintf(stderr, "slicefall: %s\n", error.c_str());
                return 2;
            }
        }
        Build build{loader.get(), {}, dataDir, options.analyticsEndpoint, program->progress.store};
        // Only the built-in demo plays clips it does not get from content.
        if (!build.content) build.demo.clips = Engine::SynthesizeAllClips();
        if (options.headless) return FinishProgress(RunHeadless(options, build, mainStarted));
        if (options.screenshot) return FinishProgress(RunScreenshot(options, build));
#ifdef __EMSCRIPTEN__
        // The page keeps running after main: the progress and the content stay open for its frames.
        return RunBrowser(options, build, std::move(program));
#else
        return FinishProgress(RunWindow(options, build, mainStarted));
#endif
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        FinishProgress(1);
        return 1;
    }
}
