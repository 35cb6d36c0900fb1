/*
 * Announces the tutorials that belong to the current level and remembers each one in the
 * preferences. TutorialManager picks tutorials by level index, and TutorialData decides from its
 * own key whether to run its callbacks. ReadValue fills a tutorial from JSON, creating the
 * callback list only when the content supplies one.
 */
#include "game/levels/TutorialManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Preferences.h"
#include "engine/reflect/Values.h"

namespace TarnFramework::Game::Level {

TutorialData::TutorialData(std::int32_t level_, std::string tutorialName_)
    : level(level_), tutorialName(std::move(tutorialName_)) {}

// Creates the list on first use and returns the same one afterwards, so repeated calls do not lose
// callbacks already added.
Engine::CallbackList<>& TutorialData::EnsureOnTutorialShowed() {
    if (!onTutorialShowed) onTutorialShowed = std::make_unique<Engine::CallbackList<>>();
    return *onTutorialShowed;
}

void TutorialData::Show() const {
    const std::string key = TutorialName();
    // Only the value 1 counts as shown; a missing key reads as 0.
    if (Engine::Preferences::GetInt(key, 0) == 1) return;
    // A tutorial without a list is still marked as shown below, so callbacks added later do not
    // run until its key is reset.
    if (onTutorialShowed) onTutorialShowed->Invoke();
    // Marked when announced, not when seen: a tutorial abandoned before play is not shown again.
    Engine::Preferences::SetInt(key, 1);
}

void TutorialManager::Show() {
    const int current = levelSystem->CurrentLevelIndex();
    for (const auto& tutorial : tutorialData)
        if (tutorial.Level() == current) tutorial.Show();
}

// The keys are built from the names now in the list, so the flag of a renamed or removed tutorial
// stays in the preferences.
void TutorialManager::ResetTutorials() {
    for (const auto& tutorial : tutorialData) Engine::Preferences::DeleteKey(tutorial.TutorialName());
}

// Fields missing from the JSON keep the value `out` already has, and an unknown name is reported
// so that a misspelt field does not go unnoticed.
void ReadValue(const nlohmann::json& value, TutorialData& out, Engine::ReadContext& context) {
    if (!value.is_object())
        context.Fail("a tutorial is an object with level, tutorialName and onTutorialShowed");
    for (const auto& [key, item] : value.items()) {
        Engine::ReadContext::Scope scope(context, key);
        if (key == "level")
            Engine::ReadInto(item, out.level, context);
        else if (key == "tutorialName")
            Engine::ReadInto(item, out.tutorialName, context);
        else if (key == "onTutorialShowed") {
            // An explicit null removes a list that `out` already had, whereas leaving the field
            // out keeps it.
            if (item.is_null())
                out.onTutorialShowed.reset();
            else
                out.EnsureOnTutorialShowed().Read(item, context);
        } else
            context.Fail("unknown field; a tutorial has level, tutorialName and onTutorialShowed");
    }
}

}  // namespace TarnFramework::Game::Level

#include "engine/reflect/TypeRegistry.h"
#include "game/levels/Registration.h"

namespace GameAssets::Scripts::Level {

void RegisterTutorialTypes(Engine::TypeRegistry& r) {
    using namespace TarnFramework::Game::Level;
    // Tutorials are read by their own ReadValue (their callback list is held by pointer).
    r.Asset<TutorialManager>("TarnFramework.Game.Level.TutorialManager")
        .Base<Engine::DataAsset>()
        .Field("levelSystem", &TutorialManager::levelSystem)
        .Field("tutorialData", &TutorialManager::tutorialData)
        .Operation("Show", &TutorialManager::Show)
        .Operation("ResetTutorials", &TutorialManager::ResetTutorials);
}

}  // namespace GameAssets::Scripts::Level
