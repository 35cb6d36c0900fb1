/*
 * Checks that local and world poses stay consistent while transforms move, change parents or are
 * made again in used storage, and that Euler angles in degrees, quaternions and directions convert
 * as the engine's axes demand. The tests set poses through one entity and read them back through
 * another or through the inverse. The longest one compares the matrices a transform keeps with
 * FreshWorld, which shares none of that kept state, so a stale matrix shows up as a difference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Recorder.h"
#include "engine/core/Scene.h"

using namespace Engine;
using TestSupport::QuietRuntime;

namespace {
// The tolerance applies to each axis on its own, not to the distance between the points.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, ChildFollowsItsParent) {
    QuietRuntime q;
    Scene& s = q.runtime.Scenes().CreateScene("T");
    Entity& parent = s.CreateEntity("P");
    Entity& child = parent.CreateChild("C");
    child.GetTransform().SetLocalPosition({1, 0, 0});
    // The parent is posed after the child, so the child's world position has to come from the
    // parent's later pose.
    parent.GetTransform().SetPosition({0, 10, 0});
    parent.GetTransform().SetEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    // +X rotated 90 degrees about Y points to -Z; scaled by 2.
    ExpectNear(child.GetTransform().Position(), {0, 10, -2});
    // The child's world position is the origin of its own space. Seen from the parent it is (1, 0,
    // 0) again, so the inverse undoes the scale of 2 as well as the turn and the shift.
    ExpectNear(child.GetTransform().InverseTransformPoint({0, 10, -2}), {0, 0, 0});
    ExpectNear(parent.GetTransform().InverseTransformPoint(child.GetTransform().Position()), {1, 0, 0});
}

TEST(Transform, ReparentingKeepsTheWorldPoseOrTheLocalPose) {
    QuietRuntime q;
    Scene& s = q.runtime.Scenes().CreateScene("T");
    Entity& roll = s.CreateEntity("Roll");
    roll.GetTransform().SetPosition({3, 5, 0});
    roll.GetTransform().SetEulerAngles({0, 0, 30});
    Entity& knife = s.CreateEntity("Knife");
    knife.GetTransform().SetPosition({0, 7, 0});

    // The second argument decides what survives: true keeps the world pose and works out new local
    // values, false keeps the local values and lets the world pose follow the new parent.
    knife.GetTransform().SetParent(&roll.GetTransform(), true);
    ExpectNear(knife.GetTransform().Position(), {0, 7, 0});
    // The quaternion takes w first, so this is the identity. The knife was never turned and must
    // stay so under a parent rolled by 30 degrees; a dot product of 1 means equal rotations.
    EXPECT_NEAR(glm::dot(knife.GetTransform().Rotation(), Quaternion(1, 0, 0, 0)), 1.0f, 1e-5f);
    knife.GetTransform().SetParent(nullptr, true);
    ExpectNear(knife.GetTransform().Position(), {0, 7, 0});
    EXPECT_EQ(s.RootEntities().back(), &knife);

    knife.GetTransform().SetParent(&roll.GetTransform(), false);
    ExpectNear(knife.GetTransform().LocalPosition(), {0, 7, 0});
    ExpectNear(knife.GetTransform().Position(), roll.GetTransform().TransformPoint({0, 7, 0}));
}

TEST(Transform, ChangeStampGrowsWhenAnAncestorMoves) {
    QuietRuntime q;
    Scene& s = q.runtime.Scenes().CreateScene("T");
    Entity& parent = s.CreateEntity("P");
    Entity& child = parent.CreateChild("C");
    const auto before = child.GetTransform().ChangeStamp();
    parent.GetTransform().SetPosition({1, 2, 3});
    EXPECT_GT(child.GetTransform().ChangeStamp(), before);
}

namespace {
// The world matrix multiplied out afresh from the local poses up the chain, for comparison with the
// matrices a transform keeps between changes.
Matrix4 FreshWorld(const Transform& t) {
    // The rightmost factor acts first: a point is scaled, then rotated, then shifted. The parent's
    // matrix therefore goes on the left below, and the recursion ends at a root.
    const Matrix4 local = glm::translate(Matrix4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
                          glm::scale(Matrix4(1.0f), t.LocalScale());
    return t.Parent() ? FreshWorld(*t.Parent()) * local : local;
}

// Keeps what is recycled, so a test can make an entity again in the same storage.
struct KeepRecycled : EntityRecycler {
    std::unique_ptr<Entity> kept;
    // Takes over ownership and holds only the latest entity; recycling another would free the one
    // before.
    void Recycle(std::unique_ptr<Entity> entity) override { kept = std::move(entity); }
};
}  // namespace

TEST(Transform, KeptWorldMatricesFollowEveryChangeOfThePoseTheAncestorsAndTheParent) {
    QuietRuntime q;
    KeepRecycled recycler;
    Scene& s = q.runtime.Scenes().CreateScene("T");
    Entity& grand = s.CreateEntity("Grand");
    Entity& mid = grand.CreateChild("Mid");
    Entity& leaf = mid.CreateChild("Leaf");
    Entity& other = s.CreateEntity("Other");
    Entity& spare = other.CreateChild("Spare");
    Transform& g = grand.GetTransform();
    Transform& m = mid.GetTransform();
    Transform& l = leaf.GetTransform();
    Transform& o = other.GetTransform();
    // Each check covers all five, including those a step should leave alone, so a change that
    // spreads too far is noticed too.
    const std::vector<const Transform*> all{&g, &m, &l, &o, &spare.GetTransform()};
    const auto expectFresh = [&](const std::string& step) {
        for (const Transform* t : all) {
            const Matrix4 fresh = FreshWorld(*t);
            const Matrix4 world = t->LocalToWorldMatrix(), inverse = t->WorldToLocalMatrix();
            const Vector3 p(0.3f, -1.2f, 2.5f);
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) {
                    EXPECT_NEAR(world[c][r], fresh[c][r], 1e-4f) << step << ", " << t->GetEntity().Name();
                    EXPECT_NEAR(inverse[c][r], glm::inverse(fresh)[c][r], 1e-3f) << step << ", " << t->GetEntity().Name();
                }
            // Column 3 of a glm matrix holds the translation, which is the world position. For the
            // points below, a fourth component of 1 makes that translation count.
            ExpectNear(t->Position(), Vector3(fresh[3]));
            ExpectNear(t->TransformPoint(p), Vector3(fresh * Vector4(p, 1)));
            ExpectNear(t->InverseTransformPoint(p), Vector3(glm::inverse(fresh) * Vector4(p, 1)), 1e-3f);
        }
    };
    // Each step changes something after every matrix was read (and kept) at the step before.
    const std::vector<std::pair<std::string, std::function<void()>>> steps{
        {"first read", [] {}},
        {"own local position", [&] { l.SetLocalPosition({1, 2, 3}); }},
        {"parent's rotation", [&] { m.SetLocalEulerAngles({0, 90, 0}); }},
        {"grandparent's scale", [&] { g.SetLocalScale({2, 0.5f, 3}); }},
        {"grandparent's position", [&] { g.SetPosition({-4, 1, 0.5f}); }},
        {"own world position", [&] { l.SetPosition({0, 5, 0}); }},
        {"own world rotation", [&] { l.SetRotation(EulerToQuaternion({10, 20, 30})); }},
        {"parent moved under another root, world pose kept", [&] { m.SetParent(&o, true); }},
        {"the new root turned", [&] { o.SetLocalEulerAngles({0, 0, 45}); }},
        {"parent moved back, local pose kept", [&] { m.SetParent(&g, false); }},
        {"the old root turned, no longer above", [&] { o.SetLocalEulerAngles({30, 0, 0}); }},
        {"leaf made a root", [&] { l.SetParent(nullptr, false); }},
        {"leaf under the spare", [&] { l.SetParent(&spare.GetTransform(), false); }},
        {"the spare's root scaled", [&] { o.SetLocalScale({1, 3, 1}); }},
    };
    // Steps build on one another, so their order matters: turning the old root, for example, tests
    // something only because the parent has just left it.
    for (const auto& [step, change] : steps) {
        change();
        expectFresh(step);
    }

    // An entity made again in the storage of a destroyed one starts from no pose at all.
    Entity& moved = s.CreateEntity("Moved");
    moved.GetTransform().SetPosition({7, 8, 9});
    moved.GetTransform().SetLocalScale({2, 2, 2});
    // Reading both matrices leaves kept ones in the storage before it is used again. The position
    // gives 7 here, and a scale of 2 gives 1 / 2 = 0.5 in the inverse.
    EXPECT_NEAR(moved.GetTransform().LocalToWorldMatrix()[3].x, 7, 1e-6f);
    EXPECT_NEAR(moved.GetTransform().WorldToLocalMatrix()[0].x, 0.5f, 1e-6f);
    moved.SetRecycler(&recycler);
    // The entity has reached the recycler by the time this returns; no step is needed in between.
    q.runtime.Destroy(moved);
    ASSERT_TRUE(recycler.kept);
    Entity& again = s.RemakeEntity(std::move(recycler.kept), "Again");
    EXPECT_EQ(again.GetTransform().LocalToWorldMatrix(), Matrix4(1.0f));
    EXPECT_EQ(again.GetTransform().WorldToLocalMatrix(), Matrix4(1.0f));
    ExpectNear(again.GetTransform().Position(), {0, 0, 0});
}

TEST(Math, EulerAnglesRoundTripInTheEngineOrder) {
    struct Case {
        Vector3 euler;
    };
    for (const Case& c : {Case{{45, 0, 0}}, Case{{0, 90, 0}}, Case{{0, 0, 30}}, Case{{10, 20, 30}},
                          Case{{350, 120, 5}}}) {
        // Different angles can describe the same rotation, so the triples are not compared
        // directly. Both become quaternions, and the absolute value of the dot product accepts q
        // and -q, which turn a vector alike.
        const Vector3 back = QuaternionToEuler(EulerToQuaternion(c.euler));
        const Quaternion a = EulerToQuaternion(c.euler), b = EulerToQuaternion(back);
        EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5f) << ToString(c.euler) << " -> " << ToString(back);
    }
    // Yaw turns forward towards +X; pitch turns it down.
    const Vector3 v = EulerToQuaternion({0, 90, 0}) * Vector3(0, 0, 1);
    ExpectNear(v, {1, 0, 0});
    const Vector3 w = EulerToQuaternion({90, 0, 0}) * Vector3(0, 0, 1);
    ExpectNear(w, {0, -1, 0});
    ExpectNear(QuaternionToEuler(EulerToQuaternion({45, 0, 0})), {45, 0, 0});
}

TEST(Math, LookRotationPointsForwardAlongTheDirection) {
    const Quaternion q = LookRotation({1, 0, 0});
    ExpectNear(q * Vector3(0, 0, 1), {1, 0, 0});
    // A direction alone leaves the roll open; this requires the local up axis to stay upright.
    ExpectNear(q * Vector3(0, 1, 0), {0, 1, 0});
}
