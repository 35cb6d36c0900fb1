/*
 * Tests a pool that builds inactive copies of templates up front, lends them out by template name
 * and takes them back. A pool is configured while inactive, then activated and run for one frame,
 * after which PooledItems shows the copies of each entry in order. A copy is free when it is not
 * active in the hierarchy, so activating, deactivating and reparenting are what change its state.
 * When none is free, poolExpand decides between a new copy and null.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "engine/content/EntityTemplate.h"
#include "engine/core/Errors.h"
#include "game/services/PoolingSystem.h"

using Engine::Entity;
using Engine::EntityTemplate;
using Engine::Vector3;
using GameAssets::Scripts::PoolingSystem;

namespace {

class PoolTest : public ServicesGameTest::ServicesFixture {
protected:
    // The vector owns each template through a pointer, so the returned reference stays valid as
    // more are added. Calling twice with one name gives two separate templates.
    EntityTemplate& Template(const std::string& name, Vector3 at = {0, 0, 0}) {
        templates.push_back(EntityTemplate::FromBuilder(name, [at](Entity& e) { e.GetTransform().SetPosition(at); }));
        return *templates.back();
    }
    /// A pool on its own entity with the given entries; its first frame runs.
    PoolingSystem& Pool(std::vector<std::pair<EntityTemplate*, int>> entries, int defaultAmount = 10, bool expand = true) {
        Entity& e = scene->CreateEntity("Pool");
        // Off the origin on purpose: a copy that kept its local instead of its world position
        // under the pool would be off by 5 in x.
        e.GetTransform().SetPosition({5, 0, 0});
        // The entries and settings have to be in place before activation, since the pool builds
        // its copies from them.
        e.SetActive(false);
        PoolingSystem& p = e.AddComponent<PoolingSystem>();
        for (auto& [tpl, amount] : entries) p.poolingItems.push_back({tpl, amount});
        p.defaultPoolAmount = defaultAmount;
        p.poolExpand = expand;
        e.SetActive(true);
        Frames(1);
        return p;
    }
    std::vector<std::unique_ptr<EntityTemplate>> templates;
};

}  // namespace

TEST_F(PoolTest, BuildsUpFrontCopiesInactiveUnderThePool) {
    struct Case {
        int amount, defaultAmount;
        std::size_t expected;
    };
    // A positive amount wins over the default (3 against 10 gives 3), while zero and negative
    // amounts fall back to it (-2 with default 4 gives 4). With both zero the entry starts empty.
    for (const Case& c : {Case{3, 10, 3}, Case{0, 10, 10}, Case{-2, 4, 4}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << ", default " << c.defaultAmount);
        PoolingSystem& p = Pool({{&Template("Fx", {1, 2, 3}), c.amount}}, c.defaultAmount);
        const auto copies = p.PooledItems(0);
        EXPECT_EQ(copies.size(), c.expected);
        for (Entity* copy : copies) {
            ASSERT_NE(copy, nullptr);
            EXPECT_FALSE(copy->ActiveSelf());
            EXPECT_EQ(copy->GetTransform().Parent(), &p.GetTransform());
            EXPECT_EQ(copy->GetTransform().Position(), Vector3(1, 2, 3));  // world pose kept
        }
    }
}

TEST_F(PoolTest, PublishesWhenCreated) {
    PoolingSystem& p = Pool({});
    EXPECT_EQ(PoolingSystem::Instance(), &p);
}

TEST_F(PoolTest, HandsOutTheFirstFreeCopyByExactTemplateName) {
    PoolingSystem& p = Pool({{&Template("Fx"), 2}});
    const auto copies = p.PooledItems(0);
    // GetPooledItem reserves nothing: the copy stays inactive and therefore free, which is why the
    // InstantiateItem below gets the same one.
    Entity* first = p.GetPooledItem("Fx");
    EXPECT_EQ(first, copies[0]);
    EXPECT_FALSE(first->ActiveSelf());  // handed out inactive
    EXPECT_EQ(p.InstantiateItem("Fx"), copies[0]);
    EXPECT_TRUE(copies[0]->ActiveInHierarchy());
    // The first copy is now active, so the search moves on to the second.
    EXPECT_EQ(p.InstantiateItem("Fx"), copies[1]);
    // Names are compared with case, and an unknown name gives null even though this pool may
    // expand.
    EXPECT_EQ(p.GetPooledItem("fx"), nullptr);
    EXPECT_EQ(p.GetPooledItem("Other"), nullptr);
    // A deactivated copy is free again.
    copies[0]->SetActive(false);
    EXPECT_EQ(p.GetPooledItem("Fx"), copies[0]);
}

TEST_F(PoolTest, AllInUseExpandsAtTheEndOrRefuses) {
    PoolingSystem& grows = Pool({{&Template("Fx"), 1}});
    grows.InstantiateItem("Fx");
    // The single copy is in use, so this lookup itself adds a second one to the end of the entry.
    Entity* extra = grows.GetPooledItem("Fx");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(grows.PooledItems(0).size(), 2u);
    EXPECT_EQ(grows.PooledItems(0).back(), extra);
    EXPECT_FALSE(extra->ActiveSelf());
    EXPECT_EQ(extra->GetTransform().Parent(), &grows.GetTransform());

    PoolingSystem& fixed = Pool({{&Template("Fx"), 1}}, 10, false);
    Entity* only = fixed.InstantiateItem("Fx", {1, 1, 1});
    EXPECT_EQ(fixed.GetPooledItem("Fx"), nullptr);
    // With expansion off, each overload has to return null before it touches a position, rotation
    // or parent.
    EXPECT_EQ(fixed.InstantiateItem("Fx"), nullptr);
    EXPECT_EQ(fixed.InstantiateItem("Fx", {9, 9, 9}), nullptr);
    EXPECT_EQ(fixed.InstantiateItem("Fx", {9, 9, 9}, Engine::EulerToQuaternion({0, 90, 0})), nullptr);
    EXPECT_EQ(fixed.InstantiateItem("Fx", {9, 9, 9}, Engine::EulerToQuaternion({0, 90, 0}), grows.GetTransform()),
              nullptr);
    EXPECT_EQ(fixed.PooledItems(0).size(), 1u);
    // The refused calls must not have moved the copy that is in use.
    EXPECT_EQ(only->GetTransform().Position(), Vector3(1, 1, 1));
}

TEST_F(PoolTest, EmptyEntryExpandsOnlyWhenAllowed) {
    // Both the amount and the default are zero, so the first request has no copy to look at and
    // depends on expansion alone.
    PoolingSystem& grows = Pool({{&Template("Fx"), 0}}, 0, true);
    EXPECT_NE(grows.GetPooledItem("Fx"), nullptr);
    EXPECT_EQ(grows.PooledItems(0).size(), 1u);
    PoolingSystem& fixed = Pool({{&Template("Fx"), 0}}, 0, false);
    EXPECT_EQ(fixed.GetPooledItem("Fx"), nullptr);
    EXPECT_TRUE(fixed.PooledItems(0).empty());
}

TEST_F(PoolTest, OnlyTheFirstEntryOfANameIsUsed) {
    EntityTemplate& a = Template("Fx");
    EntityTemplate& b = Template("Fx");
    PoolingSystem& p = Pool({{&a, 1}, {&b, 3}});
    p.InstantiateItem("Fx");
    // The first entry's one copy is taken. The pool grows that entry to two copies although the
    // second entry of the same name has three free ones.
    Entity* next = p.InstantiateItem("Fx");
    const auto second = p.PooledItems(1);
    EXPECT_EQ(std::find(second.begin(), second.end(), next), second.end());
    EXPECT_EQ(p.PooledItems(0).size(), 2u);
}

TEST_F(PoolTest, OverloadsPlaceRotateAndParentBeforeActivating) {
    PoolingSystem& p = Pool({{&Template("Fx"), 4}});
    Entity& holder = scene->CreateEntity("Holder");
    // The offset shows up a position wrongly applied as local: the parented copy would then be at
    // y 18 instead of 8.
    holder.GetTransform().SetPosition({0, 10, 0});
    const auto turned = Engine::EulerToQuaternion({0, 90, 0});

    Entity* placed = p.InstantiateItem("Fx", {1, 2, 3});
    EXPECT_EQ(placed->GetTransform().Position(), Vector3(1, 2, 3));
    Entity* rotated = p.InstantiateItem("Fx", {4, 5, 6}, turned);
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared, not its sign.
    EXPECT_NEAR(std::abs(glm::dot(rotated->GetTransform().Rotation(), turned)), 1.0f, 1e-5f);
    Entity* parented = p.InstantiateItem("Fx", {7, 8, 9}, turned, holder.GetTransform());
    EXPECT_EQ(parented->GetTransform().Parent(), &holder.GetTransform());
    const Vector3 at = parented->GetTransform().Position();
    // Converting between world and local space under the holder can round, hence the tolerance.
    EXPECT_NEAR(at.x, 7, 1e-4f);
    EXPECT_NEAR(at.y, 8, 1e-4f);
    EXPECT_NEAR(at.z, 9, 1e-4f);
    EXPECT_TRUE(parented->ActiveInHierarchy());
    // Under a parent and active: not handed out again.
    EXPECT_NE(p.GetPooledItem("Fx"), parented);

    // The single-argument form leaves a copy where it was last left.
    placed->SetActive(false);
    // The freed copy comes first in the entry, so it is found before the unused fourth one.
    Entity* again = p.InstantiateItem("Fx");
    EXPECT_EQ(again, placed);
    EXPECT_EQ(again->GetTransform().Position(), Vector3(1, 2, 3));
}

TEST_F(PoolTest, ActiveCopyUnderAnInactiveParentCountsAsFree) {
    PoolingSystem& p = Pool({{&Template("Fx"), 1}});
    Entity& hidden = scene->CreateEntity("Hidden");
    hidden.SetActive(false);
    Entity* copy = p.InstantiateItem("Fx", {0, 0, 0}, {1, 0, 0, 0}, hidden.GetTransform());
    EXPECT_TRUE(copy->ActiveSelf());
    // The copy's own flag is on, but its parent keeps it inactive in the hierarchy, and that is
    // what the pool looks at. It is handed out again although it was not returned.
    EXPECT_EQ(p.GetPooledItem("Fx"), copy);
}

TEST_F(PoolTest, DestroyItemReturnsTheCopyAfterItsDuration) {
    // Expansion is off, so the last lookup can succeed only with the returned copy, not a new one.
    PoolingSystem& p = Pool({{&Template("Fx"), 1}}, 10, false);
    Entity& holder = scene->CreateEntity("Holder");
    Entity* copy = p.InstantiateItem("Fx", {3, 3, 3}, {1, 0, 0, 0}, holder.GetTransform());
    p.DestroyItem(*copy, 0.1f);
    Frames(3);  // 0.06 s
    EXPECT_TRUE(copy->ActiveSelf());
    // Six frames make 0.12 s, past the 0.1 s duration.
    Frames(3);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_EQ(copy->GetTransform().Parent(), &p.GetTransform());
    // Going back under the pool keeps the world position, although the pool itself is at x 5.
    EXPECT_EQ(copy->GetTransform().Position(), Vector3(3, 3, 3));
    EXPECT_EQ(p.GetPooledItem("Fx"), copy);
}

TEST_F(PoolTest, DestroyItemNeverFiresAfterThePoolIsGone) {
    PoolingSystem& p = Pool({{&Template("Fx"), 1}});
    Entity& other = scene->CreateEntity("Loose");
    // This entity did not come from the pool; a return that still fired would deactivate it and
    // put it under the pool's transform.
    p.DestroyItem(other, 0.05f);
    runtime.Destroy(p.GetEntity());
    // 0.12 s, well past the 0.05 s at which the return was due.
    Frames(6);
    EXPECT_TRUE(other.ActiveSelf());
    EXPECT_EQ(other.GetTransform().Parent(), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PoolTest, InstanceWithoutALivePoolIsAnErrorNamingIt) {
    PoolingSystem& p = Pool({});
    // Immediate destruction, so the lookup below runs with no pool left and no frame in between.
    runtime.DestroyImmediate(p.GetEntity());
    try {
        PoolingSystem::Instance();
        FAIL() << "expected NotPublishedError";
    } catch (const Engine::NotPublishedError& e) {
        EXPECT_NE(std::string(e.what()).find("PoolingSystem"), std::string::npos) << e.what();
    }
}
