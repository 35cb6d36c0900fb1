// Whole flows the game relies on, built from the public operations only.
#include <algorithm>

#include "PhysicsFixture.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshRenderer.h"

using namespace Engine;
using PhysicsTest::PhysicsFixture;

namespace {
using Scenarios = PhysicsFixture;

constexpr float kPush = 50;

// On a trigger contact with a "Piece": detach it, make it dynamic and push it up and to +x.
class Cutter : public Behaviour {
public:
    void OnTriggerBegin(Collider& other) override {
        if (!other.GetEntity().CompareTag("Piece")) return;
        ++cuts;
        Entity& piece = other.GetEntity();
        auto* rb = piece.GetComponent<Rigidbody>();
        piece.GetTransform().SetParent(nullptr, true);
        rb->SetKinematic(false);
        rb->AddForce(Vector3(1, 1, 0) * kPush);
    }
    int cuts = 0;
};

TEST_F(Scenarios, AHangingBladeKnocksAPieceOffItsFood) {
    Entity& food = Make("Food", {0, 0, 0});
    food.AddComponent<BoxCollider>(BoxColliderDef{.size = {2, 1, 2}});
    food.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    Entity& piece = Make("Piece", {0, 0.8f, 0}, &food);  // 0.05 above the food
    piece.SetTag("Piece");
    piece.AddComponent<BoxCollider>(BoxColliderDef{.size = {0.5f, 0.5f, 0.5f}});
    auto& pieceBody = piece.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});

    Entity& knife = Make("Knife", {0, 3, 0});
    knife.SetLayer(6);
    knife.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    auto& cutter = knife.AddComponent<Cutter>();
    Entity& blade = Make("Blade", {0, 2, 0}, &knife);  // the blade hangs 1 below the knife
    blade.AddComponent<BoxCollider>(BoxColliderDef{.size = {0.1f, 0.1f, 1}, .isTrigger = true});

    // Lower the hanging knife by hand until the blade meets the piece.
    for (int i = 0; i < 40 && cutter.cuts == 0; ++i) {
        knife.GetTransform().SetPosition(knife.GetTransform().Position() - Vector3(0, 0.05f, 0));
        Steps(1);
    }
    ASSERT_EQ(cutter.cuts, 1);
    EXPECT_EQ(piece.GetTransform().Parent(), nullptr);
    EXPECT_FALSE(pieceBody.IsKinematic());
    Steps(1);  // the push acts in the next step
    const Vector3 v = pieceBody.Velocity();
    const float dv = kPush * 0.02f / pieceBody.Mass();
    EXPECT_NEAR(v.x, dv, 1e-3f);
    EXPECT_NEAR(v.y, dv - 9.81f * 0.02f, 1e-3f);
    EXPECT_EQ(food.GetTransform().Position(), Vector3(0)) << "the kinematic food is not moved";
}

std::shared_ptr<Mesh> Cube(float half) {
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i < 8; ++i)
        m->positions.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
    m->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return m;
}

// At a chosen step: gives its entity a convex collider from its mesh and lets it fall, pushed and spun.
class Release : public Behaviour {
public:
    explicit Release(int atStep) : atStep_(atStep) {}
    void OnPhysicsStep() override {
        if (++steps_ != atStep_) return;
        GetEntity().AddComponent<MeshCollider>().SetConvex(true);
        auto* rb = GetEntity().GetComponent<Rigidbody>();
        rb->SetKinematic(false);
        rb->AddForce(Vector3(1, 0, 0) * (kPush / 2));
        rb->AddRelativeTorque({0, 0, -2}, ForceMode::Impulse);
    }

private:
    int atStep_;
    int steps_ = 0;
};

TEST_F(Scenarios, AHalfGetsAConvexColliderAtRunTimeAndFallsAwaySpinning) {
    Entity& half = Make("Half", {0, 5, 0});
    half.AddComponent<MeshFilter>(Cube(0.5f));
    auto& rb = half.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    half.AddComponent<Release>(3);
    Steps(2);
    EXPECT_EQ(half.GetTransform().Position(), Vector3(0, 5, 0));  // hangs still before the release step
    Steps(1);
    ASSERT_EQ(rb.SolidColliders().size(), 1u);
    EXPECT_NE(dynamic_cast<MeshCollider*>(rb.SolidColliders()[0]), nullptr);
    EXPECT_NEAR(rb.Velocity().x, kPush / 2 * 0.02f, 1e-3f);
    EXPECT_LT(rb.AngularVelocity().z, -0.5f);
    Steps(10);
    EXPECT_LT(half.GetTransform().Position().y, 5.0f);
    EXPECT_GT(half.GetTransform().Position().x, 0.1f);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Scenarios, FrozenAxesKeepAFallingBodyOnItsLine) {
    Entity& knife = Ball("Knife", {0, 10, 0}, {.constraints = kFreezePositionX | kFreezePositionZ | kFreezeRotation});
    auto& rb = *knife.GetComponent<Rigidbody>();
    rb.SetVelocity({3, 0, 3});
    rb.AddTorque({5, 5, 5}, ForceMode::Impulse);
    Steps(20);
    EXPECT_EQ(knife.GetTransform().Position().x, 0.0f);
    EXPECT_EQ(knife.GetTransform().Position().z, 0.0f);
    EXPECT_LT(knife.GetTransform().Position().y, 9.5f);  // about 0.8 m in 0.4 s
    EXPECT_EQ(rb.AngularVelocity(), Vector3(0));
}

}  // namespace

namespace {
// Each step: while held, dynamic with the fall speed capped and the height kept above a floor
// height; otherwise kinematic, hanging where it is.
class Descent : public Behaviour {
public:
    void OnPhysicsStep() override {
        auto* rb = GetEntity().GetComponent<Rigidbody>();
        if (!held) {
            rb->SetKinematic(true);
            return;
        }
        rb->SetKinematic(false);
        Vector3 v = rb->Velocity();
        v.y = std::clamp(v.y, -maxSpeed, 0.0f);
        rb->SetVelocity(v);
        Vector3 p = rb->Position();
        p.y = std::clamp(p.y, 0.25f, 200.0f);
        rb->SetPosition(p);
        fastest = std::max(fastest, -v.y);
    }
    bool held = false;
    float maxSpeed = 3;
    float fastest = 0;
};

TEST_F(Scenarios, ABodyToggledEveryStepFallsWhileHeldAndHangsWhenReleased) {
    Entity& knife = Make("Knife", {0, 10, 0});
    knife.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    knife.AddComponent<BoxCollider>(BoxColliderDef{.size = {0.1f, 1, 1}, .isTrigger = true});
    auto& descent = knife.AddComponent<Descent>();
    Steps(10);
    EXPECT_EQ(knife.GetTransform().Position().y, 10.0f);
    descent.held = true;
    Steps(100);  // 2 s: capped at 3 m/s it falls a little under 6 m
    const float heldHeight = knife.GetTransform().Position().y;
    EXPECT_LT(heldHeight, 5.0f);
    EXPECT_GT(heldHeight, 3.5f);
    EXPECT_LE(descent.fastest, 3.0f);
    descent.held = false;
    Steps(1);  // the release takes effect in the next step
    const float hung = knife.GetTransform().Position().y;
    Steps(20);
    EXPECT_EQ(knife.GetTransform().Position().y, hung);
    descent.held = true;
    Steps(150);
    EXPECT_NEAR(knife.GetTransform().Position().y, 0.25f, 0.07f);  // never far below the floor height
    EXPECT_TRUE(errors.empty());
}
}  // namespace
