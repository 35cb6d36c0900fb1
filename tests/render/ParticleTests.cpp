#include <gtest/gtest.h>

#include <string>

#include "../reflect/AllocationCounter.h"
#include "RenderFixture.h"
#include "engine/core/Random.h"
#include "engine/render/Particles.h"

using namespace Engine;
using RenderTest::RenderFixture;

TEST_F(RenderFixture, BurstEmitsOnActivationFallsAndDeactivatesWhenDone) {
    Entity& e = Make("Sparks");
    e.GetTransform().SetPosition({1, 2, 3});
    auto& burst = e.AddComponent<ParticleBurst>();
    burst.count = 10;
    burst.lifetimeMin = burst.lifetimeMax = 0.5f;
    // Settings made right after creation apply: the burst comes at the next frame.
    EXPECT_FALSE(burst.IsPlaying());
    runtime.Step(1.0f / 60.0f);
    ASSERT_EQ(burst.Particles().size(), 10u);
    for (const Particle& p : burst.Particles()) EXPECT_LT(glm::length(p.position - Vector3(1, 2, 3)), 0.1f);

    const float vy = burst.Particles()[0].velocity.y;
    burst.Advance(0.1f);
    EXPECT_LT(burst.Particles()[0].velocity.y, vy);  // gravity pulls
    EXPECT_LT(burst.Particles()[0].color.a, 1.0f);   // and it fades

    runtime.RunFrames(40, 1.0f / 60.0f);  // well past the half-second lifetime
    EXPECT_FALSE(burst.IsPlaying());
    EXPECT_FALSE(e.ActiveSelf());

    // Reactivated, as a pool hands the copy out again: a fresh burst.
    e.SetActive(true);
    runtime.Step(1.0f / 60.0f);
    EXPECT_EQ(burst.Particles().size(), 10u);
}

TEST_F(RenderFixture, DeactivationDropsLiveParticles) {
    Entity& e = Make("Sparks");
    auto& burst = e.AddComponent<ParticleBurst>();
    runtime.Step(1.0f / 60.0f);
    ASSERT_TRUE(burst.IsPlaying());
    e.SetActive(false);
    EXPECT_FALSE(burst.IsPlaying());
}

TEST_F(RenderFixture, BurstIsReproducibleForTheSameSeed) {
    auto velocities = [&](std::uint64_t seed) {
        Random::InitState(seed);
        Entity& e = Make("Sparks");
        auto& burst = e.AddComponent<ParticleBurst>();
        burst.playOnActivate = false;
        burst.Emit(5);
        std::vector<Vector3> v;
        for (const Particle& p : burst.Particles()) v.push_back(p.velocity);
        return v;
    };
    EXPECT_EQ(velocities(7), velocities(7));
    EXPECT_NE(velocities(7), velocities(8));
}

TEST_F(RenderFixture, BurstWithoutAutoPlayWaitsForEmit) {
    Entity& e = Make("Sparks");
    auto& burst = e.AddComponent<ParticleBurst>();
    burst.playOnActivate = false;
    burst.deactivateWhenDone = false;
    runtime.Step(1.0f / 60.0f);
    EXPECT_FALSE(burst.IsPlaying());
    burst.Emit(3);
    EXPECT_EQ(burst.Particles().size(), 3u);
    runtime.RunFrames(90, 1.0f / 60.0f);
    EXPECT_FALSE(burst.IsPlaying());
    EXPECT_TRUE(e.ActiveSelf());  // kept active when told not to deactivate
}

TEST_F(RenderFixture, APooledBurstPlaysWithoutAllocatingOnceMade) {
    Entity& e = Make("Sparks");
    auto& burst = e.AddComponent<ParticleBurst>();
    burst.count = 18;
    e.SetActive(false);  // a pool makes its copies, then parks them
    e.SetActive(true);   // handed out: room for the burst was made while it was built
    long allocated = 0;
    for (int round = 0; round < 3; ++round) {
        const long before = TestAllocations::Count();
        burst.OnFrame();
        allocated += TestAllocations::Count() - before;
        EXPECT_EQ(burst.Particles().size(), 18u);
        const long advancing = TestAllocations::Count();
        for (int i = 0; i < 60 && burst.IsPlaying(); ++i) burst.Advance(1.0f / 60.0f);
        allocated += TestAllocations::Count() - advancing;
        EXPECT_FALSE(burst.IsPlaying());
        e.SetActive(false);
        e.SetActive(true);
    }
    EXPECT_EQ(allocated, 0);
}

TEST_F(RenderFixture, ParticlesReadAtAnyMomentAreWhatSteppingEveryFrameGives) {
    // The update keeps its steps and applies them when the particles are read or when it cannot
    // tell otherwise whether one still lives. A burst read after every frame (as drawing does) and
    // one read only now and then must agree whenever both are read, and end on the same frame.
    auto make = [&](const char* name) -> ParticleBurst& {
        Entity& e = Make(name);
        e.GetTransform().SetPosition({0.5f, 1, 0});
        auto& b = e.AddComponent<ParticleBurst>();
        b.playOnActivate = false;
        b.lifetimeMin = 0.2f;
        b.lifetimeMax = 1.2f;
        b.sizeJitter = 0.3f;
        return b;
    };
    ParticleBurst& drawn = make("Drawn");
    ParticleBurst& seldom = make("Seldom");
    auto emitBoth = [&](std::uint64_t seed, int n) {
        for (ParticleBurst* b : {&drawn, &seldom}) {
            Random::InitState(seed);
            b->Emit(n);
        }
    };
    auto expectSame = [&](int frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const auto& a = drawn.Particles();
        const auto& b = seldom.Particles();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].position, b[i].position) << i;
            EXPECT_EQ(a[i].velocity, b[i].velocity) << i;
            EXPECT_EQ(a[i].age, b[i].age) << i;
            EXPECT_EQ(a[i].color.a, b[i].color.a) << i;
            EXPECT_EQ(a[i].size, b[i].size) << i;
        }
    };
    runtime.Step(1.0f / 60.0f);
    emitBoth(3, 24);
    int endedOn = -1;
    for (int frame = 0; frame < 200 && drawn.GetEntity().ActiveSelf(); ++frame) {
        // Runs of equal steps, then a stretch of uneven ones (more runs than are kept at once).
        const float dt = frame < 20 || frame >= 45 ? 1.0f / 60.0f : 0.004f + 0.001f * static_cast<float>(frame % 7);
        if (frame == 12) emitBoth(11, 10);  // more particles while steps are kept
        if (frame == 30)
            for (ParticleBurst* b : {&drawn, &seldom}) {
                b->gravity = {0, -3, 0};
                b->drag = 1.5f;
            }
        runtime.Step(dt);
        drawn.Particles();  // read every frame
        EXPECT_EQ(seldom.GetEntity().ActiveSelf(), drawn.GetEntity().ActiveSelf()) << "frame " << frame;
        if (frame == 5 || frame == 29 || frame == 58 || frame % 17 == 16) expectSame(frame);
        if (!drawn.GetEntity().ActiveSelf()) endedOn = frame;
    }
    EXPECT_GT(endedOn, 45) << "the burst outlived the uneven steps";
    EXPECT_FALSE(seldom.IsPlaying());
}
