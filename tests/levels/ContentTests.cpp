// The level types read from content files and wired the way the shipped scenes wire them.
#include <gtest/gtest.h>

#include "support/ContentDir.h"


#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "LevelsFixture.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/Texture.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/MaterialAsset.h"
#include "game/events/Registration.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/Registration.h"
#include "game/levels/TutorialManager.h"
#include "game/levels/Zoning.h"
#include "game/ui/TutorialPanel.h"

namespace fs = std::filesystem;
using namespace GameAssets::Scripts::Level;

namespace {

/// Stands in for the start-up raiser of the "Game" scene: invokes its list when activated.
class Starter : public Engine::Behaviour {
public:
    // The Start entity's list names the loader asset and LoadFirstLevel, so activating that entity
    // is what begins the first level load.
    Engine::CallbackList<> onStart;
    void OnActivated() override { onStart.Invoke(); }
};

using TestSupport::ContentDir;

// Writes a small but complete game: a start scene, two level scenes, the event assets and the
// level assets that refer to each other by path. The names have to agree across files, since a
// reference such as "levels/Level2" is found under assets with .json added.
void WriteGame(ContentDir& dir) {
    dir.Write("build.json", R"({"scenes": ["Game", "Level1", "Level2"]})");
    // The panel finds its content through the id given to its child entity. The duration of 0.5
    // matters to the tutorial test, which runs for longer than that and expects the content to be
    // hidden again.
    dir.Write("scenes/Game.json", R"({"entities": [
        {"name": "Ui", "children": [{"name": "TutorialContent", "id": "content"}],
         "components": [{"type": "TutorialPanel", "skipTutorialDuration": 0.5, "content": {"ref": "content"},
                         "onGameStart": {"asset": "events/GameStarted"},
                         "onFirstTutorialShowed": {"asset": "events/FirstTutorialShowed"}}]},
        {"name": "Start", "components": [{"type": "LevelsTest.Starter",
            "onStart": [{"target": {"asset": "levels/Loader"}, "operation": "LoadFirstLevel"}]}]}]})");
    // Both level scenes carry an EnvironmentRoot on a root entity, because the search for it does
    // not look at children.
    for (const char* level : {"Level1", "Level2"})
        dir.Write(std::string("scenes/") + level + ".json", R"({"entities": [
            {"name": "Board"},
            {"name": "Environment", "components": [{"type": "EnvironmentRoot"}]}]})");
    for (const char* e :
         {"GameStarted", "FirstTutorialShowed", "NextLevelLoaded", "LevelsReset", "ChapterReset"})
        dir.Write(std::string("assets/events/") + e + ".json", R"({"type": "Relay.GameEvent"})");
    for (const char* e : {"LevelPassed", "ChapterPassed"})
        dir.Write(std::string("assets/events/") + e + ".json", R"({"type": "Relay.IntGameEvent"})");
    // Level1 sets its own height and Level2 leaves it out, so one test can tell a value read from
    // the file from the default of 14.
    dir.Write("assets/levels/Level1.json", R"({"type": "GameLevel", "knifeYValue": 12.5})");
    dir.Write("assets/levels/Level2.json", R"({"type": "GameLevel"})");
    // One chapter holds two levels, and the restart point is the second of them (index 1). Passing
    // the last level therefore leads back to that same level.
    dir.Write("assets/levels/Levels.json", R"({"type": "GameLevelSystem",
        "levels": [{"levels": [{"asset": "levels/Level1"}, {"asset": "levels/Level2"}]}],
        "onLevelsReset": {"asset": "events/LevelsReset"}, "onChapterReset": {"asset": "events/ChapterReset"},
        "onLevelPassed": {"asset": "events/LevelPassed"}, "onChapterPassed": {"asset": "events/ChapterPassed"},
        "restartChapterIndex": 0, "restartLevelIndex": 1})");
    // The selected index 1 picks the second colour, green. The texture id and the texture switch
    // are left out, so that the zoning test sees their defaults.
    dir.Write("assets/levels/Zoning.json", R"({"type": "Zoning", "selectedZoningIndex": 1,
        "elements": [{"colorId": "_Color", "materialProps": {"colorChangeIsActive": true,
                                                            "colors": [[1, 0, 0], [0, 1, 0]]}}]})");
    dir.Write("assets/levels/Loader.json",
              R"({"type": "LevelLoader", "levelSystem": {"asset": "levels/Levels"},
        "onNextLevelLoaded": {"asset": "events/NextLevelLoaded"}, "zoning": {"asset": "levels/Zoning"}})");
    // Only the entry for level 0 has a callback list. It raises the event that the panel in the
    // "Game" scene refers to, which links the tutorial asset to the panel without either naming
    // the other.
    dir.Write("assets/levels/Tutorials.json",
              R"({"type": "TutorialManager", "levelSystem": {"asset": "levels/Levels"},
        "tutorialData": [
            {"level": 0, "tutorialName": "hold",
             "onTutorialShowed": [{"target": {"asset": "events/FirstTutorialShowed"}, "operation": "Raise"}]},
            {"level": 1, "tutorialName": "second"}]})");
}

