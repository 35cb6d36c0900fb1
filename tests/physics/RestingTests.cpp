// Bodies at rest: a pair that keeps still keeps its contact points from step to step, the solver stops
// once it has settled, and static colliders rest (their bounds follow only when code moves them). Resting
// stays put, and anything that moves a resting pair (a slow roll, its support moved away, a new body
// landing) is searched afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace Engine;
using namespace PhysicsTest;

namespace {

class Resting : public PhysicsFixture {
protected:
    Rigidbody& Block(const std::string& name, const Vector3& position, float size = 0.4f) {
        Entity& e = Make(name, position);
        e.AddComponent<BoxCollider>(BoxColliderDef{.size = {size, size, size}});
        return e.AddComponent<Rigidbody>();
    }
    // A floor 2 m wide whose top is at y = 0 and whose edges are 1 m either side of `x`.
    Entity& Ledge(float x = 0) {
        Entity& e = Make("Ledge", {x, -0.5f, 0});
        e.AddComponent<BoxCollider>(BoxColliderDef{.size = {2, 1, 2}});
        return e;
    }
};

}  // namespace

TEST_F(Resting, AStackStaysPutAndKeepsTouchingItsSupportEveryStep) {
    // One block and three stacked, side by side on ledges of their own.
    struct Case {
        const char* name;
        int blocks;
        float x;
        float drift;  // sideways, over the 10 s: Bullet's box stacks creep by a couple of centimetres
    };
    const std::vector<Case> cases{{"one block", 1, 0, 1e-3f}, {"three stacked", 3, 10, 0.04f}};
    std::vector<std::vector<Rigidbody*>> stacks;
    std::vector<std::vector<std::string>> lines(cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Ledge(cases[k].x);
        stacks.emplace_back();
        for (int i = 0; i < cases[k].blocks; ++i)
            stacks.back().push_back(&Block(std::string(cases[k].name) + std::to_string(i), {cases[k].x, 0.2f + 0.4f * static_cast<float>(i), 0}));
        stacks.back().front()->GetEntity().AddComponent<ContactJournal>(lines[k], "bottom");
    }
    Steps(50);
    for (auto& l : lines) l.clear();
    Steps(500);  // 10 s of rest
    EXPECT_TRUE(errors.empty());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        for (std::size_t i = 0; i < stacks[k].size(); ++i) {
            EXPECT_NEAR(stacks[k][i]->Position().y, 0.2f + 0.4f * static_cast<float>(i), 2e-3f);
            EXPECT_NEAR(stacks[k][i]->Position().x, cases[k].x, cases[k].drift);
        }
        // A stay every step, no end and no second begin.
        EXPECT_EQ(Only(lines[k], "bottom: collision stay Ledge").size(), 500u);
        EXPECT_TRUE(Only(lines[k], "bottom: collision end").empty());
        EXPECT_TRUE(Only(lines[k], "bottom: collision begin").empty());
    }
}

TEST_F(Resting, ABallRollingSlowerThanTheStillnessBoundStillRollsOverTheEdge) {
    Ledge();
    Entity& e = Make("Ball", {0.7f, 0.2f, 0});
    e.AddComponent<SphereCollider>(SphereColliderDef{.radius = 0.2f});
    Rigidbody& ball = e.AddComponent<Rigidbody>();
    Steps(50);
    // 2 cm/s, turning 0.1 rad/s: 0.4 mm and 2 mrad a step, under what a pair may move and keep its points.
    for (int i = 0; i < 2000 && ball.Position().y > -0.5f; ++i) {
        if (ball.Position().y > 0.15f) {
            ball.SetVelocity({0.02f, ball.Velocity().y, 0});
            ball.SetAngularVelocity({0, 0, -0.1f});
        }
        Steps(1);
        if (ball.Position().x < 0.9f) ASSERT_GT(ball.Position().y, 0.19f) << "sank into the ledge at x = " << ball.Position().x;
    }
    EXPECT_LT(ball.Position().y, -0.5f);  // rolled over the edge and fell
    EXPECT_GT(ball.Position().x, 1.0f);
}

TEST_F(Resting, ABlockFallsWhenItsSupportIsMovedAwayAndBlocksLandOnTheSupportWhereItIsNow) {
    Entity& ledge = Ledge();
    Rigidbody& first = Block("First", {0, 0.2f, 0});
    Steps(50);
    // The (static) support moved away by code, sideways and down: the block falls.
    ledge.GetTransform().SetPosition({4, -1.5f, 0});
    Steps(50);
    EXPECT_LT(first.Position().y, -2.0f);
    // A block dropped where the support is now lands on it, and one dropped on that block rests on it.
    Rigidbody& lower = Block("Lower", {4, -0.5f, 0});
    Steps(100);
    EXPECT_NEAR(lower.Position().y, -0.8f, 2e-3f);
    Rigidbody& upper = Block("Upper", {4.05f, -0.1f, 0});
    Steps(150);
    EXPECT_NEAR(lower.Position().y, -0.8f, 2e-3f);
    EXPECT_NEAR(upper.Position().y, -0.4f, 3e-3f);
    EXPECT_LT(glm::length(upper.Velocity()), 1e-2f);
    EXPECT_TRUE(errors.empty());
}
