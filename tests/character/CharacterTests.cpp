/*
 * Drives a walking character through whole simulated frames and compares its position, rotation
 * and fall speed with figures worked out in each test. The usual path is to create the character,
 * run one frame so that it begins listening, raise the start event, then set the stick and run
 * more frames. The handler, the mover, both events and the list of errors come from the shared
 * fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "CharacterFixture.h"
#include "engine/core/Math.h"

using Engine::Quaternion;
using Engine::Vector3;

namespace {

constexpr float kSpeed = 2;  // the default movementSpeed
using CharacterTest::kFrame;

// A quaternion and its negation describe the same turn, hence the absolute value. For unit
// quaternions the dot product is the cosine of half the angle between them, so the limit admits
// about half a degree.
bool SameRotation(const Quaternion& a, const Quaternion& b) {
    return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}

class Walking : public CharacterTest::CharacterFixture {
protected:
    /// The character's first frame has run and the game has started.
    void StartWalking() {
        MakeCharacter();
        Frames(1);
        started.Raise();
    }
    /// Horizontal travel over the next frame.
    Vector3 TravelOverOneFrame() {
        const Vector3 before = Position();
        Frames(1);
        Vector3 d = Position() - before;
        d.y = 0;
        return d;
    }
};

struct Deflection {
    const char* name;
    float h, v;
    bool moves;
};

TEST_F(Walking, OnlyADeflectionWhoseSquareExceedsTheThresholdMovesAndTurns) {
    // The squared lengths bracket the threshold: 0.3 gives 0.09 and 0.2 with 0.2 gives 0.08, which
    // do nothing, while 0.25 with 0.2 gives 0.1025 and moves.
    const Deflection cases[] = {
        {"0.3 right", 0.3f, 0, false},       {"0.3 left", -0.3f, 0, false}, {"0.3 up", 0, 0.3f, false},
        {"0.2 diagonal", 0.2f, 0.2f, false}, {"0.4 right", 0.4f, 0, true},  {"0.4 down", 0, -0.4f, true},
        {"0.25 and 0.2", 0.25f, 0.2f, true},
    };
    StartWalking();
    for (const Deflection& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case turns from identity again; the position may carry over because only the
        // difference is measured.
        hero->GetTransform().SetRotation(Quaternion(1, 0, 0, 0));
        Stick(c.h, c.v);
        const Vector3 travel = TravelOverOneFrame();
        // The camera looks along +Z: up is +Z, right is +X.
        const Vector3 direction = c.moves ? Vector3(c.h, 0, c.v) : Vector3(0, 0, 0);
        EXPECT_NEAR(travel.x, direction.x * kFrame * kSpeed, 1e-4f);
        EXPECT_NEAR(travel.z, direction.z * kFrame * kSpeed, 1e-4f);
        // A push to the right asks for a 90 degree turn, of which one frame covers 0.3, so 27
        // degrees.
        const Quaternion expected =
            c.moves ? glm::slerp(Quaternion(1, 0, 0, 0), Engine::LookRotation(direction), 0.3f)
                    : Quaternion(1, 0, 0, 0);
        EXPECT_TRUE(SameRotation(Rotation(), expected));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Walking, TurnTakesThreeTenthsOfTheRemainingAngleEachFrame) {
    StartWalking();
    Stick(1, 0);  // towards +X: a quarter turn from the start
    for (int frame = 1; frame <= 3; ++frame) {
        Frames(1);
        // The remaining angle shrinks by a factor of 0.7 a frame: 63, 44.1 and 30.87 degrees, so
        // the turn so far reads 27, 45.9 and 59.13.
        const float remaining = 90 * std::pow(0.7f, static_cast<float>(frame));
        const float turned = glm::degrees(glm::angle(Rotation()));
        EXPECT_NEAR(turned, 90 - remaining, 0.05f) << "frame " << frame;
    }
}

struct View {
    const char* name;
    Vector3 cameraEuler;
    float h, v;
    Vector3 direction;  // of the move, per unit of speed and time
};

TEST_F(Walking, MovesAlongTheCamerasFlattenedViewWithoutNormalising) {
    // The forward direction is brought back to unit length after flattening: at a pitch of 20
    // degrees it would otherwise shrink to about 0.94 and fail the first case. The stick's own
    // length is kept, so 0.6 moves at 0.6 of the speed.
    const View cases[] = {
        {"front, up", {20, 0, 0}, 0, 1, {0, 0, 1}},
        {"front, half right", {20, 0, 0}, 0.6f, 0, {0.6f, 0, 0}},
        {"front, diagonal", {20, 0, 0}, 0.6f, 0.8f, {0.6f, 0, 0.8f}},
        {"turned to +X, up", {20, 90, 0}, 0, 1, {1, 0, 0}},
        {"turned to +X, right", {20, 90, 0}, 1, 0, {0, 0, -1}},
        // Straight down the flattened forward has no length: only the right direction moves.
        {"straight down, diagonal", {90, 0, 0}, 0.5f, 0.8f, {0.5f, 0, 0}},
        {"straight down, up only", {90, 0, 0}, 0, 1, {0, 0, 0}},
    };
    StartWalking();
    for (const View& c : cases) {
        SCOPED_TRACE(c.name);
        cameraEntity->GetTransform().SetEulerAngles(c.cameraEuler);
        hero->GetTransform().SetRotation(Quaternion(1, 0, 0, 0));
        Stick(c.h, c.v);
        const Vector3 travel = TravelOverOneFrame();
        EXPECT_NEAR(travel.x, c.direction.x * kFrame * kSpeed, 1e-4f);
        EXPECT_NEAR(travel.z, c.direction.z * kFrame * kSpeed, 1e-4f);
        if (glm::length(c.direction) == 0) EXPECT_TRUE(SameRotation(Rotation(), Quaternion(1, 0, 0, 0)));
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Walking, FallSpeedGrowsByOnePerAirborneFrame) {
    MakeCharacter({0, 30, 0});
    Frames(1);
    started.Raise();
    float expectedDrop = 0;
    for (int n = 1; n <= 12; ++n) {
        Frames(1);
        // Frame n drops n * 0.2 * 0.02, so 0.004, then 0.008; twelve frames add up to 0.312.
        expectedDrop += static_cast<float>(n) * 0.2f * kFrame;
        EXPECT_EQ(handler->verticalVelocity, -static_cast<float>(n));
        EXPECT_NEAR(Position().y, 30 - expectedDrop, 1e-4f);
    }
}

TEST_F(Walking, FallSpeedIsKeptAfterLandingAndPressesIntoTheGround) {
    MakeCharacter({0, 1.12f, 0});  // the capsule's bottom 0.1 above its resting height
    Frames(1);
    started.Raise();
    int airborne = 0;
    // The frame limit ends the loop if the ground is never felt, and the assertion after it then
    // fails.
    while (!mover->IsGrounded() && airborne < 50) {
        Frames(1);
        ++airborne;
        EXPECT_EQ(handler->verticalVelocity, -static_cast<float>(airborne));
    }
    ASSERT_TRUE(mover->IsGrounded());
    // 0.1 is crossed when 0.2 * 0.02 * n(n+1)/2 reaches it (n = 7), the ground is felt a frame later at most.
    EXPECT_GE(airborne, 7);
    EXPECT_LE(airborne, 8);
    const float rest = Position().y;
    Frames(30);
    EXPECT_EQ(handler->verticalVelocity, -static_cast<float>(airborne));
    EXPECT_TRUE(mover->IsGrounded());
    EXPECT_NEAR(Position().y, rest, 1e-4f);
    EXPECT_GT(rest, 1.0f);  // standing on the floor, not sunk into it
    EXPECT_LT(rest, 1.03f);
}

TEST_F(Walking, NothingMovesBeforeTheFirstStartAfterTheFirstFrame) {
    MakeCharacter({0, 5, 0});
    started.Raise();  // before the first frame: nobody is listening yet
    Stick(1, 0);
    Frames(20);
    EXPECT_EQ(Position(), Vector3(0, 5, 0));
    EXPECT_EQ(handler->verticalVelocity, 0.0f);
    started.Raise();
    Frames(1);
    EXPECT_GT(Position().x, 0.0f);
    EXPECT_EQ(handler->verticalVelocity, -1.0f);
}

TEST_F(Walking, AGameEndStopsItForGoodEvenWhenANewGameStarts) {
    StartWalking();
    Stick(1, 0);
    Frames(5);
    EXPECT_NEAR(Position().x, 5 * kFrame * kSpeed, 1e-3f);
    ended.Raise();
    // Taken straight after the event with no frame between, so even one more step of walking or
    // falling would break the exact comparisons below.
    const Vector3 stopped = Position();
    const float fallSpeed = handler->verticalVelocity;
    Frames(5);
    started.Raise();
    Stick(0, 1);
    Frames(20);
    EXPECT_EQ(Position(), stopped);
    EXPECT_EQ(handler->verticalVelocity, fallSpeed);
}

TEST_F(Walking, AGameEndBeforeAnyStartAlsoEndsTheStream) {
    MakeCharacter();
    Frames(1);
    ended.Raise();
    started.Raise();
    Stick(1, 0);
    Frames(10);
    EXPECT_NEAR(Position().x, 0.0f, 1e-6f);
}

// The parameter both picks which reference is taken away and is the word the error must contain.
class MissingReference : public Walking, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingReference, IsAnErrorNamingTheField) {
    const std::string field = GetParam();
    MakeCharacter();
    if (field == "controller") handler->controller = nullptr;
    if (field == "camera") cameraEntity->SetActive(false);
    Frames(1);
    started.Raise();
    Stick(1, 0);
    Frames(1);
    // Must stop here on failure, since front() on an empty list is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find(field), std::string::npos) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Fields, MissingReference, ::testing::Values("controller", "camera"));

}  // namespace
