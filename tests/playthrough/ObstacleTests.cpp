// Moving obstacles: where they are is a pure function of game time in each pattern, the body follows,
// and they telegraph before they move into the knife's way; and a gravity scale's pull.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/levelcontent/GravityScale.h"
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

TEST(MovingObstacle, ASlideRestsInTheWayWindsUpAndSlidesAside) {
    ObstacleWorld w;
    w.runtime.Start();
    // Resting in the knife's column (x = 0) for its pause, then beside it: a track from 0 to 1.4.
    MovingObstacle& o = w.Make({0.7f, 5, 0}, 0.7f, 4.0f, 0.5f);
    o.motion = GameAssets::Scripts::LevelContent::ObstacleMotion::Slide;
    o.pause = 1.2f;
    o.warning = 0.5f;
    const double start = Engine::Time::GameTime();
    struct Case {
        double at;
        float x;
        float tolerance;
    };
    for (const Case c : {Case{0.0, 0.0f, 1e-4f}, Case{0.6, 0.0f, 1e-4f}, Case{1.6, 0.7f, 1e-3f}, Case{2.0, 1.4f, 1e-4f},
                         Case{2.5, 1.4f, 1e-4f}, Case{4.0, 0.0f, 1e-4f}})
        EXPECT_NEAR(o.PositionAt(start + c.at).x, c.x, c.tolerance) << c.at;
    // The wind-up backs off away from where it is going before it goes.
    EXPECT_LT(o.PositionAt(start + 0.95).x, -0.01f);
    // It telegraphs only while out of the way and about to come in: not at rest in the way, not long
    // before, and for the last half second before it enters.
    EXPECT_FALSE(o.WarnsAt(start + 0.5));
    EXPECT_FALSE(o.WarnsAt(start + 2.5));
    EXPECT_TRUE(o.WarnsAt(start + 3.3));
}

TEST(MovingObstacle, ATurningBarReachesAsFarAsItsBoxTurned) {
    ObstacleWorld w;
    w.runtime.Start();
    Engine::Entity& e = w.scene->CreateEntity("Bar");
    e.SetActive(false);
    e.GetTransform().SetPosition({1, 5, 0});
    e.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {2, 0.4f, 1}});
    auto& o = e.AddComponent<MovingObstacle>();
    o.motion = GameAssets::Scripts::LevelContent::ObstacleMotion::Rotate;
    o.period = 4;
    e.SetActive(true);
    const double start = Engine::Time::GameTime();
    EXPECT_NEAR(o.BoundsAt(start).half.x, 1.0f, 1e-4);
    EXPECT_NEAR(o.BoundsAt(start + 1).half.x, 0.2f, 1e-4) << "a quarter turn stands it up";
    EXPECT_NEAR(o.BoundsAt(start + 1).half.y, 1.0f, 1e-4);
    EXPECT_TRUE(o.InColumnAt(start, 0.05f));
    EXPECT_FALSE(o.InColumnAt(start + 1, 0.05f));
    EXPECT_NEAR(o.ReachHalfHeight(), std::hypot(1.0f, 0.2f), 1e-4);
    // The entity turns with it.
    w.Steps(60);
    const double now = Engine::Time::GameTime();
    const Engine::Vector3 seen = o.GetTransform().Rotation() * Engine::Vector3(1, 0, 0);
    const Engine::Vector3 asked = o.LocalRotationAt(now) * Engine::Vector3(1, 0, 0);
    EXPECT_NEAR(seen.x, asked.x, 1e-4);
    EXPECT_NEAR(seen.y, asked.y, 1e-4);
}

