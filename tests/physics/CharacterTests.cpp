#include "PhysicsFixture.h"
#include "engine/physics/CharacterController.h"

using namespace Engine;
using PhysicsTest::PhysicsFixture;

namespace {

// A character 2 m tall (radius 0.5) above a floor whose top is at y = 0, and a wall at x = 3.
struct Character : PhysicsFixture {
    Character() {
        Floor({0, -0.5f, 0});
        Entity& wall = Make("Wall", {3.5f, 1, 0});
        wall.AddComponent<BoxCollider>(BoxColliderDef{.size = {1, 4, 10}});
        hero = &Make("Hero", {0, 3, 0});
        mover = &hero->AddComponent<CharacterController>();
    }
    Entity* hero = nullptr;
    CharacterController* mover = nullptr;
};

TEST_F(Character, LandsOnTheFloorAndStandsOnGround) {
    EXPECT_EQ(mover->Move({0, -1, 0}), kCollidedNone);
    EXPECT_FALSE(mover->IsGrounded());
    EXPECT_NEAR(hero->GetTransform().Position().y, 2.0f, 1e-4f);
    for (int i = 0; i < 10; ++i) mover->Move({0, -0.5f, 0});
    EXPECT_TRUE(mover->IsGrounded());
    EXPECT_TRUE(mover->LastFlags() & kCollidedBelow);
    // The capsule's bottom rests a skin above the floor top.
    EXPECT_NEAR(hero->GetTransform().Position().y, 1.0f + 0.02f, 0.01f);
}

TEST_F(Character, StopsAtAWallAndSlidesAlongIt) {
    hero->GetTransform().SetPosition({0, 1.05f, 0});
    const unsigned flags = mover->Move({4, 0, 1});
    EXPECT_TRUE(flags & kCollidedSides);
    EXPECT_FALSE(flags & kCollidedBelow);
    const Vector3 p = hero->GetTransform().Position();
    EXPECT_NEAR(p.x, 2.5f - 0.02f, 0.01f);  // radius and skin short of the wall face at x = 3
    EXPECT_NEAR(p.z, 1.0f, 1e-3f);          // the sideways part of the move is kept
}

TEST_F(Character, OtherBodiesCollideWithIt) {
    Entity& ball = Ball("Ball", {0, 6, 0});
    Steps(100);
    EXPECT_NEAR(ball.GetTransform().Position().y, 3 + 1 + 0.5f, 0.05f);  // on top of the capsule
}

TEST_F(Character, IgnoresTriggersAndIgnoredLayers) {
    Entity& zone = Make("Zone", {0, 1, 0});
    zone.AddComponent<BoxCollider>(BoxColliderDef{.size = {4, 0.5f, 4}, .isTrigger = true});
    Entity& glass = Make("Glass", {0, 0.5f, 0});
    glass.SetLayer(5);
    glass.AddComponent<BoxCollider>(BoxColliderDef{.size = {4, 0.2f, 4}});
    hero->SetLayer(4);
    world->IgnoreLayerCollision(4, 5);
    mover->Move({0, -5, 0});
    EXPECT_TRUE(mover->IsGrounded());
    EXPECT_NEAR(hero->GetTransform().Position().y, 1.02f, 0.01f);
}

}  // namespace

namespace {
TEST_F(Character, WalkingIntoATriggerIsReportedToBothSides) {
    Entity& coin = Make("Coin", {1.5f, 1.05f, 0});
    coin.AddComponent<SphereCollider>(SphereColliderDef{.radius = 0.3f, .isTrigger = true});
    coin.AddComponent<PhysicsTest::ContactJournal>(journal, "coin");
    hero->AddComponent<PhysicsTest::ContactJournal>(journal, "hero");
    hero->GetTransform().SetPosition({0, 1.05f, 0});
    Steps(1);
    EXPECT_TRUE(journal.empty());
    mover->Move({1, 0, 0});
    Steps(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"hero: trigger begin Coin", "coin: trigger begin Hero"}));
}
}  // namespace
