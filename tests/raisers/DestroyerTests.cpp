// Destroyers: a delayed end of the own entity in game time, a named component, the own entity.
#include "RaisersFixture.h"
#include "game/raisers/Destroyers.h"

using namespace RaisersTest;
using namespace TarnFramework::Game::Utilities;

namespace {

using Destroyers = RaisersFixture;

// The delay is set through the registry by field name and as an integer, the way a content file
// could write it.
TEST_F(Destroyers, DestroyAfterRemovesItsEntityAfterThreeSecondsOfGameTime) {
    Engine::Entity& e = scene->CreateEntity("Shortlived");
    Set(e.AddComponent<DestroyAfter>(), "delay", 3);
    // One frame runs before the clock is read, so the delay is measured from the component's first
    // frame.
    Steps(1);
    const double firstFrame = Engine::Time::GameTime();
    while (runtime.Scenes().FindEntity("Shortlived") && Engine::Time::GameTime() < 10) Steps(1);
    EXPECT_EQ(runtime.Scenes().FindEntity("Shortlived"), nullptr);
    // The removal can fall one 0.02 s step off the exact delay; the extra 0.001 absorbs rounding.
    EXPECT_NEAR(Engine::Time::GameTime() - firstFrame, 3.0, 0.021);
}

TEST_F(Destroyers, DestroyAfterKeepsItsEntityWhileTimeIsStopped) {
    scene->CreateEntity("Shortlived").AddComponent<DestroyAfter>().delay = 3;
    Steps(1);
    Engine::Time::SetTimeScale(0);
    // Ten seconds of frames are far more than the delay of 3, but at time scale 0 they add no game
    // time.
    runtime.RunFor(10, 0.02f);
    EXPECT_NE(runtime.Scenes().FindEntity("Shortlived"), nullptr);
    Engine::Time::SetTimeScale(1);
    // The full delay is still to come after the stop, and 3.1 s covers it with a few frames to
    // spare.
    runtime.RunFor(3.1, 0.02f);
    EXPECT_EQ(runtime.Scenes().FindEntity("Shortlived"), nullptr);
}

TEST_F(Destroyers, DestroyAfterWithoutDelayRemovesItsEntityAtTheEndOfItsFirstFrame) {
    scene->CreateEntity("Flash").AddComponent<DestroyAfter>();
    ASSERT_NE(runtime.Scenes().FindEntity("Flash"), nullptr);
    Steps(1);
    EXPECT_EQ(runtime.Scenes().FindEntity("Flash"), nullptr);
}

TEST_F(Destroyers, DestroyComponentRemovesOnlyTheNamedComponent) {
    Engine::Entity& target = scene->CreateEntity("Target");
    auto& collider = target.AddComponent<Engine::BoxCollider>();
    target.AddComponent<Tally>();
    auto& destroyer = scene->CreateEntity("Destroyer").AddComponent<DestroyComponent>();
    destroyer.componentToDestroy = &collider;
    destroyer.Destroy();
    // The checks wait for a whole frame, so the removal has taken effect.
    Steps(1);
    ASSERT_NE(runtime.Scenes().FindEntity("Target"), nullptr);
    EXPECT_EQ(target.GetComponent<Engine::BoxCollider>(), nullptr);
    EXPECT_NE(target.GetComponent<Tally>(), nullptr);
    EXPECT_NE(runtime.Scenes().FindEntity("Destroyer"), nullptr);
}

TEST_F(Destroyers, DestroyComponentWithoutATargetIsAClearError) {
    auto& destroyer = scene->CreateEntity("Destroyer").AddComponent<DestroyComponent>();
    // The direct call lets the exception reach the test instead of the runtime's error handler.
    EXPECT_THROW(destroyer.Destroy(), Engine::MissingReferenceError);
}

TEST_F(Destroyers, DestroyEntityRemovesItsOwnEntityThroughItsRegisteredOperation) {
    Engine::Entity& e = scene->CreateEntity("Doomed");
    e.CreateChild("Child");
    auto& destroyer = e.AddComponent<DestroyEntity>();
    // Calls the operation by its registered name, as a wired callback would; null stands for no
    // arguments.
    registry.Call(destroyer, "Destroy", nullptr);
    Steps(1);
    EXPECT_EQ(runtime.Scenes().FindEntity("Doomed"), nullptr);
    EXPECT_EQ(runtime.Scenes().FindEntity("Child"), nullptr);
}

}  // namespace