namespace {
// Obstacles of every pattern, parents turned and scaled, for the answers that pass over samples a
// speed bound proves out: each must be that of testing every sample.
struct SampledCase {
    const char* what;
    GameAssets::Scripts::LevelContent::ObstacleMotion motion;
    float distance, period, phase, pause, warning;
    Engine::Vector3 at;
    Engine::Vector3 parentTurn;  // degrees; no parent when zero and unscaled
    float parentScale;
    Engine::Vector3 size;
};

const std::vector<SampledCase>& SampledCases() {
    using GameAssets::Scripts::LevelContent::ObstacleMotion;
    static const std::vector<SampledCase> cases{
        {"swing across", ObstacleMotion::Swing, 1.7f, 4.0f, 0.85f, 0, 0.5f, {0, 8, 0}, {}, 1, {1.2f, 0.4f, 1}},
        {"fast wide swing, long warning", ObstacleMotion::Swing, 3.0f, 1.3f, 0.1f, 0, 1.0f, {0.4f, 3, 0}, {}, 1, {0.6f, 0.4f, 1}},
        {"swing beside the column", ObstacleMotion::Swing, 1.0f, 3.0f, 0.0f, 0, 0.5f, {1.55f, 2, 0}, {}, 1, {1, 0.4f, 1}},
        {"swing under a turned, scaled parent", ObstacleMotion::Swing, 1.2f, 2.5f, 0.3f, 0, 0.5f, {0.3f, 1, 0}, {0, 0, 35}, 1.5f, {1, 0.4f, 1}},
        {"swing under a parent turned about Y", ObstacleMotion::Swing, 1.5f, 3.0f, 0.6f, 0, 0.4f, {0, 1, 0.5f}, {0, 60, 10}, 0.8f, {1.2f, 0.4f, 1}},
        {"gate with rests", ObstacleMotion::Slide, 0.7f, 5.0f, 0.5f, 1.7f, 0.5f, {0.7f, 9, 0}, {}, 1, {1.2f, 0.4f, 1}},
        {"gate without rests", ObstacleMotion::Slide, 1.4f, 4.4f, 0.2f, 0, 0.5f, {1.4f, 4, 0}, {}, 1, {1.2f, 0.4f, 1}},
        {"gate that only rests and jumps", ObstacleMotion::Slide, 1.0f, 3.0f, 0.1f, 2.0f, 0.5f, {1.0f, 4, 0}, {}, 1, {1.2f, 0.4f, 1}},
        {"gate under a turned parent", ObstacleMotion::Slide, 0.7f, 4.6f, 0.5f, 1.5f, 0.5f, {0.7f, 2, 0}, {0, 0, -20}, 1.2f, {1.2f, 0.4f, 1}},
        {"turning bar", ObstacleMotion::Rotate, 0, 6.0f, 0.25f, 0, 0.5f, {0.9f, 7.5f, 0}, {}, 1, {2.2f, 0.4f, 1}},
        {"fast turning bar under a turned parent", ObstacleMotion::Rotate, 0, 1.5f, 0.0f, 0, 0.5f, {0.8f, 1, 0}, {20, 0, 15}, 1.3f, {2.0f, 0.4f, 1}},
        {"still swing", ObstacleMotion::Swing, 0, 2.0f, 0.0f, 0, 0.5f, {0.2f, 1, 0}, {}, 1, {1, 0.4f, 1}},
    };
    return cases;
}

MovingObstacle& MakeSampled(ObstacleWorld& w, const SampledCase& c) {
    Engine::Entity& e = w.scene->CreateEntity("Obstacle");
    e.SetActive(false);
    if (c.parentTurn != Engine::Vector3(0) || c.parentScale != 1) {
        Engine::Entity& parent = w.scene->CreateEntity("Parent");
        parent.GetTransform().SetPosition({0.1f, 0.2f, 0});
        parent.GetTransform().SetRotation(Engine::Quaternion(glm::radians(c.parentTurn)));
        parent.GetTransform().SetLocalScale(Engine::Vector3(c.parentScale));
        e.GetTransform().SetParent(&parent.GetTransform(), false);
    }
    e.GetTransform().SetLocalPosition(c.at);
    e.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = c.size});
    auto& o = e.AddComponent<MovingObstacle>();
    o.motion = c.motion;
    o.distance = c.distance;
    o.period = c.period;
    o.phase = c.phase;
    o.pause = c.pause;
    o.warning = c.warning;
    e.SetActive(true);
    return o;
}

// Runs `check(case, obstacle, start time)` on each sampled obstacle, made in a world of its own.
template <class Check>
void ForEachSampled(Check check) {
    for (const SampledCase& c : SampledCases()) {
        SCOPED_TRACE(c.what);
        ObstacleWorld w;
        w.runtime.Start();
        MovingObstacle& o = MakeSampled(w, c);
        check(c, o, Engine::Time::GameTime());
    }
}
}  // namespace

