/*
 * Keeps the play position as a chapter index plus a level index within that chapter, together with
 * a separate counter for display. The setters clamp the position for use and write the raw value
 * to the preferences at once; OnActivated reads the three values back. NextPosition decides where
 * play goes next, and is shared by ProceedToNextLevel, which moves, and NextLevelIndex, which only
 * looks. A chapter must be set before its level, because the level is clamped against the current
 * chapter. StoreWin leaves a marker that lets the next activation finish an interrupted advance.
 */
#include "game/levels/LevelSystem.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Preferences.h"

namespace TarnGame::LevelSystem {

namespace {

// Lower bound first, so an empty range (hi < lo) gives hi for values at or above lo.
std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    // An empty chapter gives the range 0 to -1: Clamp(3, 0, -1) returns -1 and Clamp(-2, 0, -1)
    // returns 0. Current rejects both results, because the list has no such entry.
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Two's-complement steps: a counter at the end of its range wraps instead of overflowing.
std::int32_t Step(std::int32_t v, std::int32_t by) {
    // Unsigned addition wraps by definition where signed overflow would be undefined. Stepping 0
    // by -1 adds 4294967295 and converts back to -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(by));
}

}  // namespace

// With no chapters at all, setting chapter 0 clamps it to -1, and the range check here turns that
// into an error naming the asset instead of a read outside the list.
const LevelSystem::SubLevel& LevelSystem::Chapter(int index) const {
    if (index < 0 || index >= static_cast<int>(levels.size()))
        throw Engine::EngineError(TypeName() + " '" + Name() + "': field 'levels': chapter " +
                                  std::to_string(index) + " does not exist (" +
                                  std::to_string(levels.size()) + " chapters)");
    return levels[static_cast<std::size_t>(index)];
}

// For chapters of 3, 4 and 2 levels, LevelsBefore(2) is 7 and LevelsBefore(3) is 9, the total. An
// index past the end stops at the last chapter, and a negative one gives 0.
int LevelSystem::LevelsBefore(int chapter) const {
    int sum = 0;
    for (int c = 0; c < chapter && c < static_cast<int>(levels.size()); ++c)
        sum += static_cast<int>(levels[static_cast<std::size_t>(c)].levels.size());
    return sum;
}

// Reads the position through the virtual accessors, so a derived class that overrides them also
// decides which level is returned.
LevelSystem::Level& LevelSystem::Current() const {
    const int chapter = CurrentChapterIndex();
    const int level = CurrentLevelIndexInChapter();
    const auto& list = Chapter(chapter).levels;
    // The field's name is made only for an error: the interface asks for the level every frame.
    const auto field = [&] { return "levels[" + std::to_string(chapter) + "].levels[" + std::to_string(level) + "]"; };
    if (level < 0 || level >= static_cast<int>(list.size()))
        throw Engine::EngineError(TypeName() + " '" + Name() + "': field '" + field() + "': level " +
                                  std::to_string(level) + " does not exist (" + std::to_string(list.size()) +
                                  " levels)");
    if (Level* found = list[static_cast<std::size_t>(level)].Get()) return *found;
    // Reached only for an unset entry; the null pointer is passed so that Require reports the
    // error with this asset and the entry's field name.
    return Engine::Require(static_cast<Level*>(nullptr), this, field());
}

int LevelSystem::LevelCountInChapter() const {
    return static_cast<int>(Chapter(currentChapterIndex).levels.size());
}

int LevelSystem::CurrentLevelIndex() const {
    return LevelsBefore(currentChapterIndex) + currentLevelIndexInChapter;
}

int LevelSystem::TotalLevelCount() const {
    return LevelsBefore(static_cast<int>(levels.size()));
}

// The position in use and the stored number can differ: 7 in a chapter of 5 levels plays index 4
// but stores 7. The stored value is clamped again at the next activation, against the chapter as
// it is then.
void LevelSystem::SetCurrentLevelIndexInChapter(std::int32_t value) {
    currentLevelIndexInChapter = Clamp(value, 0, LevelCountInChapter() - 1);
    Engine::Preferences::SetInt(levelKey, value);
}

// Leaves the level index alone, so it may lie outside the new chapter until the caller sets or
// clamps it too.
void LevelSystem::SetCurrentChapterIndex(std::int32_t value) {
    currentChapterIndex = Clamp(value, 0, static_cast<std::int32_t>(levels.size()) - 1);
    Engine::Preferences::SetInt(chapterKey, value);
}

void LevelSystem::SetVirtualLevelIndexForUI(std::int32_t value) {
    virtualLevelIndexForUI = value;
    Engine::Preferences::SetInt(virtualLevel, value);
}

void LevelSystem::SetVirtualLevel() {
    SetVirtualLevelIndexForUI(LevelsBefore(currentChapterIndex) + currentLevelIndexInChapter);
}

// With chapters of 3 and 4 levels, (0, 1) leads to (0, 2), (0, 2) leads to (1, 0) and (1, 3) leads
// to the restart point. The last two count as passing a chapter, so wrapping to the restart point
// also raises onChapterPassed.
LevelSystem::Position LevelSystem::NextPosition() const {
    const int level = CurrentLevelIndexInChapter();
    if (level != LevelCountInChapter() - 1) return {CurrentChapterIndex(), level + 1, false};
    if (CurrentChapterIndex() == static_cast<int>(levels.size()) - 1) return {restartChapterIndex, restartLevelIndex, true};
    return {CurrentChapterIndex() + 1, 0, true};
}

int LevelSystem::NextLevelIndex() const {
    const Position next = NextPosition();
    // Clamped as the setters clamp them.
    const std::int32_t chapter = Clamp(next.chapter, 0, static_cast<std::int32_t>(levels.size()) - 1);
    const auto count = static_cast<std::int32_t>(Chapter(chapter).levels.size());
    // With chapters of 3 and 4 levels, standing on the last level of chapter 0 gives 3 + 0 = 3,
    // the first level of chapter 1.
    return LevelsBefore(chapter) + Clamp(next.level, 0, count - 1);
}

void LevelSystem::ProceedToNextLevel() {
    const Position next = NextPosition();
    if (next.chapterPassed) SetCurrentChapterIndex(next.chapter);
    SetCurrentLevelIndexInChapter(next.level);
    // Raised after both indices have moved, so listeners that read the position get the new level.
    onLevelPassed->Raise(CurrentLevelIndexInChapter());
    if (next.chapterPassed) onChapterPassed->Raise(CurrentChapterIndex());
    // After the events: their listeners still see the old counter.
    SetVirtualLevelIndexForUI(Step(virtualLevelIndexForUI, 1));
    if (Engine::Preferences::HasKey(levelWonKey)) Engine::Preferences::DeleteKey(levelWonKey);
}

// Stores the counter instead of a plain flag, so activation can tell whether the win is still
// pending. A win at counter 12 stores 12; a restart with the counter still at 12 moves on, while a
// different counter only drops the marker.
void LevelSystem::StoreWin() { Engine::Preferences::SetInt(levelWonKey, virtualLevelIndexForUI); }

void LevelSystem::ProceedToPreviousLevel() {
    if (CurrentLevelIndexInChapter() != 0) {
        SetCurrentLevelIndexInChapter(CurrentLevelIndexInChapter() - 1);
    } else if (CurrentChapterIndex() != 0) {
        // The chapter goes first, because LevelCountInChapter on the next line must count the
        // chapter being entered. From (1, 0) with 3 levels in chapter 0, this arrives at (0, 2).
        SetCurrentChapterIndex(CurrentChapterIndex() - 1);
        SetCurrentLevelIndexInChapter(LevelCountInChapter() - 1);
    } else {
        SetCurrentChapterIndex(restartChapterIndex);
        SetCurrentLevelIndexInChapter(restartLevelIndex);
    }
    // Not bounded below: going back from the first level shows -1.
    SetVirtualLevelIndexForUI(Step(virtualLevelIndexForUI, -1));
}

// Returns to the first level of the current chapter, not of the whole game, although the counter
// starts again at 0.
void LevelSystem::ResetLevel() {
    SetCurrentLevelIndexInChapter(0);
    SetVirtualLevelIndexForUI(0);
    onLevelsReset->Raise();
}

// Unlike ResetLevel, this leaves the display counter unchanged.
void LevelSystem::ResetChapter() {
    SetCurrentChapterIndex(0);
    // The level index is kept, but held inside the new chapter so Current never reads past its end;
    // the stored "level" is left as it was.
    currentLevelIndexInChapter = Clamp(currentLevelIndexInChapter, 0, LevelCountInChapter() - 1);
    onChapterReset->Raise();
}

// Here the counter follows the clamped position: with chapters of 3 and 4 levels, SetLevel(1, 2)
// makes it 3 + 2 = 5.
void LevelSystem::SetLevel(int chapter, int level) {
    SetCurrentChapterIndex(chapter);
    SetCurrentLevelIndexInChapter(level);  // clamped against the chapter just set
    SetVirtualLevel();
}

// Missing keys read as 0. The setters write back the raw values just read, so restoring does not
// alter stored numbers that lie outside the current lists. The counter must be restored before the
// win marker is compared with it.
void LevelSystem::OnActivated() {
    SetCurrentChapterIndex(Engine::Preferences::GetInt(chapterKey, 0));
    SetCurrentLevelIndexInChapter(Engine::Preferences::GetInt(levelKey, 0));
    SetVirtualLevelIndexForUI(Engine::Preferences::GetInt(virtualLevel, 0));
    // The last run stopped between a win and its Next: the win's coins are stored, so move on now.
    if (Engine::Preferences::HasKey(levelWonKey)) {
        // This is a full advance: it raises the passed events during activation and deletes the
        // marker itself, so only the other branch has to delete it.
        if (Engine::Preferences::GetInt(levelWonKey) == virtualLevelIndexForUI) ProceedToNextLevel();
        else Engine::Preferences::DeleteKey(levelWonKey);
    }
}

}  // namespace TarnGame::LevelSystem

