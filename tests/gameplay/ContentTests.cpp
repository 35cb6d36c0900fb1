// The gameplay and service types read from content files and wired the way scenes wire them.
#include <gtest/gtest.h>

#include "support/ContentDir.h"


#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "GameplayFixture.h"
#include "engine/content/ContentLoader.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/MeshTypes.h"
#include "engine/mesh/SliceableAsync.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderTypes.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"
#include "game/gameplay/Finish.h"
#include "game/gameplay/KnifeSliceableAsync.h"
#include "game/gameplay/MainMenuInput.h"
#include "game/gameplay/Registration.h"
#include "game/gameplay/Roll.h"
#include "game/levels/Registration.h"
#include "game/services/Registration.h"

namespace fs = std::filesystem;
using GameAssets::Scripts::GameConfigs;
using GameAssets::Scripts::HapticController;
using GameAssets::Scripts::PoolingSystem;

namespace {

using TestSupport::ContentDir;

// Writes a small but complete game to a temporary content directory: the build list, four events,
// the manager and config assets, an effect template and one scene. The scene refers to the assets
// by path without folder root or extension, so "events/GameWon" is the file
// assets/events/GameWon.json.
void WriteGame(ContentDir& dir) {
    dir.Write("build.json", R"({"scenes": ["Game"]})");
    for (const char* e : {"GameStarted", "GameWon", "GameLost", "GameEnded"})
        dir.Write(std::string("assets/events/") + e + ".json", R"({"type": "Relay.GameEvent"})");
    dir.Write("assets/game/GameManager.json", R"({"type": "GameManager",
        "onGameStarted": {"asset": "events/GameStarted"}, "onGameWon": {"asset": "events/GameWon"},
        "onGameLost": {"asset": "events/GameLost"}, "onGameEnded": {"asset": "events/GameEnded"}})");
    // Sets two values and leaves the rest out, so the test can tell values read from content from
    // those that keep their defaults.
    dir.Write("assets/game/GameConfigs.json", R"({"type": "GameConfigs", "maxVelocity": 12, "finishCylinderMoveSpeed": 2})");
    dir.Write("assets/fx/SliceFx.json", R"({"type": "EntityTemplate", "entity": {"name": "SliceFx"}})");
    // The pool entry asks for an amount of 0, which falls back to the default of 2. With expansion
    // off the pool stays at two copies, and the test counts on both.
    dir.Write("scenes/Game.json", R"({"entities": [
        {"name": "Services", "components": [
            {"type": "HapticController"},
            {"type": "PoolingSystem", "defaultPoolAmount": 2, "poolExpand": false,
             "poolingItems": [{"template": {"asset": "fx/SliceFx"}, "amount": 0}]},
            {"type": "VFXSpawner", "sliceFx": {"asset": "fx/SliceFx"}}]},
        {"name": "Menu", "components": [{"type": "MainMenuInput", "gameManager": {"asset": "game/GameManager"}}]},
        {"name": "Food", "components": [{"type": "KnifeSliceableAsync", "isFinish": true,
                                        "gameManager": {"asset": "game/GameManager"}, "nullParentAfterCut": false}]}]})");
}

struct ContentWorld {
    // The order matters: types are registered before any content is read, files are written before
    // the loader is asked for the build list, and input is installed before the test starts the
    // runtime.
    ContentWorld() {
        Relay::RegisterTypes(registry);
        GameAssets::Scripts::Level::RegisterTypes(registry);
        GameAssets::Scripts::Services::RegisterTypes(registry);
        GameAssets::Scripts::Gameplay::RegisterTypes(registry);
        WriteGame(dir);
        content = std::make_unique<Engine::ContentLoader>(registry, dir.Root());
        input = &Engine::Input::InputModule::Install(runtime);
        runtime.Scenes().SetBuildList(content->BuildList());
    }
    // The body of a destructor runs before any member is destroyed, so the scene's components go
    // while the loader and the registry still exist.
    ~ContentWorld() { runtime.Scenes().UnloadAll(); }

    // Declared first and therefore destroyed last, after the loader that reads from it.
    ContentDir dir;
    Engine::TypeRegistry registry;
    // Held by pointer because it can be constructed only after the constructor body has registered
    // the types and written the files.
    std::unique_ptr<Engine::ContentLoader> content;
    Engine::Runtime runtime;
    Engine::Input::InputModule* input = nullptr;
};

}  // namespace

