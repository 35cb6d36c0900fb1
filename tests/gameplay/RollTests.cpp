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
        knife = MakePlayer();
        rollEntity = &AddRoll("Roll", {0, 0, 0});
        roll = rollEntity->GetComponent<Roll>();
        rightBend = roll->bendRight.TryGet();
        leftBend = roll->bendLeft.TryGet();
        rightBody = roll->bendRightRigidbody.TryGet();
        right = &rightBend->GetEntity();
        Steps(1);
    }
    /// A roll whose trigger spans 6 above and below `at`, with a kinematic right half and a left half.
    /// The Player must be active first: the roll finds it when activated.
    Engine::Entity& AddRoll(const std::string& name, const Vector3& at) {
        Engine::Entity& e = Make(name, at);
        e.SetActive(false);
        e.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {2, 12, 2}, .isTrigger = true});
        Engine::Entity& r = e.CreateChild("Right");
        r.GetTransform().SetLocalPosition({0.5f, 0, 0});
        GiveBoxMesh(r, {1, 1, 1});
        Engine::Entity& l = e.CreateChild("Left");
        l.GetTransform().SetLocalPosition({-0.5f, 0, 0});
        GiveBoxMesh(l, {1, 1, 1});
        Roll& made = e.AddComponent<Roll>();
        made.bendRight = &r.AddComponent<Engine::BendDeformer>();
        made.bendLeft = &l.AddComponent<Engine::BendDeformer>();
        made.bendRightRigidbody = &r.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
        made.gameConfigs = &configs;
        e.SetActive(true);
        return e;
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

TEST_F(RollTest, OverlappingRollsTheLastEnteredHoldsTheKnifeAndLeavingEitherDetachesIt) {
    // Two rolls whose triggers overlap between heights 8 and 12 (the upper one spans 8 to 20), above
    // the height at which the upper one would release its half (9.1) had it kept the knife.
    rollEntity->GetTransform().SetPosition({0, 14, 0});   // trigger 8 to 20
    Engine::Entity& lower = AddRoll("Lower", {0, 6, 0});  // trigger 0 to 12
    Roll& lowerRoll = *lower.GetComponent<Roll>();
    configs.maxVelocity = 2;  // a few centimetres a step, so each change of parent shows
    knife.root->GetTransform().SetPosition({0, 22, 0});
    Steps(1);
    Press();
    const auto parent = [&] { return knife.root->GetTransform().Parent(); };
    for (int i = 0; i < 300 && parent() != &rollEntity->GetTransform(); ++i) Steps(1);
    ASSERT_EQ(parent(), &rollEntity->GetTransform());
    for (int i = 0; i < 300 && parent() != &lower.GetTransform(); ++i) Steps(1);
    ASSERT_EQ(parent(), &lower.GetTransform()) << "entering the lower roll takes the knife from the upper";
    const float upperOffset = roll->OffsetXValue();
    Steps(1);
    EXPECT_FLOAT_EQ(roll->OffsetXValue(), upperOffset);
    // Leaving the upper trigger detaches the knife, although it is still inside the lower one.
    for (int i = 0; i < 300 && parent() != nullptr; ++i) Steps(1);
    ASSERT_EQ(parent(), nullptr);
    EXPECT_LT(knife.root->GetTransform().Position().y, 8.1f);
    const float lowerOffset = lowerRoll.OffsetXValue();
    Steps(3);
    EXPECT_FLOAT_EQ(lowerRoll.OffsetXValue(), lowerOffset);
    EXPECT_FALSE(lowerRoll.IsCompleted());
    EXPECT_FALSE(roll->IsCompleted());
    EXPECT_TRUE(errors.empty());
}