TEST(MovingObstacle, TheTelegraphAnswersAsTheWalkOverEveryLookAheadSampleDoes) {
    // The look-ahead passes over samples that cannot be in the column; whatever the pattern, the
    // parent's turn and scale, its answer must be that of testing every sample.
    constexpr double kLookStep = 1.0 / 120.0;  // the telegraph's sampling step
    int warned = 0, quiet = 0;
    ForEachSampled([&](const SampledCase& c, MovingObstacle& o, double start) {
        // Two periods at a step that is no multiple of the sampling step, so the samples fall everywhere.
        for (double t = start; t < start + 2 * c.period; t += 1.0 / 97.0) {
            bool walk = false;
            if (!o.InColumnAt(t, 0))
                for (double s = kLookStep; s <= o.warning && !walk; s += kLookStep) walk = o.InColumnAt(t + s, 0);
            ASSERT_EQ(o.WarnsAt(t), walk) << "at " << t - start << " s";
            (walk ? warned : quiet)++;
        }
    });
    EXPECT_GT(warned, 100);
    EXPECT_GT(quiet, 100);
}

TEST(MovingObstacle, ACrossingIsClearOfASpanAsTheWalkOverEverySampleSays) {
    // The bot's question for a knife crossing an obstacle's height: clear of the blade's span at every
    // half step of the crossing. Spans in the middle, beside and far out, short and long crossings.
    struct Span {
        float min, max;
    };
    const Span spans[] = {{-0.3f, 0.3f}, {0.4f, 0.9f}, {-1.8f, -1.2f}, {1.0f, 1.1f}};
    const double crossings[] = {0.1, 0.6};
    const float step = 0.02f / 2, pad = 0.05f;  // half a physics step, the bot's margin
    int clear = 0, blocked = 0;
    ForEachSampled([&](const SampledCase& c, MovingObstacle& o, double start) {
        const MovingObstacle::BoxPose pose = o.BoxPoseNow();
        for (double now = start; now < start + 2 * c.period; now += 1.0 / 97.0)
            for (const Span& span : spans)
                for (const double to : crossings) {
                    bool walk = true;
                    for (double t = 0; t <= to && walk; t += step) {
                        const auto b = o.BoundsAt(now + t);
                        const float lo = b.centre.x - b.half.x, hi = b.centre.x + b.half.x;
                        walk = !(lo < span.max + pad && span.min < hi + pad);
                    }
                    ASSERT_EQ(o.ClearOfSpanX(now, 0, to, step, span.min, span.max, pad, pose), walk)
                        << "at " << now - start << " s, span " << span.min << ".." << span.max << ", for " << to << " s";
                    (walk ? clear : blocked)++;
                }
    });
    EXPECT_GT(clear, 1000);
    EXPECT_GT(blocked, 1000);
}

TEST(GravityScale, PullsTheBodyScaleTimesTheWorldsGravityAsItIsNow) {
    ObstacleWorld w;
    w.runtime.Start();
    auto body = [&](const char* name, float x, float scale) -> Engine::Rigidbody& {
        Engine::Entity& e = w.scene->CreateEntity(name);
        e.GetTransform().SetPosition({x, 50, 0});
        e.AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {0.2f, 0.2f, 0.2f}});
        auto& rb = e.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{});
        if (scale != 1) e.AddComponent<GameAssets::Scripts::LevelContent::GravityScale>().scale = scale;
        return rb;
    };
    Engine::Rigidbody& plain = body("Plain", 0, 1);
    Engine::Rigidbody& heavy = body("Heavy", 5, 3);
    w.Steps(10);
    EXPECT_LT(plain.Velocity().y, -0.5f);
    EXPECT_NEAR(heavy.Velocity().y, 3 * plain.Velocity().y, 0.03f * std::abs(plain.Velocity().y));
    // A changed gravity is felt at once, scaled the same.
    Engine::PhysicsWorld::Of(w.runtime).SetGravity({0, -2, 0});
    const float plainBefore = plain.Velocity().y, heavyBefore = heavy.Velocity().y;
    w.Steps(10);
    const float plainGain = plain.Velocity().y - plainBefore, heavyGain = heavy.Velocity().y - heavyBefore;
    EXPECT_NEAR(plainGain, -2 * 10 * w.runtime.GetTime().fixedDeltaTime, 0.02f);
    EXPECT_NEAR(heavyGain, 3 * plainGain, 0.03f * std::abs(plainGain));
}
