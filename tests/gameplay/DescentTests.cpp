/*
 * Checks how a held finger lets the knife fall and what stops it, with real physics steps and
 * scripted input. A press or release is only queued for the next frame, so nothing reacts until
 * Steps runs, and one frame is one physics step. The velocity checks compare the clamped value
 * from the start of a step with the body's velocity after gravity was added. The game is never
 * started here, so these falls happen in the idle state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameplayFixture.h"
#include "engine/tween/TweenModule.h"

using Engine::Quaternion;
using Engine::Vector3;

namespace {

constexpr float kStep = 0.02f;
constexpr float kGravityPerStep = 9.81f * kStep;

// A quaternion and its negative describe the same rotation, hence the absolute value. The dot
// product is the cosine of half the angle between the two, so this limit accepts about half a
// degree.
bool SameRotation(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }

class DescentTest : public GameplayTest::GameplayFixture {
protected:
    DescentTest() {
        knife = MakeKnife();
        // MakeKnife returns the root inactive with its fields already wired, so activation must
        // come before any step.
        knife.root->SetActive(true);
        Steps(1);
    }
    Knife knife;
};

}  // namespace

TEST_F(DescentTest, HoldingFromRestFallsWithTheClampAppliedBeforeGravity) {
    Press();
    Steps(1);
    EXPECT_FALSE(knife.body->IsKinematic());
    EXPECT_EQ(knife.movement->ClampedVelocity(), Vector3(0, 0, 0));
    // One step of gravity is 9.81 * 0.02 = 0.1962, added after the clamp saw a body at rest.
    EXPECT_NEAR(knife.body->Velocity().y, -kGravityPerStep, 1e-4f);
    EXPECT_LT(knife.root->GetTransform().Position().y, 14.0f);
}

TEST_F(DescentTest, FallingSpeedNeverStartsAStepAboveTheLimit) {
    configs.maxVelocity = 1;
    Press();
    // At 0.1962 per step the limit of 1 is passed in the sixth step, so 40 steps leave the speed
    // settled.
    Steps(40);
    EXPECT_FLOAT_EQ(knife.movement->ClampedVelocity().y, -1.0f);
    // The step itself still adds one step of gravity on top of the clamp.
    EXPECT_NEAR(knife.body->Velocity().y, -1.0f - kGravityPerStep, 1e-3f);
    const float before = knife.root->GetTransform().Position().y;
    Steps(10);
    // Ten steps at 1.1962 units per second cover about 0.239 units.
    EXPECT_NEAR(before - knife.root->GetTransform().Position().y, 10 * kStep * (1.0f + kGravityPerStep), 0.01f);
}

TEST_F(DescentTest, UpwardVelocityIsRemovedAndSidewaysKept) {
    Press();
    Steps(2);
    knife.body->SetVelocity({0.5f, 5, 0});
    Steps(1);
    EXPECT_EQ(knife.movement->ClampedVelocity(), Vector3(0.5f, 0, 0));
}

TEST_F(DescentTest, ReleaseTiltsAtOnceAndFreezesAtTheNextStep) {
    Press();
    Steps(20);  // the press nod is over
    // With no tween left from the press, the one counted at release can only belong to the
    // release.
    ASSERT_EQ(Engine::Tweening::TweenModule::Current().ActiveCount(), 0u);
    bool kinematicAtRelease = true;
    std::size_t tweensAtRelease = 0;
    // Both values are read inside the release frame, because the body is already frozen once
    // Steps(1) returns. They start as the opposite of what is expected, so a listener that never
    // ran fails the test.
    input->AddFingerUp([&](const Engine::Input::Finger&) {
        kinematicAtRelease = knife.body->IsKinematic();
        tweensAtRelease = Engine::Tweening::TweenModule::Current().ActiveCount();
    });
    Release();
    Steps(1);
    EXPECT_FALSE(kinematicAtRelease);
    EXPECT_EQ(tweensAtRelease, 1u);
    EXPECT_TRUE(knife.body->IsKinematic());
    const Vector3 hung = knife.root->GetTransform().Position();
    Steps(20);
    EXPECT_EQ(knife.root->GetTransform().Position(), hung);
    EXPECT_TRUE(SameRotation(knife.model->GetTransform().Rotation(), Engine::EulerToQuaternion({30, 0, 0})));
}

TEST_F(DescentTest, PressNodsToFortyFiveAndBack) {
    float largest = 0;
    Press();
    for (int i = 0; i < 16; ++i) {
        Steps(1);
        const Quaternion q = knife.model->GetTransform().Rotation();
        largest = std::max(largest, glm::degrees(glm::angle(q)));
    }
    // The angle is sampled once per step and can miss the exact peak, hence the wide tolerance.
    EXPECT_NEAR(largest, 45.0f, 3.0f);
    EXPECT_TRUE(SameRotation(knife.model->GetTransform().Rotation(), Quaternion(1, 0, 0, 0)));
}

TEST_F(DescentTest, ReachingTheBottomMarksTheFinishForGood) {
    knife.body->SetPosition({0, 0.4f, 0});
    Press();
    int steps = 0;
    // The fall of 0.15 takes roughly nine steps; the cap of 100 only keeps a failing descent from
    // looping forever.
    while (!knife.movement->IsReachedFinish() && steps < 100) {
        Steps(1);
        ++steps;
    }
    ASSERT_TRUE(knife.movement->IsReachedFinish());
    EXPECT_TRUE(knife.body->IsKinematic());
    EXPECT_FLOAT_EQ(knife.root->GetTransform().Position().y, 0.25f);
    // A fresh press would normally unfreeze the body, so this shows that the finish outlasts it.
    Release();
    Steps(1);
    Press();
    Steps(5);
    EXPECT_TRUE(knife.body->IsKinematic());
    EXPECT_FLOAT_EQ(knife.root->GetTransform().Position().y, 0.25f);
}

TEST_F(DescentTest, AlreadyAtTheBottomIsTheFinishInTheFirstHeldStep) {
    knife.body->SetPosition({0, 0.25f, 0});
    Press();
    Steps(1);
    EXPECT_TRUE(knife.movement->IsReachedFinish());
    EXPECT_TRUE(knife.body->IsKinematic());
}

TEST_F(DescentTest, GameEndFreezesAndLaterHoldingChangesNothingButTheNod) {
    Press();
    Steps(5);
    game.manager.LoseGame();
    EXPECT_TRUE(knife.body->IsKinematic());  // at once, from the ended event
    const Vector3 hung = knife.root->GetTransform().Position();
    Release();
    Steps(15);
    Press();
    Steps(3);
    EXPECT_TRUE(knife.body->IsKinematic());
    EXPECT_EQ(knife.root->GetTransform().Position(), hung);
    // Three steps into the new nod the model has left the 30 degree release tilt, so the press
    // still animates it.
    EXPECT_FALSE(SameRotation(knife.model->GetTransform().Rotation(), Engine::EulerToQuaternion({30, 0, 0})));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DescentTest, HoldingWhileIdleAlsoFalls) {
    ASSERT_FALSE(game.manager.IsGameStarted());
    Press();
    Steps(3);
    EXPECT_FALSE(knife.body->IsKinematic());
}
