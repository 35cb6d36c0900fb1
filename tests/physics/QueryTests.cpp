/*
 * Casts rays along z through a fixed row of boxes and checks which collider answers, depending on
 * layer mask, trigger setting, length and direction. The same row serves pointer presses, a
 * collider moved by code and the static facade. No test here runs a physics step, so queries have
 * to see colliders as they stand right after creation or a move.
 */
#include "PhysicsFixture.h"

using namespace Engine;
using PhysicsTest::ContactJournal;
using PhysicsTest::Only;
using PhysicsTest::PhysicsFixture;

namespace {

// Three boxes stacked along z in front of a camera at z = -10: near on layer 3, a trigger, far on 0.
struct Rays : PhysicsFixture {
    // The boxes are 1 wide, so their front faces lie at z = -0.5 (near), -3.5 (zone) and 4.5
    // (far). From z = -10 that gives the distances 9.5, 6.5 and 14.5 used below.
    Rays() {
        near = &Make("Near", {0, 0, 0});
        near->SetLayer(3);
        near->AddComponent<BoxCollider>();
        near->AddComponent<ContactJournal>(journal, "near");
        zone = &Make("Zone", {0, 0, -3});
        zone->AddComponent<BoxCollider>(BoxColliderDef{.isTrigger = true});
        far = &Make("Far", {0, 0, 5});
        far->AddComponent<BoxCollider>();
        far->AddComponent<ContactJournal>(journal, "far");
    }
    Entity* near = nullptr;
    Entity* zone = nullptr;
    Entity* far = nullptr;
};

struct RayCase {
    const char* name;
    std::uint32_t mask;
    bool triggers;
    const char* expected;  // entity name, or "" for no hit
    float distance;
};

class RayMasks : public Rays, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayMasks, FindTheClosestColliderOnTheAskedLayers) {
    const RayCase& c = GetParam();
    // The direction has length 2 while the expected distances are in world units, so a distance
    // counted in multiples of the direction would fail.
    const auto hit = world->Raycast({0, 0, -10}, {0, 0, 2}, 100, c.mask, c.triggers);
    if (std::string(c.expected).empty()) {
        EXPECT_FALSE(hit);
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->GetEntity().Name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
}

// In DefaultLayerOnly, for example, the mask drops Near and the trigger flag drops Zone, which
// leaves Far at 14.5. The lambda turns each name into a test name, so names must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayMasks,
    ::testing::Values(RayCase{"AllLayersWithTriggers", kAllLayers, true, "Zone", 6.5f},
                      RayCase{"AllLayersWithoutTriggers", kAllLayers, false, "Near", 9.5f},
                      RayCase{"DefaultLayerOnly", 1u << 0, false, "Far", 14.5f},
                      RayCase{"AnEmptyLayer", 1u << 9, true, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rays, StopsAtTheMaximumDistance) {
    // The first surface is the trigger's at 6.5: a length of 6 falls short and 7 reaches it, which
    // also shows that triggers count by default.
    EXPECT_FALSE(world->Raycast({0, 0, -10}, {0, 0, 1}, 6.0f));
    EXPECT_TRUE(world->Raycast({0, 0, -10}, {0, 0, 1}, 7.0f));
    EXPECT_FALSE(world->Raycast({0, 0, -10}, {0, 0, 0}, 7.0f)) << "no direction, no ray";
}

TEST_F(Rays, PointerPressReachesOnlyTheBehavioursOfTheHitEntity) {
    // The mask lets the ray pass the nearer zone, which is not on layer 3.
    const auto onNear = world->PointerPress({0, 0, -10}, {0, 0, 1}, 100, 1u << 3);
    ASSERT_TRUE(onNear);
    EXPECT_EQ(Only(journal, "near:"), std::vector<std::string>{"near: pointer press"});
    EXPECT_TRUE(Only(journal, "far:").empty());
    // Triggers take presses too: this one stops the ray, and it has no behaviour to tell.
    const auto onZone = world->PointerPress({0, 0, -10}, {0, 0, 1}, 100);
    ASSERT_TRUE(onZone);
    EXPECT_EQ(&onZone->collider->GetEntity(), zone);
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(Rays, SeeAColliderMovedSinceTheLastStep) {
    // The front face is now at z = 49.5, which is 29.5 from the ray's start at z = 20.
    far->GetTransform().SetPosition({0, 0, 50});
    const auto hit = world->Raycast({0, 0, 20}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetEntity(), far);
    EXPECT_NEAR(hit->distance, 29.5f, 1e-3f);
}

TEST_F(Rays, ThroughTheFacadeOfTheCurrentRun) {
    const auto hit = Physics::Raycast({0, 0, -10}, {0, 0, 1}, 100, 1u << 3);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetEntity(), near);
}

}  // namespace
