/*
 * Plays the knife against tagged food and checks what follows a contact. A test places the player,
 * takes one step so that it starts, puts food two units below the knife and holds the finger until
 * the knife meets it. Pieces come loose with an effect and a tap, obstacles lose the game, and
 * other tags are passed through. The remaining tests cover the start height, the kill zone and the
 * error messages for a missing spawner or an unsuitable level.
 */
#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/gameplay/DestroyEverything.h"
#include "game/services/HapticController.h"

using Engine::HapticKind;
using Engine::Vector3;
using GameplayTest::Journal;

namespace {

class ContactTest : public GameplayTest::KnifeSceneFixture {
protected:
    /// A kinematic box with a rigid body, tagged, under a "Food" parent.
    Engine::Entity& Food(const std::string& name, const std::string& tag, const Vector3& at) {
        // The parent is there so that a test can see whether a contact detached the child from it.
        Engine::Entity& parent = Make("Food", at);
        Engine::Entity& e = parent.CreateChild(name);
        e.SetTag(tag);
        e.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {1, 0.5f, 1}});
        // Kinematic, so the box hangs in place until a contact frees it; tests watch this flag to
        // detect the contact.
        e.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
        return e;
    }
    /// Holds the finger until `done` or 200 steps; returns whether `done` became true.
    template <class F>
    bool HoldUntil(F done) {
        Press();
        for (int i = 0; i < 200; ++i) {
            Steps(1);
            // Asked after every single step, so the caller continues right after the step in which
            // it became true. The velocity check for a piece depends on that.
            if (done()) return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(ContactTest, KnifeStartsAtTheLevelHeightKeepingXAndZ) {
    Knife k = MakePlayer({2, 30, 1});
    // The start height of 30 is replaced by the level's 9 while x and z stay as placed. A fresh
    // GameLevel says 14, so the 9 comes from the fixture's level and not from a default.
    EXPECT_EQ(k.root->GetTransform().Position(), Vector3(2, 9, 1));
    EXPECT_EQ(player->CurrentLevel(), &level);
    EXPECT_FALSE(world->LayersCollide(6, 7));
    GameAssets::Scripts::Level::GameLevel fresh;
    EXPECT_EQ(fresh.KnifeYValue(), 14);
}

TEST_F(ContactTest, PieceIsDetachedPushedAndGivesOneEffectAndOneLightTap) {
    MakePlayer({0, 30, 0});
    Steps(1);
    Engine::Entity& piece = Food("Piece", "Piece", {0, 7, 0});
    auto* body = piece.GetComponent<Engine::Rigidbody>();
    ASSERT_TRUE(HoldUntil([&] { return !body->IsKinematic(); }));
    EXPECT_EQ(piece.GetTransform().Parent(), nullptr);
    const auto shown = ActiveEffects();
    ASSERT_EQ(shown.size(), 1u);
    // The effect appears where the piece is, compared before another step moves the freed body.
    EXPECT_EQ(shown[0]->GetTransform().Position(), piece.GetTransform().Position());
    EXPECT_EQ(haptics->Played(), (std::vector<HapticKind>{HapticKind::LightImpact}));
    // The push acts over the next step: (1, 1, 0) x 100 N for 0.02 s on 1 kg, plus gravity.
    Steps(1);
    EXPECT_NEAR(body->Velocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(body->Velocity().y, 2.0f - 9.81f * 0.02f, 1e-3f);
    EXPECT_NEAR(body->Velocity().z, 0.0f, 1e-4f);
    EXPECT_TRUE(game.raised.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ContactTest, PieceWithVibrationOffGivesNoTap) {
    GameAssets::Scripts::HapticController::Instance()->DisableHaptic();
    MakePlayer({0, 30, 0});
    Steps(1);
    auto* body = Food("Piece", "Piece", {0, 7, 0}).GetComponent<Engine::Rigidbody>();
    ASSERT_TRUE(HoldUntil([&] { return !body->IsKinematic(); }));
    EXPECT_TRUE(haptics->Played().empty());
    // Switching vibration off silences the tap but leaves the visual effect.
    EXPECT_EQ(ActiveEffects().size(), 1u);
}

TEST_F(ContactTest, ObstacleLosesBeforeEndingAndShattersTheModel) {
    game.manager.StartGame();
    // Starting the game raises events of its own, which would otherwise end the wait below at
    // once.
    game.raised.clear();
    Knife k = MakePlayer({0, 30, 0});
    Steps(1);
    Food("Spike", "Obstacle", {0, 7, 0});
    auto* renderer = k.model->GetComponent<Engine::MeshRenderer>();
    ASSERT_TRUE(HoldUntil([&] { return !game.raised.empty(); }));
    // The order is part of the rule: listeners hear the loss before the end.
    EXPECT_EQ(game.raised, (Journal{"lost E", "ended E"}));
    EXPECT_FALSE(renderer->visible);
    EXPECT_TRUE(k.body->IsKinematic());
    EXPECT_TRUE(haptics->Played().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ContactTest, OtherTagsAreIgnored) {
    MakePlayer({0, 30, 0});
    Steps(1);
    Engine::Entity& crumb = Food("Crumb", "Untagged", {0, 7, 0});
    Press();
    // Sixty steps of 0.02 s, enough for the knife to drop from 9 to below the box at 7.
    Steps(60);
    EXPECT_LT(player->GetTransform().Position().y, 6.0f);  // the knife went through
    EXPECT_TRUE(crumb.GetComponent<Engine::Rigidbody>()->IsKinematic());
    EXPECT_NE(crumb.GetTransform().Parent(), nullptr);
    EXPECT_TRUE(ActiveEffects().empty());
    EXPECT_TRUE(game.raised.empty());
}

TEST_F(ContactTest, KillZoneDestroysWhateverEntersIt) {
    Engine::Entity& zone = Make("KillZone", {0, -5, 0});
    zone.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {20, 1, 20}, .isTrigger = true});
    zone.AddComponent<DestroyEverything>();
    Engine::Entity& ball = Make("Ball", {0, -3, 0});
    // The zone takes no notice of tags: this one is tagged, the block is not, and both must go.
    ball.SetTag("Piece");
    ball.AddComponent<Engine::SphereCollider>();
    ball.AddComponent<Engine::Rigidbody>();
    Engine::Entity& block = Make("Block", {3, -2, 0});  // untagged
    block.AddComponent<Engine::BoxCollider>();
    block.AddComponent<Engine::Rigidbody>();
    // The knife falling in: its blade's entity is the one whose collider enters.
    Knife k = MakeKnife({-3, -3, 0}, false);
    k.body->SetKinematic(false);
    // Activated after the body has been made non-kinematic, so the knife falls from the start.
    k.root->SetActive(true);
    // Handles can still be asked after their entity is destroyed, when the plain references and
    // pointers would dangle.
    const Engine::Handle<Engine::Entity> ballH(&ball), blockH(&block), bladeH(k.blade);
    // 1.2 s of free fall covers about 7 units, well over the 3 from the highest body to the middle
    // of the zone.
    Steps(60);
    EXPECT_FALSE(ballH.Alive());
    EXPECT_FALSE(blockH.Alive());
    EXPECT_FALSE(bladeH.Alive());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ContactTest, PieceWithoutALiveSpawnerIsAnErrorNamingIt) {
    // The spawner goes away with its entity, so the contact finds no instance to ask for an
    // effect.
    runtime.DestroyImmediate(*runtime.Scenes().FindEntity("Services"));
    MakePlayer({0, 30, 0});
    Steps(1);
    Food("Piece", "Piece", {0, 7, 0});
    Press();
    Steps(120);
    // Ends the test when there is no error, because front() on an empty list is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("VFXSpawner.Instance"), std::string::npos) << errors.front();
}

TEST_F(ContactTest, ALevelThatIsNotAGameLevelIsAnErrorNamingIt) {
    TarnFramework::Game::LevelSystem::Level plain;
    plain.SetName("Plain");
    // Replaced before the player is made, since the level is read when the player starts.
    levels.levels[0].levels[0] = &plain;
    Knife k = MakePlayer({0, 30, 0});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Plain"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("GameLevel"), std::string::npos) << errors[0];
    // Without a usable level height the knife stays where it was placed.
    EXPECT_EQ(k.root->GetTransform().Position().y, 30.0f);
}
