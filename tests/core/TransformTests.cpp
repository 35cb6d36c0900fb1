#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "Recorder.h"
#include "engine/core/Scene.h"

using namespace Engine;
using TestSupport::QuietRuntime;

namespace {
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
    parent.GetTransform().SetPosition({0, 10, 0});
    parent.GetTransform().SetEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    // +X rotated 90 degrees about Y points to -Z; scaled by 2.
    ExpectNear(child.GetTransform().Position(), {0, 10, -2});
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

    knife.GetTransform().SetParent(&roll.GetTransform(), true);
    ExpectNear(knife.GetTransform().Position(), {0, 7, 0});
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

TEST(Math, EulerAnglesRoundTripInTheEngineOrder) {
    struct Case {
        Vector3 euler;
    };
    for (const Case& c : {Case{{45, 0, 0}}, Case{{0, 90, 0}}, Case{{0, 0, 30}}, Case{{10, 20, 30}},
                          Case{{350, 120, 5}}}) {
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
    ExpectNear(q * Vector3(0, 1, 0), {0, 1, 0});
}
