/*
 * Lowers a knife onto a food block in a simulated scene and checks what the contact sets off,
 * frame by frame. The fixture builds knife, blade and shelf; a test then adds its food, holds the
 * finger until the first haptic tap and reads the state of that frame before stepping on. The
 * contact frame brings the tap, the detaching and a possible win, while the cut is asked for one
 * frame later. Other tests load the food from JSON, or query the cut point and slice id directly,
 * without any contact.
 */
#include <gtest/gtest.h>

#include <limits>

#include "GameplayFixture.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Random.h"
#include "engine/mesh/MeshTypes.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"
#include "game/gameplay/Registration.h"
#include "support/ContentDir.h"
#include "engine/mesh/SliceableAsync.h"
#include "game/gameplay/KnifeSliceableAsync.h"
#include "game/gameplay/SliceKnife.h"

using Engine::HapticKind;
using Engine::Vector3;
using GameplayTest::Journal;

namespace {

/// The knife (with its SliceKnife) hanging at 9 at x = 0.2, and a food block of 1 x 1 x 1 under it,
/// on a shelf, at height 6.
class SliceTest : public GameplayTest::KnifeSceneFixture {
protected:
    SliceTest() {
        knife = MakePlayer({0.2f, 30, 0});
        blade = &knife.root->AddComponent<SliceKnife>();
        shelf = &Make("Shelf", {0, 6, 0});
    }
    /// The food; `slicer` puts a mesh slicer on it.
    Engine::Entity& Food(bool slicer = true, bool isFinish = false, bool nullParent = true) {
        Engine::Entity& e = shelf->CreateChild("Food");
        // Kept inactive until the components and fields below are in place, so that activation
        // finds the food complete.
        e.SetActive(false);
        e.SetTag("Cutable");
        GiveBoxMesh(e, {1, 1, 1});
        e.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.isTrigger = true});
        // Starts kinematic, so a dynamic body after the contact can only come from the detaching.
        e.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
        if (slicer) e.AddComponent<Engine::SliceableAsync>();
        food = &e.AddComponent<KnifeSliceableAsync>();
        food->isFinish = isFinish;
        food->gameManager = &game.manager;
        food->nullParentAfterCut = nullParent;
        e.SetActive(true);
        Steps(1);
        return e;
    }
    /// Holds the finger until the food has been touched (its tap is the first); returns the frame.
    bool HoldUntilTouched() {
        // Relies on no tap having been played yet: an older one would end the loop after its first
        // step. Gives up after 200 steps and returns false with the finger still down, so callers
        // wrap the call in ASSERT_TRUE.
        Press();
        for (int i = 0; i < 200; ++i) {
            Steps(1);
            if (!haptics->Played().empty()) {
                Release();
                return true;
            }
        }
        return false;
    }
    /// World x range of an entity's mesh.
    static std::pair<float, float> XRange(const Engine::Entity& e) {
        const auto& mesh = *e.GetComponent<Engine::MeshFilter>()->GetMesh();
        // Starts with the limits swapped, so the first vertex replaces both. A mesh without
        // vertices would return them as they are, with low above high.
        float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
        for (const Vector3& v : mesh.positions) {
            const float x = e.GetTransform().TransformPoint(v).x;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        return {lo, hi};
    }

    Knife knife;
    SliceKnife* blade = nullptr;
    Engine::Entity* shelf = nullptr;
    KnifeSliceableAsync* food = nullptr;
};

}  // namespace

