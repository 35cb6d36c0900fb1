#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "engine/mesh/BendDeformer.h"
#include "game/gameplay/Roll.h"

using Engine::HapticKind;
using Engine::Vector3;

namespace {

/// A roll at the origin whose trigger spans heights -6 to 6, with two bent halves; the knife hangs
/// above it at 9 (the level's height).
class RollTest : public GameplayTest::KnifeSceneFixture {
protected:
    RollTest() {
        rollEntity = &Make("Roll");
        rollEntity->SetActive(false);
        rollEntity->AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {2, 12, 2}, .isTrigger = true});
        right = &rollEntity->CreateChild("Right");
        right->GetTransform().SetLocalPosition({0.5f, 0, 0});
        GiveBoxMesh(*right, {1, 1, 1});
        rightBend = &right->AddComponent<Engine::BendDeformer>();
        rightBody = &right->AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
        Engine::Entity& left = rollEntity->CreateChild("Left");
        left.GetTransform().SetLocalPosition({-0.5f, 0, 0});
        GiveBoxMesh(left, {1, 1, 1});
        leftBend = &left.AddComponent<Engine::BendDeformer>();

        knife = MakePlayer();
        roll = &rollEntity->AddComponent<Roll>();
        roll->bendRight = rightBend;
        roll->bendLeft = leftBend;
        roll->bendRightRigidbody = rightBody;
        roll->gameConfigs = &configs;
        rollEntity->SetActive(true);
        Steps(1);
    }
    std::size_t SoftTaps() const {
        return static_cast<std::size_t>(std::count(haptics->Played().begin(), haptics->Played().end(), HapticKind::SoftImpact));
    }
    /// Holds the finger until the knife hangs under the roll.
    void EnterRoll() {
        Press();
        for (int i = 0; i < 200 && knife.root->GetTransform().Parent() != &rollEntity->GetTransform(); ++i) Steps(1);
        ASSERT_EQ(knife.root->GetTransform().Parent(), &rollEntity->GetTransform());
        Release();
        Steps(1);
    }
    /// Puts the hanging knife at a height in the roll's space and runs one step.
    void HangAt(float localY) {
        knife.root->GetTransform().SetLocalPosition({0, localY, 0});
        Steps(1);
    }

    Engine::Entity* rollEntity = nullptr;
    Engine::Entity* right = nullptr;
    Engine::BendDeformer* rightBend = nullptr;
    Engine::BendDeformer* leftBend = nullptr;
    Engine::Rigidbody* rightBody = nullptr;
    Roll* roll = nullptr;
    Knife knife;
};

}  // namespace

TEST_F(RollTest, BendsBothHalvesAfterTheDescendingBladeWithASoftTapPerDownwardStep) {
    EnterRoll();
    EXPECT_LT(roll->OffsetXValue(), 6.0f);
    EXPECT_FLOAT_EQ(roll->OffsetXValue(), 5.0f);  // clamped from above
    // Above the top of the range the offset stays at 5 and nothing ticks.
    const std::size_t tapsAtEntry = SoftTaps();
    Press();
    for (int i = 0; i < 200 && knife.root->GetTransform().LocalPosition().y > 4.5f; ++i) Steps(1);
    ASSERT_LT(knife.root->GetTransform().LocalPosition().y, 4.5f);
    EXPECT_GT(SoftTaps(), tapsAtEntry);
    // Every step of the descent now ticks once and moves the bend centre of both halves.
    const std::size_t taps = SoftTaps();
    Steps(4);
    // Sampled before the step moves the knife: the offset is the height the step started from.
    const float y = knife.root->GetTransform().LocalPosition().y;
    Steps(1);
    EXPECT_EQ(SoftTaps(), taps + 5);
    EXPECT_FLOAT_EQ(roll->OffsetXValue(), y);
    EXPECT_FLOAT_EQ(rightBend->CenterOffset().x, y);
    EXPECT_FLOAT_EQ(leftBend->CenterOffset().x, y);
    EXPECT_FALSE(roll->IsCompleted());
    EXPECT_TRUE(errors.empty());
}

TEST_F(RollTest, AKnifeThatStopsInsideGivesNoTicks) {
    EnterRoll();
    HangAt(2);
    const std::size_t taps = SoftTaps();
    Steps(10);
    EXPECT_EQ(SoftTaps(), taps);
    HangAt(2.5f);  // moving up: no tick either
    EXPECT_EQ(SoftTaps(), taps);
    HangAt(1);
    EXPECT_EQ(SoftTaps(), taps + 1);
}

TEST_F(RollTest, ReleasesTheRightHalfAtMinusFourPointNineNotBefore) {
    EnterRoll();
    HangAt(-4.89f);
    EXPECT_FALSE(roll->IsCompleted());
    EXPECT_TRUE(rightBody->IsKinematic());
    EXPECT_EQ(right->GetComponent<Engine::MeshCollider>(), nullptr);
    HangAt(-4.9f);
    EXPECT_TRUE(roll->IsCompleted());
    auto* collider = right->GetComponent<Engine::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->Convex());
    EXPECT_FALSE(rightBody->IsKinematic());
    // Push of 100 N along +X for one step and a spin about the half's own -Z.
    Steps(1);
    EXPECT_NEAR(rightBody->Velocity().x, 100 * 0.02f / rightBody->Mass(), 0.05f);
    EXPECT_LT(rightBody->AngularVelocity().z, 0.0f);
    // Complete for good: the bend no longer follows.
    const float last = roll->OffsetXValue();
    HangAt(-2);
    EXPECT_FLOAT_EQ(roll->OffsetXValue(), last);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RollTest, BelowTheRangeClampsToMinusFiveAndReleasesAtOnce) {
    EnterRoll();
    HangAt(-5.5f);
    EXPECT_FLOAT_EQ(roll->OffsetXValue(), -5.0f);
    EXPECT_TRUE(roll->IsCompleted());
}

TEST_F(RollTest, LeavingTheTriggerDetachesAndStopsTheBend) {
    EnterRoll();
    HangAt(-3);
    // Out through the top of the trigger.
    knife.root->GetTransform().SetLocalPosition({0, 8, 0});
    Steps(2);
    EXPECT_EQ(knife.root->GetTransform().Parent(), nullptr);
    const float last = roll->OffsetXValue();
    Steps(3);
    EXPECT_FLOAT_EQ(roll->OffsetXValue(), last);
    EXPECT_FALSE(roll->IsCompleted());
}

TEST_F(RollTest, PiecesOfOtherTagsDoNotTakeTheKnife) {
    Engine::Entity& crumb = Make("Crumb", {0, 3, 0});
    crumb.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {0.2f, 0.2f, 0.2f}});
    crumb.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.useGravity = false});
    Steps(3);
    EXPECT_EQ(knife.root->GetTransform().Parent(), nullptr);
    EXPECT_FLOAT_EQ(roll->OffsetXValue(), 0.0f);
}
