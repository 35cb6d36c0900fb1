/*
 * Checks the end of a run: once the knife is at the bottom, a new press chops it up and down and
 * slides the cylinder, and the cylinder's arrival wins the game. FinishCut reacts to the fingers
 * and drives the Finish it found itself, while game.raised records the resulting events. Step
 * counts are exact: at 3 units per second the cylinder moves 0.06 per step, from 0.45 to -0.15 in
 * ten.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameplayFixture.h"
#include "engine/core/Time.h"
#include "game/gameplay/Finish.h"
#include "game/gameplay/FinishCut.h"

using Engine::Vector3;
using GameplayTest::Journal;

namespace {

// The angle is unsigned and says nothing about the axis, so 0 means upright and a tilt to either
// side reads as positive.
float TiltDegrees(const Engine::Entity& e) { return glm::degrees(glm::angle(e.GetTransform().Rotation())); }

/// The knife just above the bottom, the finish cylinder at x = 0.45 (0.6 from its end: 10 steps at
/// 3 units per second) and the finish chop wired to the knife root.
class FinishTest : public GameplayTest::GameplayFixture {
protected:
    FinishTest() {
        knife = MakeKnife({0, 0.25f, 0});
        // The chop turns the root, not the model, so the root gets the tilt it starts from.
        knife.root->GetTransform().SetEulerAngles({30, 0, 0});
        knife.root->SetActive(true);

        tutorial = &Make("HoldTutorial");
        tutorial->SetActive(false);
        cylinder = &Make("Cylinder", {0.45f, 0.1f, 0});
        cylinder->SetLayer(7);
        Engine::Entity& finishEntity = Make("Finish");
        // The component is added while its entity is inactive, so its references are set before
        // activation runs.
        finishEntity.SetActive(false);
        finish = &finishEntity.AddComponent<Finish>();
        finish->finishCylinder = cylinder;
        finish->gameConfigs = &configs;
        finish->gameManager = &game.manager;
        finish->holdTutorial = tutorial;
        finishEntity.SetActive(true);

        configs.finishCutKnifeSpeed = 100;  // 0.3 s from 30 degrees to 0
        Engine::Entity& cutEntity = Make("FinishCut");
        cutEntity.SetActive(false);
        cut = &cutEntity.AddComponent<FinishCut>();
        cut->playerMovement = knife.movement;
        cut->knifeRoot = knife.root;
        cut->gameConfigs = &configs;
        // The finish is never assigned to the cut, which has to find it, so the finish entity is
        // activated first.
        cutEntity.SetActive(true);
        Steps(1);
    }
    /// Presses and holds until the knife is at the bottom, then lifts the finger.
    void ReachBottom() {
        Press();
        Steps(1);
        ASSERT_TRUE(knife.movement->IsReachedFinish());
        // The finger that brought the knife down cannot start the chop; lifting it lets the next
        // press do so.
        Release();
        Steps(1);
    }
    float CylinderX() const { return cylinder->GetTransform().Position().x; }

    Knife knife;
    Engine::Entity* tutorial = nullptr;
    Engine::Entity* cylinder = nullptr;
    Finish* finish = nullptr;
    FinishCut* cut = nullptr;
};

}  // namespace

TEST_F(FinishTest, ActivationFindsTheFinishAndSetsThePhysicsStep) {
    EXPECT_EQ(cut->FoundFinish(), finish);
    EXPECT_FLOAT_EQ(Engine::Time::FixedDeltaTime(), 0.02f);
    Engine::Time::SetTimeScale(0.5f);
    // Switching the cut off and on runs its activation again under the new time scale: 0.02 * 0.5
    // = 0.01.
    cut->GetEntity().SetActive(false);
    cut->GetEntity().SetActive(true);
    EXPECT_FLOAT_EQ(Engine::Time::FixedDeltaTime(), 0.01f);
}

TEST_F(FinishTest, PressBeforeTheBottomMovesNothingAndAHeldFingerDoesNotStartTheChop) {
    knife.body->SetPosition({0, 5, 0});
    Steps(1);
    Press();
    Steps(3);
    EXPECT_FLOAT_EQ(CylinderX(), 0.45f);
    EXPECT_FALSE(tutorial->ActiveSelf());
    // Down to the bottom with the same finger still held: still no chop.
    knife.body->SetPosition({0, 0.26f, 0});
    Steps(10);
    ASSERT_TRUE(knife.movement->IsReachedFinish());
    EXPECT_FLOAT_EQ(CylinderX(), 0.45f);
    // An unchanged position could also mean a slide about to begin; the inactive tween rules that
    // out.
    EXPECT_FALSE(finish->moveTween.IsActive());
}

TEST_F(FinishTest, HoldingChopsInAYoyoAndSlidesTheCylinderUntilItWins) {
    ReachBottom();
    const float startTilt = TiltDegrees(*knife.root);
    Press();
    float lowest = 180;
    // Nine steps leave the cylinder at -0.09, one step short of the end, so no event may have been
    // raised yet.
    for (int i = 0; i < 9; ++i) {
        Steps(1);
        lowest = std::min(lowest, TiltDegrees(*knife.root));
    }
    EXPECT_TRUE(tutorial->ActiveSelf());
    EXPECT_LT(lowest, startTilt);
    EXPECT_TRUE(game.raised.empty());
    Steps(1);  // the tenth step of the slide arrives
    EXPECT_NEAR(CylinderX(), Finish::kCylinderEndX, 1e-5f);
    EXPECT_EQ(game.raised, (Journal{"won E", "ended E"}));
    // The chop keeps looping: it reaches 0 and comes back up.
    float highestAfterBottom = 0;
    bool touchedBottom = false;
    // Down and up again takes 0.6 s, or 30 steps, so 40 steps are sure to hold the bottom and the
    // way back.
    for (int i = 0; i < 40; ++i) {
        Steps(1);
        const float tilt = TiltDegrees(*knife.root);
        if (tilt < 1.0f) touchedBottom = true;
        // Only tilts after the bottom count; otherwise the tilt on the way down could pass for the
        // return.
        if (touchedBottom) highestAfterBottom = std::max(highestAfterBottom, tilt);
    }
    EXPECT_TRUE(touchedBottom);
    EXPECT_GT(highestAfterBottom, 20.0f);
    EXPECT_TRUE(cut->cutTween.IsActive());
    EXPECT_EQ(game.raised.size(), 2u);
}

TEST_F(FinishTest, ReleaseStopsTheSlideAndTiltsBackAndTheSlideResumesFromThere) {
    ReachBottom();
    Press();
    Steps(5);
    const float stopped = CylinderX();
    // Five steps give 0.45 - 0.30 = 0.15, and the tolerance is just over one step of travel.
    EXPECT_NEAR(stopped, 0.15f, 0.07f);
    Release();
    Steps(20);
    EXPECT_FLOAT_EQ(CylinderX(), stopped);
    EXPECT_TRUE(game.raised.empty());
    EXPECT_NEAR(TiltDegrees(*knife.root), 30.0f, 0.5f);
    Press();
    // From 0.15 the remaining 0.30 takes five steps: four are too few and six are enough. A slide
    // restarted from 0.45 would need ten.
    Steps(4);
    EXPECT_TRUE(game.raised.empty());
    Steps(2);
    EXPECT_EQ(game.raised, (Journal{"won E", "ended E"}));
}

TEST_F(FinishTest, ReleaseJustBeforeArrivalGivesNoWin) {
    ReachBottom();
    Press();
    Steps(9);
    Release();
    Steps(20);
    EXPECT_GT(CylinderX(), Finish::kCylinderEndX);
    // The cylinder stands at about -0.09, 0.06 before the end, so it is within one step of
    // winning.
    EXPECT_LT(CylinderX(), Finish::kCylinderEndX + 0.07f);
    EXPECT_TRUE(game.raised.empty());
}

TEST_F(FinishTest, PressAfterAWinWinsAgainInTheNextStep) {
    ReachBottom();
    Press();
    Steps(12);
    ASSERT_EQ(game.raised, (Journal{"won E", "ended E"}));
    Release();
    Steps(1);
    // The cylinder is already at its end, so the new slide has no distance to cover and completes
    // in its first step.
    Press();
    Steps(1);
    EXPECT_EQ(game.raised, (Journal{"won E", "ended E", "won E", "ended E"}));
}

TEST_F(FinishTest, EveryPressRestartsAndEveryReleaseStopsWhateverOtherFingersDo) {
    ReachBottom();
    Press(1);
    Steps(3);
    Press(2);  // restarts both tweens from where they are
    Steps(2);
    Release(1);  // finger 2 still down, but the slide stops
    Steps(5);
    const float stopped = CylinderX();
    Steps(5);
    EXPECT_FLOAT_EQ(CylinderX(), stopped);
    // The second press does not reset the position: three steps and two steps add up to the same
    // 0.30 of travel as five in a row.
    EXPECT_NEAR(stopped, 0.15f, 0.07f);
    EXPECT_FALSE(finish->moveTween.IsActive());
    EXPECT_TRUE(game.raised.empty());
}

TEST_F(FinishTest, StopCylinderStopsWithoutAWin) {
    // Called directly, without fingers or the cut, so only the finish's own start and stop are
    // tested.
    finish->MoveCylinder();
    Steps(3);
    finish->StopCylinder();
    const float stopped = CylinderX();
    // Twenty steps are twice what a full slide needs, so a slide that was still running would have
    // won by now.
    Steps(20);
    EXPECT_FLOAT_EQ(CylinderX(), stopped);
    EXPECT_TRUE(game.raised.empty());
    finish->StopCylinder();  // nothing running: harmless
    EXPECT_TRUE(errors.empty());
}
