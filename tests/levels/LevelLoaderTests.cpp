/*
 * Runs the level loader over small builds made of "Game" and a few level scenes, and checks which
 * scenes end up open, in what order things happen and what is stored. A typical test activates the
 * level system, places it with SetLevel, starts the runtime or calls the loader directly, and then
 * lets Settle finish the pending loads. The position has to be set before the start, because
 * starting "Game" asks for the level at once. The world records store writes, scene events and
 * prepare requests in lists, which tests clear just before the step they examine. The closing
 * tests cover the search for the environment root, scene names and the knife height of a level.
 */
#include <gtest/gtest.h>

#include "LoaderFixture.h"
#include "engine/core/Log.h"
#include "game/levels/LevelExtensions.h"

using GameAssets::Scripts::Level::EnvironmentRoot;
using GameAssets::Scripts::Level::LevelExtensions;
using LevelsTest::Journal;
using LevelsTest::LoaderWorld;

// The scene number is the level index plus one, and it has to be below the number of scenes in the
// build, "Game" included. With six scenes, index 4 gives number 5 and passes, while index 5 gives
// 6 and falls back. Index 6 also gives "Level1" and not "Level2", so the fallback does not cycle
// through the scenes.
TEST(LevelLoader, LevelNumbersBeyondTheBuildWrapToTheFirstLevelScene) {
    struct Case {
        int levelIndex;
        const char* scene;
    };
    // Five level scenes and "Game": the sixth level (index 5) wraps to "Level1", the fifth loads "Level5".
    for (const Case c : {Case{5, "Level1"}, Case{4, "Level5"}, Case{6, "Level1"}}) {
        SCOPED_TRACE(c.levelIndex);
        // The first list holds the number of levels per chapter, the second the numbers of the
        // level scenes in the build: here eight levels share five scenes.
        LoaderWorld world({8}, {1, 2, 3, 4, 5});
        world.set.system.Activate();
        world.set.system.SetLevel(0, c.levelIndex);
        world.runtime.Start();
        world.Settle();
        EXPECT_EQ(world.LoadedNames(), (std::vector<std::string>{"Game", c.scene}));
        ASSERT_NE(world.loader.CurrentLevel(), nullptr);
        // The level asset stays the position's own, not the one of the scene loaded.
        EXPECT_EQ(world.loader.CurrentLevel(), &world.set.At(0, c.levelIndex));
        // The entry joins the scene name with the name of the level asset, so index 5 reads
        // "Level1 Init L0.5": the scene is shared, the level data is not.
        EXPECT_EQ(world.journal.back(), std::string(c.scene) + " Init L0." + std::to_string(c.levelIndex));
        EXPECT_EQ(world.ReadyCount(), 1u);
    }
}

TEST(LevelLoader, AnAlreadyOpenLevelSceneIsUsedWithinTheCall) {
    LoaderWorld world({4}, {1, 2, 3, 4});
    // With this off, loading "Game" does not begin a level by itself, so the test decides when
    // LoadFirstLevel runs.
    world.startOnGameLoad = false;
    world.set.system.Activate();
    world.set.system.SetLevel(0, 2);
    world.Scenes().LoadSceneNow("Game");
    // Index 2 gives number 3, which is below the scene count of 5, so this open scene is the one
    // the loader wants.
    Engine::Scene& open = world.Scenes().LoadSceneNow("Level3", Engine::LoadSceneMode::Additive);
    world.journal.clear();

    world.loader.LoadFirstLevel();
    EXPECT_EQ(world.ReadyCount(), 1u);  // before any frame has run
    EXPECT_EQ(world.journal, (Journal{"Level3 Init L0.2"}));
    // Comparing addresses shows that the open scene itself was taken, not a second one with the
    // same name.
    EXPECT_EQ(world.loader.CurrentLevelElements()->Scene().Get(), &open);
    EXPECT_EQ(world.loader.CurrentLevel(), &world.set.At(0, 2));

    // The extra frames would bring out a delayed second load or a second ready event.
    world.Settle();
    EXPECT_EQ(world.LoadedNames(), (std::vector<std::string>{"Game", "Level3"}));
    EXPECT_EQ(world.Scenes().GetSceneByName("Level3"), &open);
    EXPECT_EQ(world.ReadyCount(), 1u);
}