// Ties the written files, the type registry, the loader and the runtime together for one test.
// Types are registered before the loader is built, as the files name them by their registered
// names.
struct ContentWorld {
    ContentWorld() {
        Relay::RegisterTypes(registry);
        RegisterTypes(registry);
        GameAssets::Scripts::UI::TutorialPanel::Register(registry);
        // The registered name and the field name have to match the "type" and "onStart" written in
        // Game.json.
        registry.Component<Starter>("LevelsTest.Starter")
            .Base<Engine::Behaviour>()
            .Field("onStart", &Starter::onStart);
        WriteGame(dir);
        content = std::make_unique<Engine::ContentLoader>(registry, dir.Root());
        runtime.Scenes().SetBuildList(content->BuildList());
    }
    // The body of a destructor runs before members are destroyed, so the scenes unload while the
    // store, the runtime and the loaded assets still exist.
    ~ContentWorld() { runtime.Scenes().UnloadAll(); }

    ContentDir dir;
    Engine::TypeRegistry registry;
    std::unique_ptr<Engine::ContentLoader> content;
    // Declared after the content loader and so destroyed before it: scene objects that refer to
    // assets go first.
    Engine::Runtime runtime;
    LevelsTest::ScopedStore store;
};

}  // namespace

TEST(LevelContent, TheGameSceneStartsTheStoredLevelBesideIt) {
    ContentWorld w;
    // Indices count from zero, so 1 means the second level, whose scene is "Level2". It has to be
    // stored before Start, because the level system takes its position from preferences when it
    // activates.
    Engine::Preferences::SetInt("level", 1);
    w.runtime.Start();
    // A few frames let the level load requested during the start finish.
    w.runtime.RunFrames(3, 0.02f);

    auto& loader = w.content->Assets().Load<LevelLoader>("levels/Loader");
    auto& levels = w.content->Assets().Load<GameLevelSystem>("levels/Levels");
    EXPECT_EQ(levels.CurrentLevelIndex(), 1);
    ASSERT_NE(w.runtime.Scenes().GetSceneByName("Level2"), nullptr);
    EXPECT_EQ(w.runtime.Scenes().GetSceneByName("Level1"), nullptr);
    ASSERT_NE(loader.CurrentLevel(), nullptr);
    EXPECT_EQ(loader.CurrentLevel()->AssetPath(), "levels/Level2");
    EXPECT_FLOAT_EQ(loader.CurrentLevel()->KnifeYValue(), 14)
        << "a level without its own height keeps the default";
    EXPECT_FLOAT_EQ(w.content->Assets().Load<GameLevel>("levels/Level1").KnifeYValue(), 12.5f);
    ASSERT_TRUE(loader.CurrentLevelElements().has_value());
    EXPECT_TRUE(loader.CurrentLevelElements()->EnvironmentRoot().Alive());

    // The loader's operations are reachable by name, as callback lists reach them.
    w.registry.Call(loader, "LoadNextLevel", nlohmann::json());
    w.runtime.RunFrames(3, 0.02f);
    // Index 1 is the last level of the only chapter, so the move goes to the restart point, again
    // index 1. The counter rises from 0 to 1 all the same, which is how a repeated level still
    // counts as progress.
    EXPECT_EQ(levels.CurrentLevelIndex(), 1) << "the restart point is the second level";
    EXPECT_EQ(levels.VirtualLevelIndexForUI(), 1);
    EXPECT_EQ(Engine::Preferences::GetInt("virtualLevel"), 1);
    EXPECT_NE(w.runtime.Scenes().GetSceneByName("Level2"), nullptr);
}

TEST(LevelContent, TutorialsAnnouncedOnTheFirstLevelShowThePanelAfterTheStart) {
    ContentWorld w;
    // Nothing is stored, so play begins at index 0, the level that the "hold" entry belongs to.
    w.runtime.Start();
    w.runtime.RunFrames(3, 0.02f);
    auto& tutorials =
        w.content->Assets().Load<TarnFramework::Game::Level::TutorialManager>("levels/Tutorials");
    ASSERT_EQ(tutorials.tutorialData.size(), 2u);
    // An entry without a list gives null, so callers have to check before they invoke it.
    EXPECT_EQ(tutorials.tutorialData[1].OnTutorialShowed(), nullptr);

    Engine::Entity* content = w.runtime.Scenes().FindEntity("TutorialContent");
    ASSERT_NE(content, nullptr);
    // The content has to start hidden, or the later check that GameStarted shows it would prove
    // nothing.
    EXPECT_FALSE(content->ActiveSelf());

    tutorials.Show();  // wired to the level-loaded event in the shipped scenes
    // Showing a tutorial records it under "tutorial_" plus its name. The entry for level 1 is not
    // due on level 0, so it leaves no key.
    EXPECT_EQ(Engine::Preferences::GetInt("tutorial_hold"), 1);
    EXPECT_FALSE(Engine::Preferences::HasKey("tutorial_second"));
    // The content appears within the Raise call, with no frame in between.
    w.content->Assets().Load<Relay::GameEvent>("events/GameStarted").Raise();
    EXPECT_TRUE(content->ActiveSelf());
    // Running 0.7 seconds in steps of 0.02 passes the panel's 0.5 seconds with some margin.
    w.runtime.RunFor(0.7, 0.02f);
    EXPECT_FALSE(content->ActiveSelf());
}