// Goes through one session in the loaded scene. Its steps build on each other: the finger press
// starts the game, the pool is used, and the win comes last.
TEST(GameplayContent, SceneWiresTheMenuPoolSpawnerAndHaptics) {
    {
        ContentWorld w;
        w.runtime.Start();
        w.runtime.RunFrames(2, 0.02f);
        // Gives the same object the scene's menu refers to, which is why the finger press below
        // shows up in this manager.
        auto& manager = w.content->Assets().Load<TarnGame::GameManager>("game/GameManager");
        auto& configs = w.content->Assets().Load<GameConfigs>("game/GameConfigs");
        EXPECT_EQ(configs.MAXVelocity(), 12);
        EXPECT_EQ(configs.FinishCylinderMoveSpeed(), 2);
        // This value is absent from the JSON, so it shows what an asset holds when content leaves
        // a field out.
        EXPECT_EQ(configs.SliceForce(), 200) << "unset values keep the new-asset defaults";

        // The press reaches the menu component during the next frame, and the menu starts the game
        // through its manager.
        w.input->PushFingerDown(1, 10, 10);
        w.runtime.RunFrames(1, 0.02f);
        EXPECT_TRUE(manager.IsGameStarted());

        // The singleton comes from the Services entity of the scene, so the scene must already
        // have been loaded.
        PoolingSystem& pool = *PoolingSystem::Instance();
        EXPECT_EQ(pool.PooledItems(0).size(), 2u);
        VFXSpawner::Instance()->SpawnSliceFX({1, 2, 3});
        VFXSpawner::Instance()->SpawnSliceFX({1, 2, 3});
        VFXSpawner::Instance()->SpawnSliceFX({1, 2, 3});  // no third copy: the pool may not grow
        int shown = 0;
        // Counts active copies, since a pooled object that is not in use stays in the list but is
        // inactive. Three spawns on two copies leave two shown.
        for (Engine::Entity* e : pool.PooledItems(0)) shown += e->ActiveSelf() ? 1 : 0;
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(pool.PooledItems(0).size(), 2u);

        // Called by name with a null argument list, the way a content callback without arguments
        // would do it.
        w.registry.Call(*HapticController::Instance(), "DisableHaptic", nlohmann::json());
        // The stored number is 1 after disabling, so code reading this key must not take 1 to mean
        // that vibration is on.
        EXPECT_EQ(Engine::Preferences::GetInt("vibrate-enabled"), 1);
        w.registry.Call(manager, "WinGame", nlohmann::json());
        // Winning also ends the game, with no separate call.
        EXPECT_TRUE(manager.IsGameEnded());

        auto* food = w.runtime.Scenes().FindEntity("Food")->GetComponent<KnifeSliceableAsync>();
        ASSERT_NE(food, nullptr);
        EXPECT_TRUE(food->isFinish);
        EXPECT_FALSE(food->nullParentAfterCut);
    }
}

// Looks up one field per type as a sample, so a type that is registered without its fields is
// noticed too. Several names are qualified and others are short; Find has to accept both.
TEST(GameplayContent, EveryBehaviourAndAssetIsRegistered) {
    Engine::TypeRegistry registry;
    Relay::RegisterTypes(registry);
    GameAssets::Scripts::Level::RegisterTypes(registry);
    GameAssets::Scripts::Services::RegisterTypes(registry);
    GameAssets::Scripts::Gameplay::RegisterTypes(registry);
    struct Case {
        const char* name;
        const char* field;
    };
    // Each row pairs a type with a field content uses; add a row for each new behaviour or asset.
    for (const Case& c : {Case{"TarnGame.GameManager", "onGameEnded"}, Case{"GameAssets.Scripts.GameConfigs", "relativeTorque"},
                          Case{"MainMenuInput", "gameManager"}, Case{"PlayerMovement", "knifeModel"},
                          Case{"Player", "knifeRigidbody"}, Case{"VFXSpawner", "sliceFx"},
                          Case{"Roll", "bendRightRigidbody"}, Case{"Finish", "holdTutorial"},
                          Case{"FinishCut", "knifeRoot"}, Case{"KnifeSliceableAsync", "isFinish"},
                          Case{"SliceKnife", "_origin"}, Case{"GameAssets.Scripts.PoolingSystem", "poolExpand"},
                          Case{"TarnFramework.Game.Sound.PlaySound", "source"}}) {
        SCOPED_TRACE(c.name);
        const Engine::TypeInfo* info = registry.Find(c.name);
        // Ends the test on a missing type, as the lines below dereference the result.
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->CanCreate());
        EXPECT_NE(info->FindField(c.field), nullptr);
    }
    // Checked apart from the table, which needs a field name for every row.
    EXPECT_NE(registry.Find("DestroyEverything"), nullptr);
    // Operations are what response lists in content call by name, so they must be registered as
    // well as the type.
    EXPECT_NE(registry.Find("HapticController")->FindOperation("EnableHaptic"), nullptr);
    EXPECT_NE(registry.Find("Finish")->FindOperation("StopCylinder"), nullptr);
    // Found by its short name here and by its qualified name in the table above.
    EXPECT_NE(registry.Find("PlaySound")->FindOperation("PlaySoundAtIndex"), nullptr);
}