#include "engine/reflect/TypeRegistry.h"
#include "game/levels/Registration.h"

namespace GameAssets::Scripts::Level {

void RegisterLevelSystemTypes(Engine::TypeRegistry& r) {
    using TarnGame::LevelSystem::LevelSystem;
    r.Record<LevelSystem::SubLevel>("TarnGame.LevelSystem.LevelSystem.SubLevel")
        .Field("levels", &LevelSystem::SubLevel::levels);
    // The position and the counter are left out of the registered fields, since they live in the
    // preferences and not in the asset.
    r.Asset<LevelSystem>("TarnGame.LevelSystem.LevelSystem")
        .Base<Engine::DataAsset>()
        .Field("levels", &LevelSystem::levels)
        .Field("onLevelsReset", &LevelSystem::onLevelsReset)
        .Field("onChapterReset", &LevelSystem::onChapterReset)
        .Field("onLevelPassed", &LevelSystem::onLevelPassed)
        .Field("onChapterPassed", &LevelSystem::onChapterPassed)
        .Field("restartChapterIndex", &LevelSystem::restartChapterIndex)
        .Field("restartLevelIndex", &LevelSystem::restartLevelIndex)
        .Operation("ProceedToNextLevel", &LevelSystem::ProceedToNextLevel)
        .Operation("ProceedToPreviousLevel", &LevelSystem::ProceedToPreviousLevel)
        .Operation("StoreWin", &LevelSystem::StoreWin)
        .Operation("ResetLevel", &LevelSystem::ResetLevel)
        .Operation("ResetChapter", &LevelSystem::ResetChapter)
        .Operation("SetLevel", &LevelSystem::SetLevel);
    r.Asset<GameLevelSystem>("GameAssets.Scripts.Level.GameLevelSystem").Base<LevelSystem>();
}

}  // namespace GameAssets::Scripts::Level
