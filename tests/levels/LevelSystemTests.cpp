/*
 * Checks how the level system moves through chapters of levels, what it keeps in preferences and
 * which events it raises. A LevelSet is built from chapter sizes and an optional restart point and
 * records the events, while ScopedStore records writes and deletions in order. Keys are set before
 * Activate, which reads them; after that the move and reset calls change the position, and tests
 * clear both records before the step they examine. Two rules run through the cases: positions are
 * clamped in memory while the keys keep the raw values, and the virtual counter runs on its own,
 * past the last level and even below zero.
 */
#include <gtest/gtest.h>

#include "LevelsFixture.h"
#include "engine/core/Errors.h"

using LevelsTest::Journal;
using LevelsTest::LevelSet;
using LevelsTest::ScopedStore;

namespace {

// The virtual level is compared on its own because it cannot be worked out from chapter and level:
// after a wrap the position repeats while the counter goes on.
struct Position {
    int chapter;
    int level;
    int virtualLevel;
};

Position Where(const TarnGame::LevelSystem::LevelSystem& s) {
    return {s.CurrentChapterIndex(), s.CurrentLevelIndexInChapter(), s.VirtualLevelIndexForUI()};
}

// Uses EXPECT rather than ASSERT, so a failure reports all three numbers at once.
void ExpectAt(const TarnGame::LevelSystem::LevelSystem& s, Position expected) {
    const Position p = Where(s);
    EXPECT_EQ(p.chapter, expected.chapter);
    EXPECT_EQ(p.level, expected.level);
    EXPECT_EQ(p.virtualLevel, expected.virtualLevel);
}

}  // namespace

TEST(LevelSystem, FirstActivationWritesZeroKeysAndStartsAtTheFirstLevel) {
    ScopedStore store;
    LevelSet set({2, 2});
    set.system.Activate();
    ExpectAt(set.system, {0, 0, 0});
    EXPECT_EQ(&set.system.Current(), &set.At(0, 0));
    EXPECT_EQ(set.system.CurrentLevelIndex(), 0);
    EXPECT_EQ(set.system.TotalLevelCount(), 4);
    // All three keys are written even when nothing was stored, so later reads find them present.
    EXPECT_EQ(store.writes, (Journal{"chapter=0", "level=0", "virtualLevel=0"}));
    EXPECT_TRUE(set.events.empty());
}

TEST(LevelSystem, ActivationRestoresAndClampsTheStoredLevelAgainstTheStoredChapter) {
    struct Case {
        int storedLevel;
        int expectedLevel;
    };
    // Chapter 1 has five levels, so index 4 fits and 9 is held at 4. Clamping against chapter 0,
    // which has two levels, would give 1 in both cases.
    for (const Case c : {Case{4, 4}, Case{9, 4}}) {
        SCOPED_TRACE(c.storedLevel);
        ScopedStore store;
        Engine::Preferences::SetInt("chapter", 1);
        Engine::Preferences::SetInt("level", c.storedLevel);
        // The value 17 fits no position here, which shows that the counter is restored as stored
        // and not recalculated.
        Engine::Preferences::SetInt("virtualLevel", 17);
        store.writes.clear();
        LevelSet set({2, 5});
        set.system.Activate();
        ExpectAt(set.system, {1, c.expectedLevel, 17});
        // The overall index adds the two levels of chapter 0 to the index within chapter 1: 2 + 4
        // = 6.
        EXPECT_EQ(set.system.CurrentLevelIndex(), 2 + c.expectedLevel);
        // The keys keep the values read, not the clamped ones.
        EXPECT_EQ(store.writes,
                  (Journal{"chapter=1", "level=" + std::to_string(c.storedLevel), "virtualLevel=17"}));
        EXPECT_EQ(Engine::Preferences::GetInt("level"), c.storedLevel);
    }
}