TEST(LevelContent, ZoningReadsItsElementsAndAppliesTheSelectedZone) {
    ContentWorld w;
    auto& zoning = w.content->Assets().Load<TarnFramework::Game::Level::Zoning>("levels/Zoning");
    ASSERT_EQ(zoning.elements.size(), 1u);
    auto& element = zoning.elements[0];
    // The file gives neither this id nor the texture switch, so both checks read defaults.
    EXPECT_EQ(element.textureId, "Texture2D_7500B967");
    EXPECT_TRUE(element.materialProps.textureChangeIsActive);
    // The element names no material in the file, so the test hands it one whose colour can be
    // watched.
    element.material = std::make_shared<Engine::Material>("Board");
    w.registry.Call(zoning, "Select", nlohmann::json());
    // Index 1 selects [0, 1, 0]; a colour written with three numbers gets an alpha of 1.
    EXPECT_EQ(element.material->MainColor(), (Engine::Color{0, 1, 0, 1}));
    // An index below the range is held at 0, so -5 gives the first colour, red.
    w.registry.Call(zoning, "SetZoningByIndex", nlohmann::json::array({-5}));
    EXPECT_EQ(element.material->MainColor(), (Engine::Color{1, 0, 0, 1}));
}

TEST(LevelContent, ABadTutorialEntryNamesTheFileAndField) {
    ContentWorld w;
    // The misspelt key is deliberate: it has to be refused rather than skipped, or the tutorial
    // would silently lose its name.
    w.dir.Write("assets/levels/BadTutorials.json",
                R"({"type": "TutorialManager", "tutorialData": [{"level": 0, "tutorialNmae": "x"}]})");
    try {
        w.content->Assets().Load("levels/BadTutorials");
        // FAIL returns from the test and is reached only when Load does not throw.
        FAIL() << "an unknown tutorial field must be refused";
    } catch (const Engine::ContentError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("BadTutorials.json"), std::string::npos) << what;
        // The path carries the array index, which points to the faulty entry in a longer list.
        EXPECT_NE(what.find("tutorialData[0].tutorialNmae"), std::string::npos) << what;
    }
}

// Zone elements name material assets: a zone change recolours and retextures the very material every
// renderer given that asset draws with.
TEST(LevelContent, ZoneElementsChangeTheMaterialsOfTheirMaterialAssets) {
    ContentDir dir;
    dir.Write("build.json", R"({"scenes": []})");
    dir.Write("assets/materials/Board.json", R"({"type": "Engine.MaterialAsset", "color": [1, 1, 1]})");
    // The type is given by its full name here and as plain "Zoning" in WriteGame; both are
    // accepted. The widths 8 and 16 differ so that the width alone tells which texture is applied.
    dir.Write("assets/levels/Zoning.json", R"({"type": "TarnFramework.Game.Level.Zoning", "elements": [
        {"material": {"asset": "materials/Board"}, "materialProps": {
            "textureChangeIsActive": true, "colorChangeIsActive": true,
            "colors": [[1, 0, 0], [0, 1, 0]],
            "textures": [{"kind": "Checker", "width": 8, "height": 8},
                         {"kind": "WoodGrain", "width": 16, "height": 4}]}}]})");
    Engine::Runtime runtime;
    Engine::TypeRegistry registry;
    Relay::RegisterTypes(registry);
    Engine::MaterialAsset::Register(registry);
    RegisterTypes(registry);
    Engine::ContentLoader content(registry, dir.Root());

    auto& zoning = content.Assets().Load<TarnFramework::Game::Level::Zoning>("levels/Zoning");
    // This refers to the pointer held by the material asset. Since the zone element uses the same
    // material, later changes show up here without loading again.
    const std::shared_ptr<Engine::Material>& board = content.Assets().Load<Engine::MaterialAsset>("materials/Board").Get();
    // Max is the last valid index, so two zones give 1.
    EXPECT_EQ(zoning.Max(), 1);
    zoning.SetZoningByIndex(1);
    EXPECT_EQ(board->GetColor("Color_1419722C"), (Engine::Color{0, 1, 0, 1}));
    ASSERT_NE(board->GetTexture("Texture2D_7500B967"), nullptr);
    EXPECT_EQ(board->GetTexture("Texture2D_7500B967")->Width(), 16);
    // Going back proves that a change replaces colour and texture in both directions, not just the
    // first time.
    zoning.SetZoningByIndex(0);
    EXPECT_EQ(board->GetColor("Color_1419722C"), (Engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(board->GetTexture("Texture2D_7500B967")->Width(), 8);
}
