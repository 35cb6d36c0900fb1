// Moving obstacles: where they are is a pure function of game time, and the body follows.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/levelcontent/MovingObstacle.h"
#include "game/levelcontent/Registration.h"

using GameAssets::Scripts::LevelContent::MovingObstacle;

namespace {

struct ObstacleWorld {
    ObstacleWorld() {
        Engine::PhysicsWorld::Of(runtime);
        scene = &runtime.Scenes().CreateScene("Level");
    }
    ~ObstacleWorld() { runtime.Scenes().UnloadAll(); }
    MovingObstacle& Make(const Engine::Vector3& at, float distance, float period, float phase, bool body = true) {
        Engine::Entity& e = scene->CreateEntity("Obstacle");
        e.SetActive(false);
        e.GetTransform().SetPosition(at);
        if (body) {
            e.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {1, 0.4f, 1}});
            e.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
        }
        auto& o = e.AddComponent<MovingObstacle>();
        o.distance = distance;
        o.period = period;
        o.phase = phase;
        e.SetActive(true);
        return o;
    }
    void Steps(int n) { runtime.RunFrames(n, runtime.GetTime().fixedDeltaTime); }

    Engine::Runtime runtime;
    Engine::Scene* scene = nullptr;
};

}  // namespace

TEST(MovingObstacle, FollowsASineOfGameTimeFromItsFirstActivation) {
    struct Case {
        float distance, period, phase;
    };
    for (const Case c : {Case{1.5f, 2.0f, 0.0f}, Case{2.0f, 1.6f, 0.25f}, Case{0.8f, 3.0f, 0.6f}}) {
        SCOPED_TRACE(c.phase);
        ObstacleWorld w;
        w.runtime.Start();
        MovingObstacle& o = w.Make({0, 5, 0}, c.distance, c.period, c.phase);
        const double start = Engine::Time::GameTime();
        EXPECT_NEAR(o.GetTransform().Position().x, c.distance * std::sin(2 * std::numbers::pi * c.phase), 1e-4);
        // The prediction made now matches where it is after stepping there.
        const double later = start + 0.5;
        const Engine::Vector3 predicted = o.PositionAt(later);
        while (Engine::Time::GameTime() < later - 1e-9) w.Steps(1);
        const double t = Engine::Time::GameTime() - start;
        const float expected = c.distance * static_cast<float>(std::sin(2 * std::numbers::pi * (t / c.period + c.phase)));
        EXPECT_NEAR(o.GetTransform().Position().x, expected, 1e-3);
        EXPECT_NEAR(o.GetTransform().Position().y, 5, 1e-5) << "it moves along its axis only";
        EXPECT_NEAR(predicted.x, o.PositionAt(later).x, 1e-5) << "asking does not change the answer";
        EXPECT_NEAR(o.GetEntity().GetComponent<Engine::Rigidbody>()->Position().x, o.GetTransform().Position().x, 1e-4);
    }
}

TEST(MovingObstacle, ANonPositivePeriodOrAZeroAxisKeepsItStill) {
    ObstacleWorld w;
    w.runtime.Start();
    MovingObstacle& still = w.Make({1, 2, 0}, 2, 0, 0.25f, false);
    MovingObstacle& noAxis = w.Make({3, 2, 0}, 2, 2, 0.25f, false);
    noAxis.axis = {0, 0, 0};
    w.Steps(30);
    EXPECT_EQ(still.GetTransform().Position(), Engine::Vector3(1, 2, 0));
    EXPECT_EQ(noAxis.GetTransform().Position(), Engine::Vector3(3, 2, 0));
}

TEST(MovingObstacle, ContentCanCreateAndSetIt) {
    Engine::TypeRegistry registry;
    GameAssets::Scripts::LevelContent::RegisterTypes(registry);
    const Engine::TypeInfo* info = registry.Find("MovingObstacle");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->CanCreate());
    for (const char* field : {"axis", "distance", "period", "phase"}) EXPECT_NE(info->FindField(field), nullptr) << field;
}