TEST(LevelSystem, PassingTheLastLevelOfAChapterRaisesBothEventsBeforeTheCounterMoves) {
    ScopedStore store;
    LevelSet set({2, 3});
    set.system.Activate();
    // Moves to level 1, the last one of the first chapter, so the next pass crosses into chapter
    // 1.
    set.system.ProceedToNextLevel();
    set.events.clear();
    store.writes.clear();

    // A listener sees the new position but still the old counter.
    std::vector<Position> seen;
    // A local class cannot use the variables of the function around it, so the list and the system
    // are handed in as pointers.
    struct Watcher : Engine::Object {
        std::vector<Position>* seen;
        TarnGame::LevelSystem::LevelSystem* system;
        void On(std::int32_t) { seen->push_back(Where(*system)); }
    } watcher;
    watcher.seen = &seen;
    watcher.system = &set.system;
    set.chapterPassed.AddListener(Relay::TypedAction<std::int32_t>::Bind<&Watcher::On>(watcher));

    set.system.ProceedToNextLevel();
    ExpectAt(set.system, {1, 0, 2});
    // The events carry the new position: level 0 of chapter 1, not the level just passed. The
    // level event comes first.
    EXPECT_EQ(set.events, (Journal{"onLevelPassed(0)", "onChapterPassed(1)"}));
    EXPECT_EQ(store.writes, (Journal{"chapter=1", "level=0", "virtualLevel=2"}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].chapter, 1);
    EXPECT_EQ(seen[0].level, 0);
    // The counter was 1 before the pass and becomes 2 only after the events, so a listener that
    // shows the counter must allow for the old value.
    EXPECT_EQ(seen[0].virtualLevel, 1);
    // The watcher is destroyed before the event asset in the set, so it has to be taken off the
    // list first.
    set.chapterPassed.RemoveListener(Relay::TypedAction<std::int32_t>::Bind<&Watcher::On>(watcher));
}

