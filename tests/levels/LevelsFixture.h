#pragma once
// Shared pieces of the level tests: a preferences store that journals every write, an event probe,
// and a level system built from chapter sizes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "game/events/GameEvents.h"
#include "game/levels/LevelSystem.h"

namespace LevelsTest {

using Journal = std::vector<std::string>;

/// An in-memory store that also writes "key=value" (or "delete key") into a journal.
class JournalingStore final : public Engine::PreferencesStore {
public:
    explicit JournalingStore(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    std::optional<std::int32_t> Find(std::string_view key) override { return memory_.Find(key); }
    void Set(std::string_view key, std::int32_t value) override {
        journal_->push_back(std::string(key) + "=" + std::to_string(value));
        memory_.Set(key, value);
    }
    void Delete(std::string_view key) override {
        journal_->push_back("delete " + std::string(key));
        memory_.Delete(key);
    }
    void DeleteAll() override { memory_.DeleteAll(); }

private:
    std::shared_ptr<Journal> journal_;
    Engine::MemoryPreferencesStore memory_;
};

/// A journaling store for the life of a test: it goes into the current runtime, or into a runtime of
/// its own when none exists, and ends with that runtime.
class ScopedStore {
public:
    ScopedStore() {
        if (!Engine::Runtime::HasCurrent()) own_.emplace();
        Engine::Preferences::UseStore(std::make_shared<JournalingStore>(journal_));
    }
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;

private:
    // Shared with the store, which may outlive this object inside a longer-lived runtime.
    std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
    std::optional<Engine::Runtime> own_;

public:
    Journal& writes = *journal_;
};

/// Journals every raise of the events it is bound to as "name(value)" or "name".
class EventProbe : public Engine::Object {
public:
    explicit EventProbe(Journal& journal) : journal_(journal) {}

    void Listen(Relay::IntGameEvent& event, std::string label) {
        labels_.push_back(std::move(label));
        const std::size_t slot = labels_.size() - 1;
        // One receiver per event keeps the callbacks distinct.
        receivers_.push_back(std::make_unique<Receiver>(*this, slot));
        event.AddListener(Relay::TypedAction<std::int32_t>::Bind<&Receiver::Typed>(*receivers_.back()));
    }
    void Listen(Relay::GameEventBase& event, std::string label) {
        labels_.push_back(std::move(label));
        receivers_.push_back(std::make_unique<Receiver>(*this, labels_.size() - 1));
        event.AddListener(Relay::Action::Bind<&Receiver::Plain>(*receivers_.back()));
    }

private:
    struct Receiver : Engine::Object {
        Receiver(EventProbe& p, std::size_t s) : probe(p), slot(s) {}
        void Typed(std::int32_t v) {
            probe.journal_.push_back(probe.labels_[slot] + "(" + std::to_string(v) + ")");
        }
        void Plain() { probe.journal_.push_back(probe.labels_[slot]); }
        EventProbe& probe;
        std::size_t slot;
    };

    Journal& journal_;
    std::vector<std::string> labels_;
    std::vector<std::unique_ptr<Receiver>> receivers_;
};

/// A level system with its four events and GameLevels named "L<chapter>.<level>", not yet activated.
struct LevelSet {
    explicit LevelSet(const std::vector<int>& chapterSizes, int restartChapter = 0, int restartLevel = 0) {
        system.SetName("Levels");
        for (std::size_t c = 0; c < chapterSizes.size(); ++c) {
            TarnGame::LevelSystem::LevelSystem::SubLevel chapter;
            for (int l = 0; l < chapterSizes[c]; ++l) {
                auto level = std::make_unique<GameAssets::Scripts::Level::GameLevel>();
                level->SetName("L" + std::to_string(c) + "." + std::to_string(l));
                chapter.levels.emplace_back(level.get());
                assets.push_back(std::move(level));
            }
            system.levels.push_back(std::move(chapter));
        }
        system.onLevelsReset = &levelsReset;
        system.onChapterReset = &chapterReset;
        system.onLevelPassed = &levelPassed;
        system.onChapterPassed = &chapterPassed;
        system.restartChapterIndex = restartChapter;
        system.restartLevelIndex = restartLevel;
        probe.Listen(levelsReset, "onLevelsReset");
        probe.Listen(chapterReset, "onChapterReset");
        probe.Listen(levelPassed, "onLevelPassed");
        probe.Listen(chapterPassed, "onChapterPassed");
    }

    /// The level asset of a chapter and level.
    GameAssets::Scripts::Level::GameLevel& At(int chapter, int level) {
        return static_cast<GameAssets::Scripts::Level::GameLevel&>(
            *system.levels[static_cast<std::size_t>(chapter)].levels[static_cast<std::size_t>(level)].Get());
    }

    Journal events;
    Relay::GameEvent levelsReset, chapterReset;
    Relay::IntGameEvent levelPassed, chapterPassed;
    EventProbe probe{events};
    std::vector<std::unique_ptr<TarnFramework::Game::LevelSystem::Level>> assets;
    GameAssets::Scripts::Level::GameLevelSystem system;
};

}  // namespace LevelsTest
