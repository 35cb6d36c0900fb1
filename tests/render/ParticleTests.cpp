#include <gtest/gtest.h>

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
