#pragma once
// Tutorials: each belongs to one level (by global level index) and is shown at most once per
// installation; a preferences flag under "tutorial_" + name remembers that it was shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "engine/reflect/CallbackList.h"
#include "engine/reflect/ReadContext.h"
#include "game/levels/LevelSystem.h"

namespace TarnFramework::Game::Level {

/// One tutorial.
class TutorialData {
public:
    /// Prefix of every tutorial's preferences key.
    static constexpr const char* kKeyPrefix = "tutorial_";

    TutorialData() = default;
    /// A tutorial without callbacks (code and tests add them with EnsureOnTutorialShowed).
    TutorialData(std::int32_t level, std::string tutorialName);

    /// Global zero-based level index at which the tutorial is shown.
    std::int32_t Level() const { return level; }
    /// The preferences key: "tutorial_" followed by the name.
    std::string TutorialName() const { return kKeyPrefix + tutorialName; }
    /// The callbacks run when the tutorial is shown; null when the list is absent.
    Engine::CallbackList<>* OnTutorialShowed() const { return onTutorialShowed.get(); }
    /// Gives the tutorial a callback list (content does this when the list is present).
    Engine::CallbackList<>& EnsureOnTutorialShowed();

    /// Runs the callbacks and marks the tutorial shown, unless its key already holds 1.
    void Show() const;

    /// Editor-set global level index.
    std::int32_t level = 0;
    /// Editor-set name; the key adds the prefix.
    std::string tutorialName;
    // Held by pointer so tutorials can live in a resizable list; an absent list is skipped.
    std::unique_ptr<Engine::CallbackList<>> onTutorialShowed;
};

/// Reads {"level": n, "tutorialName": "...", "onTutorialShowed": [calls]}; the list may be left out.
void ReadValue(const nlohmann::json& value, TutorialData& out, Engine::ReadContext& context);

class TutorialManager : public Engine::DataAsset {
public:
    /// Editor-set: gives the current global level index.
    Engine::Ref<TarnGame::LevelSystem::LevelSystem> levelSystem{this, "levelSystem"};
    /// Editor-set: the tutorials, in the order they are examined.
    std::vector<TutorialData> tutorialData;

    /// Shows every tutorial of the current level that has not been shown before.
    void Show();
    /// Forgets, for every listed tutorial, that it was shown.
    void ResetTutorials();
};

}  // namespace TarnFramework::Game::Level