// A scene reached by wrapping is treated differently from one that matches its number: it may hold
// the state of another level played in it, so it is loaded anew.
TEST(LevelLoader, AWrappedLevelSceneAlreadyOpenIsReplacedByAFreshCopy) {
    LoaderWorld world({4}, {1, 2});
    world.startOnGameLoad = false;
    world.set.system.Activate();
    world.set.system.SetLevel(0, 3);  // number 4 wraps to 1
    world.Scenes().LoadSceneNow("Game");
    // A handle can still be asked whether the scene is alive after it has been unloaded, which a
    // plain pointer could not answer.
    Engine::Handle<Engine::Scene> old(world.Scenes().LoadSceneNow("Level1", Engine::LoadSceneMode::Additive));

    world.loader.LoadFirstLevel();
    // Nothing is ready within the call, since the fresh copy is loaded only while frames run.
    EXPECT_EQ(world.ReadyCount(), 0u);
    world.Settle();
    EXPECT_FALSE(old.Alive());
    EXPECT_EQ(world.LoadedNames(), (std::vector<std::string>{"Game", "Level1"}));
    EXPECT_EQ(world.ReadyCount(), 1u);
    EXPECT_EQ(world.loader.CurrentLevelElements()->Scene().Get(), world.Scenes().GetSceneByName("Level1"));
}

TEST(LevelLoader, ALevelSceneMissingFromTheBuildFallsBackToLevel1WithAWarning) {
    // The capture begins before the world exists, so a warning from any later step is caught.
    Engine::LogCapture log;
    LoaderWorld world({4}, {1, 2, 4});  // scene count 4: number 3 is in range but absent
    world.set.system.Activate();
    // Index 2 gives number 3, which is below the count of 4 and passes the range check. The scene
    // is still absent, so this reaches the fallback for missing scenes rather than the wrap.
    world.set.system.SetLevel(0, 2);
    world.runtime.Start();
    world.Settle();
    EXPECT_EQ(world.LoadedNames(), (std::vector<std::string>{"Game", "Level1"}));
    EXPECT_TRUE(log.Contains("Level3")) << "the warning names the missing scene";
    EXPECT_EQ(world.ReadyCount(), 1u);
    // As with wrapping, the level data stays that of the stored position even though another scene
    // stands in.
    EXPECT_EQ(world.loader.CurrentLevel(), &world.set.At(0, 2));
    EXPECT_TRUE(world.errors.empty());
}

TEST(LevelLoader, ALevelWithoutEnvironmentRootSkipsInit) {
    LoaderWorld world({1}, {});
    // Replaces the build list with a "Level1" that has no EnvironmentRoot. The new "Game" needs
    // its own starter, because nothing else in this list asks for the first level.
    world.Scenes().SetBuildList({{"Game",
                                  [&](Engine::Scene& s) {
                                      s.CreateEntity("Start").AddComponent<LevelsTest::FirstLevelStarter>(
                                          world.loader);
                                  }},
                                 {"Level1", [](Engine::Scene& s) { s.CreateEntity("Board"); }}});
    world.set.system.Activate();
    world.runtime.Start();
    world.Settle();
    // The level is still announced as ready: the missing root skips only the Init step and raises
    // no error.
    EXPECT_EQ(world.ReadyCount(), 1u);
    ASSERT_TRUE(world.loader.CurrentLevelElements().has_value());
    EXPECT_TRUE(world.loader.CurrentLevelElements()->EnvironmentRoot().Empty());
    EXPECT_TRUE(world.errors.empty());
}

TEST(LevelLoader, ALevelEntryOfAnotherTypeIsWarnedAboutAndTheLevelStillStarts) {
    Engine::LogCapture log;
    LoaderWorld world({1}, {1});
    TarnFramework::Game::LevelSystem::Level plain;
    plain.SetName("Plain");
    // Puts a plain level where a GameLevel is expected, which the list accepts because it holds
    // the base type.
    world.set.system.levels[0].levels[0] = &plain;
    world.set.system.Activate();
    world.runtime.Start();
    world.Settle();
    EXPECT_TRUE(log.Contains("not a GameLevel"));
    // Null here means that the entry is no GameLevel, not that no level is running, so callers
    // have to allow for it.
    EXPECT_EQ(world.loader.CurrentLevel(), nullptr);
    EXPECT_EQ(world.ReadyCount(), 1u);
    EXPECT_EQ(world.journal, (Journal{"loaded Game", "loaded Level1"}));  // no Init without a GameLevel
}