TEST(LevelSystem, TheLastLevelOfTheLastChapterWrapsToTheClampedRestartPoint) {
    struct Case {
        std::vector<int> chapters;
        int restartChapter, restartLevel;
        Position start;  // reached with SetLevel
        Position after;
        Journal events;
    };
    // Chapter 1 has levels 0 to 2, so level 2 is the end of the game. In the first case the pass
    // goes to the restart point, chapter 1 level 1. In the second, 7 and 9 are held at chapter 1
    // level 2, so the last level repeats.
    const std::vector<Case> cases = {
        {{2, 3}, 1, 1, {1, 2, 0}, {1, 1, 5}, {"onLevelPassed(1)", "onChapterPassed(1)"}},
        // Restart indices beyond the list are clamped in memory.
        {{2, 3}, 7, 9, {1, 2, 0}, {1, 2, 5}, {"onLevelPassed(2)", "onChapterPassed(1)"}},
        // A single level: every pass lands on it again.
        {{1}, 3, 3, {0, 0, 0}, {0, 0, 1}, {"onLevelPassed(0)", "onChapterPassed(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restartChapter * 10 + c.restartLevel);
        ScopedStore store;
        LevelSet set(c.chapters, c.restartChapter, c.restartLevel);
        set.system.Activate();
        set.system.SetLevel(c.start.chapter, c.start.level);
        set.events.clear();
        store.writes.clear();
        // SetLevel changes the counter too, so it is read here and only its step of one is
        // checked.
        const int counterBefore = set.system.VirtualLevelIndexForUI();
        set.system.ProceedToNextLevel();
        EXPECT_EQ(set.system.CurrentChapterIndex(), c.after.chapter);
        EXPECT_EQ(set.system.CurrentLevelIndexInChapter(), c.after.level);
        EXPECT_EQ(set.system.VirtualLevelIndexForUI(), counterBefore + 1);
        EXPECT_EQ(set.events, c.events);
        // The keys take the restart values as configured, for example chapter=7 and level=9,
        // although play continues at chapter 1 level 2. The next activation clamps them again.
        EXPECT_EQ(store.writes, (Journal{"chapter=" + std::to_string(c.restartChapter),
                                         "level=" + std::to_string(c.restartLevel),
                                         "virtualLevel=" + std::to_string(counterBefore + 1)}));
    }
}

// The level the next pass moves to is known before it is made (the next level's scene is read ahead
// while the result shows): from every position of a few shapes, within a chapter, across chapters and
// past the end to a restart point in range or clamped, it is where ProceedToNextLevel then goes, and
// asking moves nothing and writes nothing.
TEST(LevelSystem, TheNextLevelIndexIsWhereTheNextPassGoes) {
    struct Case {
        std::vector<int> chapters;
        int restartChapter, restartLevel;
    };
    // In the third shape the restart point 7.9 is held at chapter 2 level 0, overall index 5, so
    // the end leads back to itself. In the last, restart 0.3 lands on the end of the first
    // chapter.
    const std::vector<Case> cases = {{{3}, 0, 0}, {{2, 3}, 1, 1}, {{2, 3, 1}, 7, 9}, {{1}, 0, 0}, {{4, 2}, 0, 3}};
    for (const Case& c : cases) {
        LevelSet shape(c.chapters);
        for (int chapter = 0; chapter < static_cast<int>(c.chapters.size()); ++chapter)
            for (int level = 0; level < c.chapters[static_cast<std::size_t>(chapter)]; ++level) {
                SCOPED_TRACE(std::to_string(c.chapters.size()) + " chapters, restart " + std::to_string(c.restartChapter) +
                             "." + std::to_string(c.restartLevel) + ", from " + std::to_string(chapter) + "." +
                             std::to_string(level));
                // Each position gets a new store and a new set, so nothing saved by an earlier
                // pass affects the next.
                ScopedStore store;
                LevelSet set(c.chapters, c.restartChapter, c.restartLevel);
                set.system.Activate();
                set.system.SetLevel(chapter, level);
                set.events.clear();
                store.writes.clear();
                // Asked before the pass and compared after it. With {2, 3} and restart 1.1,
                // position 0.1 gives index 2, and the last position, 1.2, gives 2 + 1 = 3.
                const int next = set.system.NextLevelIndex();
                EXPECT_TRUE(store.writes.empty());
                EXPECT_TRUE(set.events.empty());
                EXPECT_EQ(set.system.CurrentChapterIndex(), chapter);
                EXPECT_EQ(set.system.CurrentLevelIndexInChapter(), level);
                set.system.ProceedToNextLevel();
                EXPECT_EQ(next, set.system.CurrentLevelIndex());
            }
    }
}

TEST(LevelSystem, SingleLevelGameKeepsCountingOnEveryPass) {
    ScopedStore store;
    LevelSet set({1});
    set.system.Activate();
    for (int i = 1; i <= 3; ++i) {
        set.system.ProceedToNextLevel();
        ExpectAt(set.system, {0, 0, i});
    }
    // The only level is also the last of its chapter, so each of the three passes raises both
    // events: 3 x 2 = 6.
    EXPECT_EQ(set.events.size(), 6u);
}

TEST(LevelSystem, GoingBackFromTheFirstLevelGoesToTheRestartPointAndTheCounterBelowZero) {
    ScopedStore store;
    LevelSet set({2, 2}, 1, 0);
    set.system.Activate();
    store.writes.clear();
    set.system.ProceedToPreviousLevel();
    // Going back from the start does not lead to the last level (1.1) but to the restart point
    // 1.0. The counter is not held at zero, so code that shows it has to cope with -1.
    ExpectAt(set.system, {1, 0, -1});
    EXPECT_EQ(store.writes, (Journal{"chapter=1", "level=0", "virtualLevel=-1"}));
    // Going back raises neither of the passed events.
    EXPECT_TRUE(set.events.empty());
    EXPECT_EQ(Engine::Preferences::GetInt("virtualLevel"), -1);
}

TEST(LevelSystem, GoingBackAcrossAChapterLandsOnItsLastLevel) {
    ScopedStore store;
    LevelSet set({3, 2});
    set.system.Activate();
    set.system.SetLevel(1, 0);
    store.writes.clear();
    set.system.ProceedToPreviousLevel();
    // SetLevel(1, 0) put the counter at the overall index, 3 + 0 = 3, and the step back lowers it
    // to 2. The level becomes 2, the last index of a chapter of three.
    ExpectAt(set.system, {0, 2, 2});
    EXPECT_EQ(store.writes, (Journal{"chapter=0", "level=2", "virtualLevel=2"}));
}

TEST(LevelSystem, SetLevelClampsInMemoryButStoresTheValuesPassed) {
    ScopedStore store;
    LevelSet set({3, 3});
    set.system.Activate();
    store.writes.clear();
    set.system.SetLevel(5, 99);
    // Chapter 5 is held at 1 and level 99 at 2. The counter is the overall index of the clamped
    // position, 3 + 2 = 5; that it equals the chapter passed in is a coincidence.
    ExpectAt(set.system, {1, 2, 5});
    EXPECT_EQ(&set.system.Current(), &set.At(1, 2));
    EXPECT_EQ(store.writes, (Journal{"chapter=5", "level=99", "virtualLevel=5"}));

    set.system.SetLevel(-4, -1);
    // Negative values are held at 0 in memory, while the keys below still show -4 and -1. Code
    // that reads the keys directly must not take them for valid positions.
    ExpectAt(set.system, {0, 0, 0});
    EXPECT_EQ(Engine::Preferences::GetInt("chapter"), -4);
    EXPECT_EQ(Engine::Preferences::GetInt("level"), -1);
}

TEST(LevelSystem, ResetLevelKeepsTheChapter) {
    ScopedStore store;
    LevelSet set({2, 3});
    set.system.Activate();
    set.system.SetLevel(1, 2);
    set.events.clear();
    store.writes.clear();
    set.system.ResetLevel();
    ExpectAt(set.system, {1, 0, 0});
    // The chapter key is left alone. The counter goes to 0 and not to 2, the overall index of
    // chapter 1 level 0, so a reset starts the count anew.
    EXPECT_EQ(store.writes, (Journal{"level=0", "virtualLevel=0"}));
    EXPECT_EQ(set.events, (Journal{"onLevelsReset"}));
}

TEST(LevelSystem, ResetChapterKeepsTheLevelAndCounterButNeverPointsPastTheFirstChapter) {
    struct Case {
        std::vector<int> chapters;
        int levelAfter;
    };
    // With a shorter first chapter the kept level index is held inside it; the stored key is not touched.
    for (const Case& c : {Case{{3, 3}, 2}, Case{{2, 3}, 1}}) {
        SCOPED_TRACE(c.chapters[0]);
        ScopedStore store;
        LevelSet set(c.chapters);
        set.system.Activate();
        set.system.SetLevel(1, 2);
        // SetLevel(1, 2) gives a counter of 5 for {3, 3} and 4 for {2, 3}; the reset has to leave
        // either as it is.
        const int counter = set.system.VirtualLevelIndexForUI();
        set.events.clear();
        store.writes.clear();
        set.system.ResetChapter();
        ExpectAt(set.system, {0, c.levelAfter, counter});
        EXPECT_EQ(&set.system.Current(), &set.At(0, c.levelAfter));
        EXPECT_EQ(store.writes, (Journal{"chapter=0"}));
        // With chapters {2, 3} the level in memory is 1 while the key still holds 2. Only the
        // chapter key is written by this call.
        EXPECT_EQ(Engine::Preferences::GetInt("level"), 2);
        EXPECT_EQ(set.events, (Journal{"onChapterReset"}));
    }
}

TEST(LevelSystem, MissingConfigurationIsAClearErrorNamingTheField) {
    ScopedStore store;
    {
        LevelSet set({});
        // A system without chapters has no valid position at all, so activation itself fails.
        EXPECT_THROW(set.system.Activate(), Engine::EngineError);
    }
    {
        LevelSet set({2});
        // Only the second entry is unset. Activation and the move onto it still work; the error
        // comes when Current has to return the level.
        set.system.levels[0].levels[1].Reset();
        set.system.Activate();
        set.system.ProceedToNextLevel();
        try {
            set.system.Current();
            FAIL() << "an unset level entry must be reported";
        } catch (const Engine::MissingReferenceError& e) {
            // The message gives the full path with both indices, so the empty slot can be found
            // among many chapters.
            EXPECT_NE(std::string(e.what()).find("levels[0].levels[1]"), std::string::npos) << e.what();
        }
    }
    {
        LevelSet set({2});
        // Activation raises no events, so the unset reference is noticed only at the first pass.
        set.system.onLevelPassed = static_cast<Relay::IntGameEvent*>(nullptr);
        set.system.Activate();
        try {
            set.system.ProceedToNextLevel();
            FAIL() << "an unset event must be reported";
        } catch (const Engine::MissingReferenceError& e) {
            EXPECT_NE(std::string(e.what()).find("onLevelPassed"), std::string::npos) << e.what();
        }
    }
}

// A win is stored whole: a run that ends at the result panel, before Next, moves on at the next start
// instead of playing the won level again for its coins; a marker left from an older counter is dropped.
TEST(LevelSystem, AWinStoredBeforeNextIsFinishedAtTheNextActivation) {
    using TarnGame::LevelSystem::LevelSystem;
    {
        ScopedStore store;
        LevelSet set({2, 2});
        set.system.Activate();
        set.system.ProceedToNextLevel();
        store.writes.clear();
        set.system.StoreWin();
        // The marker stores the counter of the level won, here 1. StoreWin writes nothing else, so
        // the position does not move until Next.
        EXPECT_EQ(store.writes, (Journal{"levelWon=1"}));
        set.system.ProceedToNextLevel();  // Next takes the marker away with the move
        // The marker is deleted last, after the new position and counter are stored.
        EXPECT_EQ(store.writes, (Journal{"levelWon=1", "chapter=1", "level=0", "virtualLevel=2", "delete levelWon"}));
    }
    // In the first case the marker equals the stored counter, so the win is still open: activation
    // writes back what it read, then moves from 0.1 to 1.0 and the counter to 2. In the second,
    // marker 1 does not match counter 3, so the position stays and only the marker is removed.
    const struct {
        const char* name;
        int storedVirtual, storedWon;
        Position expected;
        Journal writes;
    } cases[] = {
        {"quit at the panel of the second level", 1, 1, {1, 0, 2},
         {"chapter=0", "level=1", "virtualLevel=1", "chapter=1", "level=0", "virtualLevel=2", "delete levelWon"}},
        {"a marker from an earlier level", 3, 1, {0, 1, 3},
         {"chapter=0", "level=1", "virtualLevel=3", "delete levelWon"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedStore store;
        // No chapter is stored, so it counts as 0 and both cases begin at the second level of the
        // first chapter.
        Engine::Preferences::SetInt(LevelSystem::levelKey, 1);
        Engine::Preferences::SetInt(LevelSystem::virtualLevel, c.storedVirtual);
        Engine::Preferences::SetInt(LevelSystem::levelWonKey, c.storedWon);
        store.writes.clear();
        LevelSet set({2, 2});
        set.system.Activate();
        ExpectAt(set.system, c.expected);
        EXPECT_EQ(store.writes, c.writes);
        // The marker is gone in both cases, so a further activation cannot finish the same win
        // twice.
        EXPECT_FALSE(Engine::Preferences::HasKey(LevelSystem::levelWonKey));
    }
}
