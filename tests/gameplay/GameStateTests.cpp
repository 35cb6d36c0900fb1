/*
 * Checks the game manager's flags and events, the tuning defaults with the random material choice,
 * and the menu that turns presses into game starts. Events are compared as journal text: the
 * label, then S if the game counted as started and E if it counted as ended at the moment of the
 * raise. That makes both the order of events and the flags behind them visible in one comparison.
 */
#include <gtest/gtest.h>

#include <set>

#include "GameplayFixture.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "game/gameplay/MainMenuInput.h"

using GameplayTest::GameState;
using GameplayTest::Journal;

TEST(GameManagerTest, StartsIdle) {
    GameState g;
    EXPECT_FALSE(g.manager.IsGameStarted());
    EXPECT_FALSE(g.manager.IsGameEnded());
}

TEST(GameManagerTest, FlagsChangeBeforeEveryRaiseAndEndedFollowsTheOutcome) {
    GameState g;
    g.manager.StartGame();
    g.manager.WinGame();
    g.manager.StartGame();
    g.manager.LoseGame();
    // "won E" without an S shows that the started flag was already cleared when the event was
    // raised.
    EXPECT_EQ(g.raised, (Journal{"started S", "won E", "ended E", "started S", "lost E", "ended E"}));
}

TEST(GameManagerTest, OperationsIgnoreTheCurrentState) {
    GameState g;
    g.manager.LoseGame();
    g.manager.LoseGame();
    g.manager.WinGame();
    g.manager.StartGame();
    g.manager.StartGame();
    // Repeated or out-of-order calls are not filtered: each outcome raises its pair again, and a
    // start after an end clears the ended flag.
    EXPECT_EQ(g.raised, (Journal{"lost E", "ended E", "lost E", "ended E", "won E", "ended E", "started S", "started S"}));
    EXPECT_TRUE(g.manager.IsGameStarted());
    EXPECT_FALSE(g.manager.IsGameEnded());
}

TEST(GameManagerTest, MissingEventIsAnErrorNamingTheField) {
    TarnGame::GameManager m;
    // The message has to be inspected as well as the type, so the error is caught by hand.
    try {
        m.StartGame();
        FAIL() << "expected MissingReferenceError";
    } catch (const Engine::MissingReferenceError& e) {
        EXPECT_NE(std::string(e.what()).find("onGameStarted"), std::string::npos) << e.what();
    }
}

TEST(GameConfigsTest, NewAssetDefaults) {
    GameAssets::Scripts::GameConfigs c;
    EXPECT_EQ(c.SliceForce(), 200);
    EXPECT_EQ(c.MAXVelocity(), 200);
    EXPECT_EQ(c.FinishCutKnifeSpeed(), 10);
    EXPECT_EQ(c.FinishCylinderMoveSpeed(), 3);
    EXPECT_EQ(c.FinishPeaceCutForce(), 100);
    EXPECT_EQ(c.RelativeTorque(), 50);
}

TEST(GameConfigsTest, RandomColorMaterialComesFromTheList) {
    GameAssets::Scripts::GameConfigs c;
    // A new asset has no materials, and drawing from the empty list throws.
    EXPECT_THROW(c.GetRandomColorMaterial(), Engine::EngineError);
    auto only = std::make_shared<Engine::Material>("Only", Engine::ShaderKind::Lit);
    c.colorMaterials = {only};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.GetRandomColorMaterial(), only);
    auto other = std::make_shared<Engine::Material>("Other", Engine::ShaderKind::Lit);
    c.colorMaterials.push_back(other);
    // The fixed seed makes the draws repeatable, and 40 draws leave ample room for both materials
    // to turn up.
    Engine::Random::InitState(7);
    std::set<Engine::Material*> seen;
    for (int i = 0; i < 40; ++i) seen.insert(c.GetRandomColorMaterial().get());
    EXPECT_EQ(seen, (std::set<Engine::Material*>{only.get(), other.get()}));
}

class MainMenuTest : public GameplayTest::GameplayFixture {
protected:
    MainMenuInput& Menu() {
        Engine::Entity& e = Make("Menu");
        // The manager is assigned while the entity is inactive, so the menu is wired before it
        // becomes active.
        e.SetActive(false);
        MainMenuInput& m = e.AddComponent<MainMenuInput>();
        m.gameManager = &game.manager;
        e.SetActive(true);
        return m;
    }
};

TEST_F(MainMenuTest, EveryPressWhileActiveStartsTheGame) {
    MainMenuInput& menu = Menu();
    // Both presses are queued for the same frame, since the frame number only advances in Steps.
    Press(1);
    Press(2);  // two fingers at once: two starts
    Steps(1);
    EXPECT_EQ(game.raised, (Journal{"started S", "started S"}));
    game.manager.WinGame();
    Release(1);
    Release(2);
    Steps(1);
    Press(1);
    Steps(1);
    EXPECT_TRUE(game.manager.IsGameStarted());
    EXPECT_FALSE(game.manager.IsGameEnded());

    menu.GetEntity().SetActive(false);
    game.raised.clear();
    // Finger 1 is still down from the restart and must be lifted before it can press again.
    Release(1);
    Steps(1);
    Press(1);
    Steps(1);
    EXPECT_TRUE(game.raised.empty());
    menu.GetEntity().SetActive(true);
    Press(2);
    Steps(1);
    // Exactly one start for one press shows that reactivating the menu does not make it listen
    // twice.
    EXPECT_EQ(game.raised, (Journal{"started S"}));
    EXPECT_TRUE(errors.empty());
}
