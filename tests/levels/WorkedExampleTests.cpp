// The progression of two chapters of two levels, restart point chapter 0 level 1, played through
// the loader on a real scene manager: position, events, keys and the level scene of every step.
#include <gtest/gtest.h>

#include "LoaderFixture.h"

using LevelsTest::Journal;
using LevelsTest::LoaderWorld;

namespace {

enum class Step { Activation, Next, Previous };

// One step and the state expected after it. currentLevelIndex counts levels across chapters, so
// chapter 1 level 1 is 1 * 2 + 1 = 3, while virtualCounter goes up by one on Next and down by one
// on Previous and ignores wrapping: the fifth row has index 1 and counter 4.
struct Row {
    Step step;
    int chapter;
    int levelInChapter;
    const char* level;
    int currentLevelIndex;
    int virtualCounter;
    Journal events;
    Journal keys;
    const char* levelScene;
};

}  // namespace

// The rows form one continuous run, so each depends on the position the row before it left. Event
// values name the place entered, not the one left: moving from L0.1 to L1.0 raises
// onLevelPassed(0) and onChapterPassed(1). Next from L1.1 wraps to the restart point L0.1,
// skipping L0.0. Previous from L0.0 also lands on L0.1, and no Previous step raises an event.
TEST(WorkedExample, EveryRowOfTwoChaptersOfTwoLevels) {
    // clang-format off
    const std::vector<Row> rows = {
        {Step::Activation, 0, 0, "L0.0", 0, 0, {}, {"chapter=0", "level=0", "virtualLevel=0"}, "Level1"},
        {Step::Next, 0, 1, "L0.1", 1, 1, {"onLevelPassed(1)"}, {"level=1", "virtualLevel=1"}, "Level2"},
        {Step::Next, 1, 0, "L1.0", 2, 2, {"onLevelPassed(0)", "onChapterPassed(1)"},
         {"chapter=1", "level=0", "virtualLevel=2"}, "Level3"},
        {Step::Next, 1, 1, "L1.1", 3, 3, {"onLevelPassed(1)"}, {"level=1", "virtualLevel=3"}, "Level4"},
        {Step::Next, 0, 1, "L0.1", 1, 4, {"onLevelPassed(1)", "onChapterPassed(0)"},
         {"chapter=0", "level=1", "virtualLevel=4"}, "Level2"},
        {Step::Next, 1, 0, "L1.0", 2, 5, {"onLevelPassed(0)", "onChapterPassed(1)"},
         {"chapter=1", "level=0", "virtualLevel=5"}, "Level3"},
        {Step::Previous, 0, 1, "L0.1", 1, 4, {}, {"chapter=0", "level=1", "virtualLevel=4"}, "Level2"},
        {Step::Previous, 0, 0, "L0.0", 0, 3, {}, {"level=0", "virtualLevel=3"}, "Level1"},
        {Step::Previous, 0, 1, "L0.1", 1, 2, {}, {"chapter=0", "level=1", "virtualLevel=2"}, "Level2"},
    };
    // clang-format on

    LoaderWorld world({2, 2}, {1, 2, 3, 4}, 0, 1);
    auto& system = world.set.system;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i + 1));
        world.set.events.clear();
        world.store.writes.clear();
        world.journal.clear();
        world.ready.clear();

        switch (row.step) {
            case Step::Activation:
                // The level system needs its position before the runtime starts, because loading
                // "Game" asks the loader for the first level at once.
                system.Activate();
                world.runtime.Start();  // loads "Game", whose start-up wiring calls LoadFirstLevel
                break;
            case Step::Next:
                world.loader.LoadNextLevel();
                break;
            case Step::Previous:
                world.loader.LoadPreviousLevel();
                break;
        }
        // The position is stored before the "Game" reload, which happens before the level scene loads.
        EXPECT_EQ(world.store.writes, row.keys);
        // The level scene loads asynchronously; without these frames the checks below could run
        // before it is there.
        world.Settle();

        EXPECT_EQ(system.CurrentChapterIndex(), row.chapter);
        EXPECT_EQ(system.CurrentLevelIndexInChapter(), row.levelInChapter);
        EXPECT_EQ(system.Current().Name(), row.level);
        EXPECT_EQ(system.CurrentLevelIndex(), row.currentLevelIndex);
        EXPECT_EQ(system.VirtualLevelIndexForUI(), row.virtualCounter);
        EXPECT_EQ(world.set.events, row.events);
        EXPECT_EQ(world.store.writes, row.keys);  // nothing more is written while loading

        const std::string scene = row.levelScene;
        EXPECT_EQ(world.journal, (Journal{"loaded Game", "loaded " + scene, scene + " Init " + row.level}));
        EXPECT_EQ(world.LoadedNames(), (std::vector<std::string>{"Game", scene}));
        EXPECT_EQ(world.ReadyCount(), 1u);
        ASSERT_NE(world.loader.CurrentLevel(), nullptr);
        EXPECT_EQ(world.loader.CurrentLevel()->Name(), row.level);
        ASSERT_TRUE(world.loader.CurrentLevelElements().has_value());
        EXPECT_EQ(world.loader.CurrentLevelElements()->Scene().Get(), world.Scenes().GetSceneByName(scene));
    }
    // Exceptions passed to the runtime's error handler are collected in this list and do not fail
    // the test by themselves, so it is checked once for the whole run.
    EXPECT_TRUE(world.errors.empty());
}