TEST_F(SliceTest, CutsIntoTwoBodiesAtTheKnifeXOneFrameAfterTheContact) {
    Engine::Entity& e = Food();
    // The cut destroys the food, so its end is checked through a handle; the reference `e` must
    // not be used after the steps that follow the cut.
    const Engine::Handle<Engine::Entity> foodH(&e);
    auto* slicer = e.GetComponent<Engine::SliceableAsync>();
    ASSERT_TRUE(HoldUntilTouched());
    EXPECT_EQ(haptics->Played(), (std::vector<HapticKind>{HapticKind::LightImpact}));
    EXPECT_EQ(e.GetTransform().Parent(), nullptr);
    EXPECT_FALSE(e.GetComponent<Engine::Rigidbody>()->IsKinematic());
    EXPECT_FALSE(slicer->HasCut());  // asked for in the next frame, not in the contact's
    EXPECT_EQ(ActiveEffects().size(), 1u);  // the knife's effect on "Cutable" food
    Steps(1);
    EXPECT_TRUE(slicer->HasCut());
    // No new slice was begun on the blade, so the cut carries the starting id 0.
    EXPECT_EQ(slicer->LastSliceId(), 0);
    Steps(2);
    EXPECT_FALSE(foodH.Alive());
    Engine::Entity* positive = runtime.Scenes().FindEntity("Food_positive0");
    Engine::Entity* negative = runtime.Scenes().FindEntity("Food_negative0");
    ASSERT_NE(positive, nullptr);
    ASSERT_NE(negative, nullptr);
    // A second cut would have numbered its parts 1; their absence shows that one contact cuts
    // once.
    EXPECT_EQ(runtime.Scenes().FindEntity("Food_positive1"), nullptr);
    EXPECT_EQ(runtime.Scenes().FindEntity("Food_negative1"), nullptr);
    for (Engine::Entity* part : {positive, negative}) EXPECT_NE(part->GetComponent<Engine::Rigidbody>(), nullptr);
    // The plane x = 0.2 faces -X: the positive side is the part left of the knife.
    const auto [posLo, posHi] = XRange(*positive);
    // The block is 1 wide and centred on x = 0, so it spans -0.5 to 0.5. Cut at 0.2 it leaves a
    // part 0.7 wide and one 0.3 wide.
    const auto [negLo, negHi] = XRange(*negative);
    EXPECT_NEAR(posLo, -0.5f, 0.02f);
    EXPECT_NEAR(posHi, 0.2f, 0.02f);
    EXPECT_NEAR(negLo, 0.2f, 0.02f);
    EXPECT_NEAR(negHi, 0.5f, 0.02f);
    EXPECT_TRUE(game.raised.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(SliceTest, FinishMarkedFoodWinsInTheFrameOfTheContact) {
    Engine::Entity& e = Food(true, true);
    auto* slicer = e.GetComponent<Engine::SliceableAsync>();
    ASSERT_TRUE(HoldUntilTouched());
    // The win does not wait for the cut: both events are already raised while HasCut() is still
    // false.
    EXPECT_EQ(game.raised, (Journal{"won E", "ended E"}));
    EXPECT_FALSE(slicer->HasCut());
    EXPECT_TRUE(knife.body->IsKinematic());  // frozen by the ended event
    Steps(1);
    EXPECT_TRUE(slicer->HasCut());
}

TEST_F(SliceTest, WithoutASlicerTheFoodIsStillTappedDetachedAndWins) {
    Engine::Entity& e = Food(false, true);
    ASSERT_TRUE(HoldUntilTouched());
    EXPECT_EQ(e.GetTransform().Parent(), nullptr);
    EXPECT_EQ(game.raised, (Journal{"won E", "ended E"}));
    const Engine::Handle<Engine::Entity> foodH(&e);
    // Three steps are as long as the cutting test waits, from the contact until its food is gone.
    Steps(3);
    EXPECT_TRUE(foodH.Alive());  // nothing cut it
    EXPECT_TRUE(errors.empty());
}

// With nullParentAfterCut off, the contact leaves both the parent and the kinematic flag alone,
// yet the cut still follows in the next frame.
TEST_F(SliceTest, KeepingTheParentLeavesHierarchyAndBodyAsTheyAre) {
    Engine::Entity& e = Food(true, false, false);
    ASSERT_TRUE(HoldUntilTouched());
    EXPECT_EQ(e.GetTransform().Parent(), &shelf->GetTransform());
    EXPECT_TRUE(e.GetComponent<Engine::Rigidbody>()->IsKinematic());
    Steps(1);
    EXPECT_TRUE(e.GetComponent<Engine::SliceableAsync>()->HasCut());
}

TEST_F(SliceTest, FoodReadFromContentWithoutItsOptionalFieldsTakesTheDefaults) {
    // Shipped food sets every field; this one names none, so the behaviour's own defaults decide:
    // not a finish, and detached on the blade's contact with its body made dynamic.
    TestSupport::ContentDir content;
    content.Write("build.json", R"({"scenes": ["Food"]})");
    content.Write("scenes/Food.json", R"({"entities": [
        {"name": "Holder", "transform": {"position": [0.2, 6, 0]}, "children": [
          {"name": "Food", "tag": "Cutable", "components": [
            {"type": "PrimitiveMesh", "kind": "Box"},
            {"type": "BoxCollider", "isTrigger": true},
            {"type": "Rigidbody", "settings": {"isKinematic": true}},
            {"type": "SliceableAsync"},
            {"type": "KnifeSliceableAsync"}]}]}]})");
    // The type names in the JSON are looked up in this registry, so the physics, mesh, event and
    // gameplay types are registered before the scene is built.
    Engine::TypeRegistry registry;
    Engine::RegisterPhysicsTypes(registry);
    Engine::RegisterMeshTypes(registry);
    Relay::RegisterTypes(registry);
    GameAssets::Scripts::Gameplay::RegisterTypes(registry);
    Engine::ContentLoader loader(registry, content.Root());
    loader.BuildScene(*scene, "Food");
    Engine::Entity& e = *runtime.Scenes().FindEntity("Food");
    auto* read = e.GetComponent<KnifeSliceableAsync>();
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->isFinish);
    EXPECT_TRUE(read->nullParentAfterCut);
    Steps(1);

    ASSERT_TRUE(HoldUntilTouched());
    EXPECT_EQ(e.GetTransform().Parent(), nullptr);
    // The holder stands at x = 0.2 and the food at its local origin. Had detaching kept the local
    // position instead, x would now be 0.
    EXPECT_NEAR(e.GetTransform().Position().x, 0.2f, 1e-5f);  // the world pose is kept
    EXPECT_FALSE(e.GetComponent<Engine::Rigidbody>()->IsKinematic());
    EXPECT_TRUE(game.raised.empty());  // not a finish
    Steps(1);
    EXPECT_TRUE(e.GetComponent<Engine::SliceableAsync>()->HasCut());
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SliceTest, CutPointIsTheKnifeOriginAtTheFoodsHeightWhateverTheKnifeTurn) {
    Food();
    // The knife hangs at 9 and its blade point lies one unit below, hence 8. The cut point takes x
    // and z from there but its height, 6, from the food.
    EXPECT_EQ(blade->Origin(), Vector3(0.2f, 8, 0));
    EXPECT_EQ(food->GetCollisionPoint(*blade), Vector3(0.2f, 6, 0));
    // Turned a quarter about Z, the local point (0, -1, 0) lies one unit along world +X.
    knife.root->GetTransform().SetEulerAngles({0, 0, 90});
    const Vector3 o = blade->Origin();
    EXPECT_NEAR(o.x, 1.2f, 1e-5f);
    EXPECT_NEAR(o.y, 9, 1e-5f);
    // The turned blade point is at height 9, yet the cut point stays at the food's 6; only x
    // follows the turn.
    const Vector3 point = food->GetCollisionPoint(*blade);
    EXPECT_NEAR(point.x, 1.2f, 1e-5f);
    EXPECT_NEAR(point.y, 6, 1e-5f);
    EXPECT_NEAR(point.z, 0, 1e-5f);
}

TEST_F(SliceTest, SliceIdStaysZeroUntilANewSliceBegins) {
    EXPECT_EQ(blade->SliceID(), 0);
    // A fixed seed makes the ids repeatable, so the inequality checks below cannot fail by chance
    // on some runs.
    Engine::Random::InitState(3);
    blade->BeginNewSlice();
    const int first = blade->SliceID();
    EXPECT_NE(first, 0);
    blade->BeginNewSlice();
    EXPECT_NE(blade->SliceID(), first);
}

TEST_F(SliceTest, OnlyCutableFoodGetsTheKnifesEffect) {
    // Stands right under the knife like the food, but without the "Cutable" tag.
    Engine::Entity& other = Make("Block", {0.2f, 6, 0});
    other.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.isTrigger = true});
    other.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
    Press();
    Steps(80);
    // Shows that the knife did get past the block at 6; otherwise the two empty lists would prove
    // nothing.
    EXPECT_LT(knife.root->GetTransform().Position().y, 5.0f);
    EXPECT_TRUE(ActiveEffects().empty());
    EXPECT_TRUE(haptics->Played().empty());
}
