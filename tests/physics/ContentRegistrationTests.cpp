#include <gtest/gtest.h>

#include "Recorder.h"
#include "support/ContentDir.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"

using namespace Engine;

using TestSupport::ContentDir;

TEST(PhysicsContent, ScenesGiveEntitiesBodiesAndCollidersWithTheirSettings) {
    ContentDir content;
    content.Write("build.json", R"({"scenes": ["Drop"]})");
    content.Write("scenes/Drop.json", R"({"entities": [
      {"name": "Floor", "transform": {"position": [0, -0.5, 0]},
       "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
      {"name": "Gate", "transform": {"position": [0, 3, 0]},
       "components": [{"type": "SphereCollider", "radius": 0.75, "isTrigger": true}]},
      {"name": "Crate", "transform": {"position": [0, 5, 0]},
       "components": [{"type": "Rigidbody", "settings": {"mass": 2, "useGravity": true}},
                      {"type": "BoxCollider", "size": [1, 1, 1]}]},
      {"name": "Hanger", "transform": {"position": [3, 5, 0]},
       "components": [{"type": "Rigidbody", "settings": {"isKinematic": true}},
                      {"type": "CapsuleCollider", "shape": {"radius": 0.25, "height": 1.5, "axis": "X"}}]}
    ]})");

    TestSupport::QuietRuntime q;
    TypeRegistry registry;
    RegisterPhysicsTypes(registry);
    ContentLoader loader(registry, content.Root());
    q.runtime.Scenes().SetBuildList(loader.BuildList());
    Scene& scene = q.runtime.Scenes().LoadSceneNow("Drop");

    Entity* crate = q.runtime.Scenes().FindEntity("Crate");
    Entity* gate = q.runtime.Scenes().FindEntity("Gate");
    Entity* hanger = q.runtime.Scenes().FindEntity("Hanger");
    ASSERT_TRUE(crate && gate && hanger);
    EXPECT_FLOAT_EQ(crate->GetComponent<Rigidbody>()->Mass(), 2.0f);
    EXPECT_TRUE(gate->GetComponent<SphereCollider>()->IsTrigger());
    EXPECT_FLOAT_EQ(gate->GetComponent<SphereCollider>()->Radius(), 0.75f);
    EXPECT_FLOAT_EQ(hanger->GetComponent<CapsuleCollider>()->Height(), 1.5f);

    q.runtime.RunFrames(150, 0.02f);
    // The crate fell past the trigger and came to rest on the floor; the kinematic one stayed put.
    EXPECT_NEAR(crate->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(hanger->GetTransform().Position().y, 5.0f, 1e-5f);
    EXPECT_TRUE(q.errors.empty()) << q.errors.front();
    (void)scene;
}

namespace {
// One component written by content with a setting no body or shape can have. (Numbers beyond a float
// reach a vector field as infinity; the loader refuses them for plain numbers.)
struct BadSetting {
    const char* name;
    const char* components;  // the JSON of the crate's components
    const char* message;     // what the error must say: type, entity, field and the rule
};

class PhysicsContentSettings : public ::testing::TestWithParam<BadSetting> {};

TEST_P(PhysicsContentSettings, AreRefusedWhenTheComponentActivatesNamingTheEntityAndTheField) {
    ContentDir content;
    content.Write("build.json", R"({"scenes": ["Bad"]})");
    content.Write("scenes/Bad.json", std::string(R"({"entities": [
      {"name": "Floor", "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
      {"name": "Crate", "transform": {"position": [0, 3, 0]}, "components": [)") +
                                         GetParam().components + "]}]}");
    TestSupport::QuietRuntime q;
    TypeRegistry registry;
    RegisterPhysicsTypes(registry);
    ContentLoader loader(registry, content.Root());
    q.runtime.Scenes().SetBuildList(loader.BuildList());
    q.runtime.Scenes().LoadSceneNow("Bad");

    ASSERT_EQ(q.errors.size(), 1u);
    EXPECT_NE(q.errors[0].find(GetParam().message), std::string::npos) << q.errors[0];
    // The faulty component takes no part (a refused body never falls, a refused shape is not hit); the
    // rest runs on without further errors.
    q.runtime.RunFrames(20, 0.02f);
    EXPECT_EQ(q.errors.size(), 1u);
    Entity* crate = q.runtime.Scenes().FindEntity("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetTransform().Position().y, 3.0f);
    if (!crate->GetComponent<Rigidbody>())
        EXPECT_EQ(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20)->collider->GetEntity().Name(), "Floor");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsContentSettings,
    ::testing::Values(
        BadSetting{"ZeroMass", R"({"type": "Rigidbody", "settings": {"mass": 0}}, {"type": "BoxCollider"})",
                   "Rigidbody on 'Crate': field 'settings.mass': mass must be positive, got 0"},
        BadSetting{"NegativeMass", R"({"type": "Rigidbody", "settings": {"mass": -2}}, {"type": "BoxCollider"})",
                   "Rigidbody on 'Crate': field 'settings.mass': mass must be positive, got -2"},
        BadSetting{"NegativeBoxSize", R"({"type": "BoxCollider", "size": [1, -1, 1]})",
                   "BoxCollider on 'Crate': field 'size': box size must be a finite, non-negative number"},
        BadSetting{"InfiniteBoxSize", R"({"type": "BoxCollider", "size": [1, 1e39, 1]})",
                   "BoxCollider on 'Crate': field 'size': box size must be a finite, non-negative number"},
        BadSetting{"NegativeSphereRadius", R"({"type": "SphereCollider", "radius": -0.5})",
                   "SphereCollider on 'Crate': field 'radius': sphere radius must be a finite, non-negative number"},
        BadSetting{"NegativeCapsuleHeight", R"({"type": "CapsuleCollider", "shape": {"radius": 0.5, "height": -1}})",
                   "CapsuleCollider on 'Crate': field 'shape.height': capsule height must be a finite, non-negative number"},
        BadSetting{"InfiniteCenter", R"({"type": "SphereCollider", "center": [0, 1e39, 0]})",
                   "SphereCollider on 'Crate': field 'center': center must be finite"},
        BadSetting{"ZeroMoverRadius", R"({"type": "CharacterController", "shape": {"radius": 0}})",
                   "CharacterController on 'Crate': field 'shape.radius': radius must be positive"}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