TEST(LevelLoader, RestartKeepsThePositionAndReloadsTheLevel) {
    LoaderWorld world({3}, {1, 2, 3});
    world.set.system.Activate();
    world.set.system.SetLevel(0, 1);
    world.runtime.Start();
    world.Settle();
    // Taken before the restart, so that the test can prove "Game" itself was replaced and not
    // kept.
    Engine::Handle<Engine::Scene> firstGame(world.Scenes().GetSceneByName("Game"));
    world.store.writes.clear();
    world.journal.clear();

    world.loader.RestartLevel();
    world.Settle();
    // A restart does not move the position, so there is nothing to store.
    EXPECT_TRUE(world.store.writes.empty());
    EXPECT_FALSE(firstGame.Alive());
    EXPECT_EQ(world.journal, (Journal{"loaded Game", "loaded Level2", "Level2 Init L0.1"}));
    // One ready event comes from the start and one from the restart; this count was not cleared in
    // between.
    EXPECT_EQ(world.ReadyCount(), 2u);
}

TEST(LevelLoader, MovingOnStoresThePositionBeforeTheGameReload) {
    struct Case {
        bool next;
        Journal writes;
    };
    // From index 1 the counter also stands at 1, so next stores 2 and previous stores 0 for both
    // keys. The chapter key is absent because neither move leaves the chapter.
    const std::vector<Case> cases = {{true, {"level=2", "virtualLevel=2", "loaded Game"}},
                                     {false, {"level=0", "virtualLevel=0", "loaded Game"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        LoaderWorld world({3}, {1, 2, 3});
        world.set.system.Activate();
        world.set.system.SetLevel(0, 1);
        world.runtime.Start();
        world.Settle();
        // Scene loads go into the same list as the store writes, so a single comparison also
        // checks their order. If the reload came first, the new "Game" could start from the old
        // position.
        world.Scenes().AddSceneLoadedHandler(
            [&](Engine::Scene& s, Engine::LoadSceneMode) { world.store.writes.push_back("loaded " + s.Name()); });
        world.store.writes.clear();
        if (c.next)
            world.loader.LoadNextLevel();
        else
            world.loader.LoadPreviousLevel();
        // Compared before any frame runs: "Game" has reloaded within the call, while the level
        // scene has not loaded yet and so adds no entry.
        EXPECT_EQ(world.store.writes, c.writes);
    }
}

// Each reload of "Game" asks for the level scene that will follow it to be prepared (read ahead) before
// the reload: the scene of the new position, wrapped to Level1 beyond the build, none when it is missing.
// The level's own asynchronous load, asked for as the new "Game" goes live (before its load is
// announced), prepares it again; a read already under way is not repeated.
TEST(LevelLoader, EachGameReloadPreparesTheLevelSceneThatFollowsIt) {
    struct Case {
        const char* what;
        std::vector<int> scenes;
        int from;
        int move;  // +1 next, 0 restart, -1 previous
        Journal prepared;
        const char* loaded;
    };
    // In the first case index 1 moves to 2, so "Level3" is asked for once ahead of the reload and
    // once by the level's own load. In the last case number 3 is missing: the early request is
    // skipped, and only the load itself asks for its fallback, "Level1".
    const std::vector<Case> cases = {
        {"next", {1, 2, 3, 4}, 1, +1, {"Level3", "Level3", "loaded Game"}, "Level3"},
        {"restart", {1, 2, 3, 4}, 1, 0, {"Level2", "Level2", "loaded Game"}, "Level2"},
        {"previous", {1, 2, 3, 4}, 2, -1, {"Level2", "Level2", "loaded Game"}, "Level2"},
        {"beyond the build", {1, 2}, 1, +1, {"Level1", "Level1", "loaded Game"}, "Level1"},
        {"missing scene", {1, 2, 4}, 1, +1, {"Level1", "loaded Game"}, "Level1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderWorld world({4}, c.scenes);
        world.set.system.Activate();
        world.set.system.SetLevel(0, c.from);
        world.runtime.Start();
        world.Settle();
        // The reload is marked in the list of prepare requests, which shows that both requests
        // come before "Game" is announced.
        world.Scenes().AddSceneLoadedHandler([&](Engine::Scene& s, Engine::LoadSceneMode) {
            if (s.Name() == "Game") world.prepared.push_back("loaded Game");
        });
        // Drops the requests made while the world started, which would otherwise come first in the
        // list.
        world.prepared.clear();
        // Outside a frame: "Game" reloads within the call, and its start asks for the level.
        if (c.move > 0)
            world.loader.LoadNextLevel();
        else if (c.move < 0)
            world.loader.LoadPreviousLevel();
        else
            world.loader.RestartLevel();
        EXPECT_EQ(world.prepared, c.prepared);
        world.Settle();
        EXPECT_EQ(world.LoadedNames(), (std::vector<std::string>{"Game", c.loaded}));
    }
}

// As a win's result shows, the loader can have the next level's scene read ahead: the scene that
// LoadNextLevel then opens (wrapped to Level1 beyond the build, none when missing), without moving the
// position, loading a scene or storing anything.
TEST(LevelLoader, PreparingTheNextLevelAsksForTheSceneTheNextLoadOpens) {
    struct Case {
        const char* what;
        std::vector<int> chapters, scenes;
        int chapter, level;  // where play is
        Journal prepared;
    };
    // With chapters {2, 2}, chapter 0 level 1 is followed by chapter 1 level 0, which is index 2
    // overall and so "Level3". From chapter 1 level 1 the next position is the restart point,
    // index 0, hence "Level1".
    const std::vector<Case> cases = {
        {"next in the chapter", {4}, {1, 2, 3, 4}, 0, 1, {"Level3"}},
        {"across chapters", {2, 2}, {1, 2, 3, 4}, 0, 1, {"Level3"}},
        {"past the last level, to the restart point", {2, 2}, {1, 2, 3, 4}, 1, 1, {"Level1"}},
        {"beyond the build", {4}, {1, 2}, 0, 1, {"Level1"}},
        {"missing scene", {4}, {1, 2, 4}, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderWorld world(c.chapters, c.scenes);
        world.set.system.Activate();
        world.set.system.SetLevel(c.chapter, c.level);
        world.runtime.Start();
        world.Settle();
        const std::vector<std::string> loaded = world.LoadedNames();
        const int index = world.set.system.CurrentLevelIndex();
        world.prepared.clear();
        world.store.writes.clear();
        world.loader.PrepareNextLevel();
        EXPECT_EQ(world.prepared, c.prepared);
        // Lets any load that preparing had wrongly queued take place before the scenes are
        // compared.
        world.Settle();
        EXPECT_EQ(world.LoadedNames(), loaded);
        EXPECT_EQ(world.set.system.CurrentLevelIndex(), index);
        EXPECT_TRUE(world.store.writes.empty());
        // With no scene prepared there is no name to compare, and front() on an empty list would
        // be undefined.
        if (c.prepared.empty()) continue;
        world.loader.LoadNextLevel();
        world.Settle();
        // The real move has to open the very scene that was prepared, or the reading ahead would
        // be wasted.
        EXPECT_EQ(world.LoadedNames(), (std::vector<std::string>{"Game", c.prepared.front()}));
    }
}

TEST(LevelLoader, RunTimeRecordsSurviveTheGameReloadUntilTheNextLevelIsReady) {
    LoaderWorld world({3}, {1, 2, 3});
    world.set.system.Activate();
    world.runtime.Start();
    world.Settle();
    world.loader.LoadNextLevel();
    // "Game" is reloaded; the new level is not ready yet, so the loader still names the previous one.
    ASSERT_NE(world.loader.CurrentLevel(), nullptr);
    // The position has already moved to index 1, but the loader's record changes only when the new
    // level is ready. Code that runs during the reload therefore still sees the old level.
    EXPECT_EQ(world.loader.CurrentLevel(), &world.set.At(0, 0));
    // The record of the old scene's elements stays, but its handle is dead, so check it before
    // use.
    EXPECT_FALSE(world.loader.CurrentLevelElements()->Scene().Alive());
    world.Settle();
    EXPECT_EQ(world.loader.CurrentLevel(), &world.set.At(0, 1));
}

TEST(LevelLoader, LoadsRequestedFromInsideAFrameTakeEffectAtItsEnd) {
    // The usual wiring: a button's callback calls LoadNextLevel during a frame.
    struct NextOnFrame : Engine::Behaviour {
        GameAssets::Scripts::Level::LevelLoader* loader = nullptr;
        // Without this flag, another frame before the scene goes away would call LoadNextLevel
        // again and move the position a second time.
        bool done = false;
        void OnFrame() override {
            if (done) return;
            done = true;
            loader->LoadNextLevel();
        }
    };
    LoaderWorld world({3}, {1, 2, 3});
    world.set.system.Activate();
    world.runtime.Start();
    world.Settle();
    // The button sits in "Level1", the scene that its own call closes. Waiting for the end of the
    // frame keeps the behaviour alive while its OnFrame is still running.
    world.Scenes().GetSceneByName("Level1")->CreateEntity("Button").AddComponent<NextOnFrame>().loader =
        &world.loader;
    world.journal.clear();
    world.Settle();
    EXPECT_EQ(world.journal, (Journal{"loaded Game", "loaded Level2", "Level2 Init L0.1"}));
    EXPECT_EQ(world.LoadedNames(), (std::vector<std::string>{"Game", "Level2"}));
    EXPECT_TRUE(world.errors.empty());
}

TEST(LevelExtensions, TheEnvironmentRootIsTheFirstOneOnARootEntity) {
    Engine::Runtime runtime;
    Journal journal;
    Engine::Scene& scene = runtime.Scenes().CreateScene("Level7");
    Engine::Entity& holder = scene.CreateEntity("Holder");
    // This root is created before the others, so it would win if the search went into children.
    auto& onChild = holder.CreateChild("Child").AddComponent<LevelsTest::JournalingRoot>(journal, "child");

    auto elements = LevelExtensions::GetNextLevelElements(scene, 7);
    EXPECT_TRUE(elements.EnvironmentRoot().Empty()) << "a root on a child entity is not found";
    EXPECT_EQ(elements.Scene().Get(), &scene);
    // The number is simply carried along with the result; nothing here reads it from the scene
    // name.
    EXPECT_EQ(elements.LevelIndex(), 7);

    auto& first = scene.CreateEntity("First").AddComponent<EnvironmentRoot>();
    scene.CreateEntity("Second").AddComponent<EnvironmentRoot>();
    elements = LevelExtensions::GetNextLevelElements(scene, 7);
    // With two candidates on root entities, the one created first is taken.
    EXPECT_EQ(elements.EnvironmentRoot().Get(), &first);
    EXPECT_NE(elements.EnvironmentRoot().Get(), &onChild);
}

TEST(LevelExtensions, LevelSceneNamesAreOneBasedDecimal) {
    EXPECT_EQ(LevelExtensions::LevelSceneName(1), "Level1");
    // Numbers are written without padding. The caller adds one to the zero-based index, so index
    // 11 opens "Level12".
    EXPECT_EQ(LevelExtensions::LevelSceneName(12), "Level12");
}

TEST(LevelLoader, UnsetFieldsAreClearErrors) {
    Engine::Runtime runtime;
    GameAssets::Scripts::Level::LevelLoader loader;
    loader.SetName("Loader");
    try {
        // The very first use has to report the unset reference by its field name, so that a loader
        // asset set up incompletely can be put right.
        loader.LoadFirstLevel();
        FAIL() << "an unset level system must be reported";
    } catch (const Engine::MissingReferenceError& e) {
        EXPECT_NE(std::string(e.what()).find("levelSystem"), std::string::npos) << e.what();
    }
}

namespace {
// Stands in for the knife's behaviour, which the authoring tool finds by its type name.
struct Player : Engine::Behaviour {};
}  // namespace

TEST(GameLevel, StartsAtFourteenAndTakesTheKnifeHeightFromTheFirstPlayer) {
    Engine::Runtime runtime;
    GameAssets::Scripts::Level::GameLevel level;
    EXPECT_FLOAT_EQ(level.KnifeYValue(), 14);
    // With no Player in any scene there is no height to take, and the call throws instead of
    // storing a made-up one.
    EXPECT_THROW(level.SaveKnifeYPos(), Engine::EngineError);

    Engine::Scene& scene = runtime.Scenes().CreateScene("Level1");
    Engine::Entity& knife = scene.CreateEntity("Knife");
    knife.GetTransform().SetPosition({0, 9.5f, 0});
    knife.AddComponent<Player>();
    // This second Player has no position set, so a height other than 9.5 would show that the wrong
    // one was read.
    scene.CreateEntity("Other").AddComponent<Player>();
    level.SaveKnifeYPos();
    EXPECT_FLOAT_EQ(level.KnifeYValue(), 9.5f);
}
