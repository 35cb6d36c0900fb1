// One level played through with real physics and tweens: menu press, descent through a piece, the
// finish chop and the win.
#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "game/gameplay/Finish.h"
#include "game/gameplay/FinishCut.h"
#include "game/gameplay/MainMenuInput.h"

using Engine::HapticKind;
using GameplayTest::Journal;

namespace {

class PlaythroughTest : public GameplayTest::KnifeSceneFixture {};

}  // namespace

TEST_F(PlaythroughTest, PressDescendThroughAPieceReachTheFinishAndWin) {
    Engine::Entity& menu = Make("Menu");
    menu.SetActive(false);
    menu.AddComponent<MainMenuInput>().gameManager = &game.manager;
    menu.SetActive(true);
    // The menu is hidden once the game has started, as a listener would do it.
    const Engine::Rx::Disposable hideMenu =
        game.started.Subscribe([&menu](const Engine::Rx::Unit&) { menu.SetActive(false); });

    Knife knife = MakePlayer({0, 30, 0});
    Engine::Entity& piece = Make("Piece", {0, 5, 0});
    piece.SetTag("Piece");
    piece.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {1, 0.5f, 1}});
    piece.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});

    Engine::Entity& cylinder = Make("Cylinder", {1.05f, 0.1f, 0});
    cylinder.SetLayer(7);
    Engine::Entity& tutorial = Make("HoldTutorial");
    tutorial.SetActive(false);
    Engine::Entity& finishEntity = Make("Finish");
    finishEntity.SetActive(false);
    Finish& finish = finishEntity.AddComponent<Finish>();
    finish.finishCylinder = &cylinder;
    finish.gameConfigs = &configs;
    finish.gameManager = &game.manager;
    finish.holdTutorial = &tutorial;
    FinishCut& cut = finishEntity.AddComponent<FinishCut>();
    cut.playerMovement = knife.movement;
    cut.knifeRoot = knife.model;
    cut.gameConfigs = &configs;
    finishEntity.SetActive(true);
    Steps(1);

    // One press starts the game and, held, lets the knife fall through the piece to the bottom.
    Press();
    for (int i = 0; i < 400 && !knife.movement->IsReachedFinish(); ++i) Steps(1);
    ASSERT_TRUE(knife.movement->IsReachedFinish());
    EXPECT_EQ(game.raised, (Journal{"started S"}));
    EXPECT_FALSE(menu.ActiveSelf());
    EXPECT_EQ(haptics->Played(), (std::vector<HapticKind>{HapticKind::LightImpact}));
    EXPECT_FALSE(piece.GetComponent<Engine::Rigidbody>()->IsKinematic());
    EXPECT_EQ(cylinder.GetTransform().Position().x, 1.05f) << "the held finger does not start the chop";

    // At the finish: hold for half the slide, let go, then hold again until the cylinder arrives.
    Release();
    Steps(1);
    Press();
    Steps(10);  // 0.2 s of the 0.4 s slide
    Release();
    Steps(10);
    EXPECT_EQ(game.raised, (Journal{"started S"}));
    Press();
    for (int i = 0; i < 40 && game.raised.size() == 1; ++i) Steps(1);
    EXPECT_EQ(game.raised, (Journal{"started S", "won E", "ended E"}));
    EXPECT_NEAR(cylinder.GetTransform().Position().x, Finish::kCylinderEndX, 1e-5f);
    EXPECT_TRUE(tutorial.ActiveSelf());
    EXPECT_TRUE(knife.body->IsKinematic());
    EXPECT_TRUE(errors.empty());
}
