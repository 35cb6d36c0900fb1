#pragma once
// LevelSystem: chapters of levels, the current position, a never-wrapping level counter, and the
// preferences keys that keep them between runs. GameLevelSystem is the asset type the game holds.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "game/events/GameEvents.h"
#include "game/levels/Level.h"

namespace TarnGame::LevelSystem {

class LevelSystem : public Engine::DataAsset {
public:
    using Level = TarnFramework::Game::LevelSystem::Level;

    /// One chapter: its levels in play order.
    struct SubLevel {
        /// Editor-set levels of the chapter.
        std::vector<Engine::Handle<Level>> levels;
        /// The chapter's levels in play order.
        const std::vector<Engine::Handle<Level>>& Levels() const { return levels; }
    };

    /// Preferences keys of the position and the counter.
    static constexpr std::string_view levelKey = "level";
    static constexpr std::string_view chapterKey = "chapter";
    static constexpr std::string_view virtualLevel = "virtualLevel";
    /// The counter of a level won but not yet moved on from (the result panel): set by StoreWin,
    /// cleared by ProceedToNextLevel, and finished at activation when the run ended in between.
    static constexpr std::string_view levelWonKey = "levelWon";

    // Editor-set fields, in declaration order.
    /// The chapters in play order.
    std::vector<SubLevel> levels;
    /// Raised by ResetLevel.
    Engine::Ref<Relay::GameEventBase> onLevelsReset{this, "onLevelsReset"};
    /// Raised by ResetChapter.
    Engine::Ref<Relay::GameEventBase> onChapterReset{this, "onChapterReset"};
    /// Raised by ProceedToNextLevel with the new level index within the chapter.
    Engine::Ref<Relay::IntGameEvent> onLevelPassed{this, "onLevelPassed"};
    /// Raised by ProceedToNextLevel with the new chapter index when a chapter was completed.
    Engine::Ref<Relay::IntGameEvent> onChapterPassed{this, "onChapterPassed"};
    /// Where play continues after the last level of the last chapter.
    std::int32_t restartChapterIndex = 0;
    /// Level within restartChapterIndex at which play continues.
    std::int32_t restartLevelIndex = 0;

    /// The current level asset. Throws MissingReferenceError when that entry is unset.
    Level& Current() const;
    /// Number of levels in the current chapter.
    virtual int LevelCountInChapter() const;
    /// Zero-based index of the current chapter.
    virtual int CurrentChapterIndex() const { return currentChapterIndex; }
    /// Zero-based index of the current level within its chapter.
    virtual int CurrentLevelIndexInChapter() const { return currentLevelIndexInChapter; }
    /// Zero-based index over all chapters, summed afresh on every read.
    virtual int CurrentLevelIndex() const;
    /// Number of levels over all chapters.
    int TotalLevelCount() const;
    /// Levels passed: the number shown to the player and reported; never wraps.
    int VirtualLevelIndexForUI() const { return virtualLevelIndexForUI; }

    /// Advances one level, wrapping to the restart point after the last one; raises the passed events.
    void ProceedToNextLevel();
    /// Zero-based index over all chapters of the level ProceedToNextLevel would move to; moves nothing.
    int NextLevelIndex() const;
    /// Records that the current level was won, in the same frame as the win's coins, so that a run
    /// ending at the result panel neither loses the win nor plays the level again for its coins.
    void StoreWin();
    /// Goes back one level; before the first level it goes to the restart point. Raises nothing.
    void ProceedToPreviousLevel();
    /// Level index and counter to 0, then raises onLevelsReset.
    void ResetLevel();
    /// Chapter index to 0, then raises onChapterReset.
    void ResetChapter();
    /// Jumps to a position (clamped) and recomputes the counter from it.
    void SetLevel(int chapter, int level);

protected:
    /// Restores chapter, level and counter from the preferences store.
    void OnActivated() override;

    // Run time, never stored with the asset; held inside the chapter list by clamping.
    std::int32_t currentLevelIndexInChapter = 0;
    std::int32_t currentChapterIndex = 0;

private:
    // Each setter writes its key at once, with the value passed in (before clamping).
    void SetCurrentLevelIndexInChapter(std::int32_t value);
    void SetCurrentChapterIndex(std::int32_t value);
    void SetVirtualLevelIndexForUI(std::int32_t value);
    void SetVirtualLevel();
    const SubLevel& Chapter(int index) const;
    int LevelsBefore(int chapter) const;
    struct Position {
        std::int32_t chapter, level;  // as passed to the setters, which clamp them
        bool chapterPassed;
    };
    /// Where ProceedToNextLevel moves to.
    Position NextPosition() const;

    std::int32_t virtualLevelIndexForUI = 0;
};

}  // namespace TarnGame::LevelSystem

namespace GameAssets::Scripts::Level {

/// The level system asset the game's behaviours refer to.
class GameLevelSystem : public TarnGame::LevelSystem::LevelSystem {};

}  // namespace GameAssets::Scripts::Level
