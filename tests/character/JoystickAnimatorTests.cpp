/*
 * Checks the on-screen stick and the pose animator, each by stepping a runtime and reading the
 * result back. Finger events are pushed to the input module, a frame lets the pad turn them into
 * axes, and the axes, the ring and knob rectangles or the walking character show the outcome. A
 * press gets a frame of its own before the drag, because it fixes the centre the drag is measured
 * from. The animator tests set a flag and measure how far the body has turned.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CharacterFixture.h"
#include "engine/core/Errors.h"
#include "engine/render/Animator.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"
#include "game/character/CharacterAnimationHandler.h"

using CharacterTest::kFrame;
using Engine::Vector2;
using Engine::Vector3;

namespace {

class Pad : public CharacterTest::CharacterFixture {
protected:
    // With a radius of 100, one pixel of drag is 0.01 of deflection. The screen size is global
    // state, and the resting place checked below is derived from it.
    Pad() {
        Engine::Screen::SetSize(540, 960);
        pad->radius = 100;
        base = &scene->CreateEntity("Ring").AddComponent<Engine::RectTransform>();
        knob = &scene->CreateEntity("Knob").AddComponent<Engine::RectTransform>();
        pad->base = Engine::Handle<Engine::RectTransform>(base);
        pad->knob = Engine::Handle<Engine::RectTransform>(knob);
    }
    float H() const { return input->Joystick().Horizontal(); }
    float V() const { return input->Joystick().Vertical(); }
    static Vector2 Middle(const Engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

    Engine::RectTransform* base = nullptr;
    Engine::RectTransform* knob = nullptr;
};

TEST_F(Pad, AFingerDragSetsTheAxesFromWhereItWentDown) {
    input->PushFingerDown(Engine::Input::kMouseFinger, 200, 300);
    Frames(1);
    EXPECT_TRUE(pad->IsHeld());
    EXPECT_EQ(pad->Centre(), Vector2(200, 300));
    // The press has had its frame, so the centre is (200, 300). The drag gives (250 - 200) / 100 =
    // 0.5 and (220 - 300) / 100 = -0.8; its length of about 0.94 is inside the ring, so nothing is
    // cut.
    input->PushFingerMove(Engine::Input::kMouseFinger, 250, 220);
    Frames(1);
    EXPECT_NEAR(H(), 0.5f, 1e-5f);
    EXPECT_NEAR(V(), -0.8f, 1e-5f);
    EXPECT_NEAR(Middle(base->ScreenRect()).x, 200, 1e-3f);
    EXPECT_NEAR(Middle(base->ScreenRect()).y, 300, 1e-3f);
    EXPECT_NEAR(base->ScreenRect().width, 200, 1e-3f);
    const Vector2 k = Middle(knob->ScreenRect());
    EXPECT_NEAR(k.x, 250, 1e-3f);
    EXPECT_NEAR(k.y, 220, 1e-3f);
    // A drag past the ring is cut to full deflection.
    input->PushFingerMove(Engine::Input::kMouseFinger, 200, 700);
    // 400 pixels from the centre would be 4.0, which is cut to 1.
    Frames(1);
    EXPECT_NEAR(H(), 0.0f, 1e-5f);
    EXPECT_NEAR(V(), 1.0f, 1e-5f);
    input->PushFingerUp(Engine::Input::kMouseFinger, 200, 700);
    Frames(1);
    EXPECT_FALSE(pad->IsHeld());
    EXPECT_EQ(H(), 0.0f);
    EXPECT_EQ(V(), 0.0f);
    const Vector2 rest = Middle(base->ScreenRect());
    // At rest the ring returns to half the width, 540 / 2, and 0.18 of the height, 172.8.
    EXPECT_NEAR(rest.x, 270, 1e-3f);
    EXPECT_NEAR(rest.y, 0.18f * 960, 1e-3f);
}

TEST_F(Pad, ScriptedAxesStayUntilAHeldFingerMovesAndTheSpaceBarNeverHolds) {
    script->JoystickAtFrame(1, 0.7f, 0.1f);
    input->PushFingerDown(Engine::Input::kKeyboardFinger, 0, 0);
    Frames(3);
    EXPECT_FALSE(pad->IsHeld());
    EXPECT_FLOAT_EQ(H(), 0.7f);
    input->PushFingerDown(Engine::Input::kMouseFinger, 100, 100);
    // A press alone takes hold without writing the axes, so the scripted 0.7 and 0.1 remain.
    Frames(2);
    EXPECT_TRUE(pad->IsHeld());
    EXPECT_FLOAT_EQ(H(), 0.7f);  // a finger held still changes nothing
    EXPECT_FLOAT_EQ(V(), 0.1f);
}

TEST_F(Pad, HidesWhenIdleIfAskedAndCentresTheStickWhenDeactivated) {
    pad->hideWhenIdle = true;
    Frames(1);
    EXPECT_FALSE(base->GetEntity().ActiveSelf());
    input->PushFingerDown(1, 100, 100);
    Frames(1);
    EXPECT_FALSE(base->GetEntity().ActiveSelf()) << "a finger held still is not a drag";
    input->PushFingerMove(1, 150, 100);
    Frames(1);
    EXPECT_TRUE(base->GetEntity().ActiveSelf());
    EXPECT_TRUE(knob->GetEntity().ActiveSelf());
    EXPECT_NEAR(H(), 0.5f, 1e-5f);
    input->PushFingerUp(1, 150, 100);
    Frames(1);
    EXPECT_FALSE(base->GetEntity().ActiveSelf()) << "lifted, the stick goes";
    pad->GetEntity().SetActive(false);
    EXPECT_EQ(H(), 0.0f);
}

TEST_F(Pad, WalksTheCharacterInTheScene) {
    MakeCharacter();
    Frames(1);
    started.Raise();
    input->PushFingerDown(1, 300, 200);
    Frames(1);
    input->PushFingerMove(1, 400, 200);  // full right
    // 100 pixels is a full deflection, and ten frames at speed 2 cover 10 * 0.02 * 2 = 0.4.
    Frames(10);
    EXPECT_NEAR(Position().x, 10 * kFrame * 2, 1e-3f);
    EXPECT_NEAR(Position().z, 0, 1e-4f);
}

class Animation : public ::testing::Test {
protected:
    Animation() {
        scene = &runtime.Scenes().CreateScene("Anim");
        Engine::Entity& hero = scene->CreateEntity("Hero");
        body = &hero.CreateChild("Body");
        animator = &hero.AddComponent<Engine::Animator>();
        // The two angle sets are the targets for a true and a false flag.
        animator->poses.push_back(
            {"isFalling", Engine::Handle<Engine::Entity>(body), {-60, 0, 0}, {0, 0, 0}});
        handler = &hero.AddComponent<CharacterAnimationHandler>();
        handler->animator = animator;
    }
    ~Animation() override { runtime.Scenes().UnloadAll(); }
    // The angle has no sign, so a pitch of -60 degrees reads as 60.
    float BodyAngle() const { return glm::degrees(glm::angle(body->GetTransform().LocalRotation())); }

    Engine::Runtime runtime;
    Engine::Scene* scene = nullptr;
    Engine::Entity* body = nullptr;
    Engine::Animator* animator = nullptr;
    CharacterAnimationHandler* handler = nullptr;
};

TEST_F(Animation, TheFallFlagEasesTheBodyIntoTheFallingPoseAndBack) {
    EXPECT_FALSE(animator->GetBool("isFalling"));
    handler->SetFallAnimation(true);
    EXPECT_TRUE(animator->GetBool("isFalling"));
    // The flag reads true at once, but the body moves only as frames run, so one frame lands
    // strictly between the two poses.
    runtime.RunFrames(1, 0.02f);
    const float first = BodyAngle();
    EXPECT_GT(first, 0.5f);
    EXPECT_LT(first, 60.0f);
    runtime.RunFrames(100, 0.02f);
    EXPECT_NEAR(BodyAngle(), 60, 0.05f);
    handler->SetFallAnimation(false);
    EXPECT_FALSE(animator->GetBool("isFalling"));
    animator->Snap();
    EXPECT_NEAR(BodyAngle(), 0, 0.05f);
}

TEST_F(Animation, UnknownParametersReadFalseAndADestroyedPartIsSkipped) {
    EXPECT_FALSE(animator->HasBool("isRunning"));
    EXPECT_FALSE(animator->GetBool("isRunning"));
    animator->SetBool("isRunning", true);
    EXPECT_TRUE(animator->HasBool("isRunning"));
    handler->SetFallAnimation(true);
    // From here body dangles and must not be read; only the pose's handle can tell that its target
    // is gone.
    runtime.DestroyImmediate(*body);
    EXPECT_NO_THROW(runtime.RunFrames(3, 0.02f));
}

TEST_F(Animation, AHandlerWithoutAnimatorNamesTheField) {
    handler->animator = nullptr;
    try {
        handler->SetFallAnimation(true);
        // Returns from the test; an exception of another type escapes the catch and fails the test
        // as well.
        FAIL() << "no error";
    } catch (const Engine::MissingReferenceError& e) {
        EXPECT_NE(std::string(e.what()).find("animator"), std::string::npos) << e.what();
    }
}

}  // namespace