// Cut faces take a random material of the sliceable's own GameConfigs when its random-colour switch is
// on, and its default cut material when it is off; both come from content.
TEST(GameplayContent, CutFacesFollowTheCutMaterialRule) {
    ContentDir dir;
    dir.Write("build.json", R"({"scenes": ["Food"]})");
    // Plain materials with nothing set: the test compares which asset was used, not how it looks.
    for (const char* m : {"Skin", "Red", "Blue", "Inside"})
        dir.Write(std::string("assets/materials/") + m + ".json", R"({"type": "Engine.MaterialAsset"})");
    dir.Write("assets/game/GameConfigs.json", R"({"type": "GameConfigs",
        "colorMaterials": [{"asset": "materials/Red"}, {"asset": "materials/Blue"}]})");
    // The components both boxes share, written without the enclosing brackets so that the text can
    // be spliced into the middle of each component array.
    const std::string food = R"({"type": "Engine.PrimitiveMesh", "kind": "Box"},
        {"type": "Engine.MeshMaterials", "materials": [{"asset": "materials/Skin"}]},
        {"type": "Engine.Rigidbody", "settings": {"isKinematic": true}})";
    // The two entities differ in the switch and in the default cut material. They stand 5 units
    // apart so that each can be cut by a plane of its own.
    dir.Write("scenes/Food.json", R"({"entities": [
        {"name": "Random", "components": [)" + food + R"(, {"type": "Engine.SliceableAsync", "settings": {
            "randomColor": true, "gameConfigs": {"asset": "game/GameConfigs"}}}]},
        {"name": "Plain", "transform": {"position": [5, 0, 0]}, "components": [)" + food + R"(,
            {"type": "Engine.SliceableAsync", "settings": {
                "randomColor": false, "gameConfigs": {"asset": "game/GameConfigs"},
                "defaultCapMaterial": {"asset": "materials/Inside"}}}]}]})");
    Engine::TypeRegistry registry;
    // The scene names engine types for bodies, meshes and materials, so these sets are needed
    // besides the game's own.
    Engine::RegisterPhysicsTypes(registry);
    Engine::RegisterMeshTypes(registry);
    Engine::RegisterRenderTypes(registry);
    Relay::RegisterTypes(registry);
    GameAssets::Scripts::Level::RegisterTypes(registry);
    GameAssets::Scripts::Services::RegisterTypes(registry);
    GameAssets::Scripts::Gameplay::RegisterTypes(registry);
    Engine::ContentLoader content(registry, dir.Root());
    Engine::Runtime runtime;
    runtime.Scenes().SetBuildList(content.BuildList());
    runtime.Start();
    // Gives the scene a frame to load and its components a chance to start before anything is cut.
    runtime.RunFrames(1, 0.02f);
    auto& configs = content.Assets().Load<GameConfigs>("game/GameConfigs");
    // Both entries are read by index below, so a shorter list must end the test here.
    ASSERT_EQ(configs.colorMaterials.size(), 2u);
    const auto inside = content.Assets().Load<Engine::MaterialAsset>("materials/Inside").Get();

    struct Case {
        const char* food;
        // The x position of the box, used as the plane's distance along the x axis so that the cut
        // passes through the middle.
        float x;
    };
    for (const Case& c : {Case{"Random", 0}, Case{"Plain", 5}}) {
        SCOPED_TRACE(c.food);
        auto* slicer = runtime.Scenes().FindEntity(c.food)->GetComponent<Engine::SliceableAsync>();
        std::vector<Engine::Handle<Engine::Entity>> parts;
        // The cut reports its outcome through the callback in a later frame. The callback writes
        // to a local of this loop pass, so the frame that delivers it has to run before the pass
        // ends.
        ASSERT_TRUE(slicer->Cut({Engine::Plane{{1, 0, 0}, c.x}, 1, [&](const Engine::CutOutcome& o) { parts = o.parts; }}));
        runtime.RunFrames(1, 0.02f);
        ASSERT_EQ(parts.size(), 2u);
        // The material of the cut face is added after those of the skin, so it is the last one.
        const auto& cap = parts[0].Get()->GetComponent<Engine::MeshRenderer>()->materials.back();
        // The choice is random, so either listed material is right; a fixed expectation would fail
        // now and then.
        if (std::string(c.food) == "Random")
            EXPECT_TRUE(cap == configs.colorMaterials[0] || cap == configs.colorMaterials[1]);
        else
            EXPECT_EQ(cap, inside);
    }
    // Takes the scene down while the loader and the registry are still alive.
    runtime.Scenes().UnloadAll();
}
