/*
 * Feeds physics components to the content loader as scene JSON and checks both outcomes: a valid
 * scene yields working bodies and colliders, and a faulty setting stops the load. Both tests take
 * the same path: write build.json and a scene, register the physics types, hand the loader's build
 * list to the runtime, then load the scene by name. The first goes on to simulate the result. The
 * second runs once per table row and compares the whole error text, so rewording a loader message
 * breaks it.
 */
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
    // The positions make the outcome readable from heights alone. The floor's top is at -0.5 + 0.5
    // = 0, so the 1 m crate must end with its centre at 0.5. The gate spans y 2.25 to 3.75 right
    // under the crate; were it solid, the crate would stop near 4.25. The hanger sits 3 m aside,
    // out of the crate's way.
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
    // Declared before the loader that is built on it, so it is also destroyed after it.
    TypeRegistry registry;
    RegisterPhysicsTypes(registry);
    ContentLoader loader(registry, content.Root());
    q.runtime.Scenes().SetBuildList(loader.BuildList());
    Scene& scene = q.runtime.Scenes().LoadSceneNow("Drop");

    Entity* crate = q.runtime.Scenes().FindEntity("Crate");
    Entity* gate = q.runtime.Scenes().FindEntity("Gate");
    Entity* hanger = q.runtime.Scenes().FindEntity("Hanger");
    // Fatal on purpose: the lines below dereference all three pointers.
    ASSERT_TRUE(crate && gate && hanger);
    EXPECT_FLOAT_EQ(crate->GetComponent<Rigidbody>()->Mass(), 2.0f);
    EXPECT_TRUE(gate->GetComponent<SphereCollider>()->IsTrigger());
    EXPECT_FLOAT_EQ(gate->GetComponent<SphereCollider>()->Radius(), 0.75f);
    EXPECT_FLOAT_EQ(hanger->GetComponent<CapsuleCollider>()->Height(), 1.5f);

    // 150 frames of 0.02 s make 3 s. At 9.81 m/s² the 4.5 m drop takes about 1 s, which leaves the
    // rest for settling.
    q.runtime.RunFrames(150, 0.02f);
    // The crate fell past the trigger and came to rest on the floor; the kinematic one stayed put.
    EXPECT_NEAR(crate->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(hanger->GetTransform().Position().y, 5.0f, 1e-5f);
    // The streamed front() is evaluated only when the check fails, so it never runs on an empty
    // list.
    EXPECT_TRUE(q.errors.empty()) << q.errors.front();
    (void)scene;
}

namespace {
// One component written by content with a setting no body or shape can have.
struct BadSetting {
    // Becomes the suffix of the test's name, so it must be unique and use only characters gtest
    // accepts there.
    const char* name;
    // Spliced between the brackets of the array: one or more objects separated by commas, with the
    // faulty one first, because the expected path ends in components[0].
    const char* components;  // the JSON of the crate's components
    const char* message;     // the error after the crate's first component's path: the field and the rule
};

// The crate is entities[1] because the floor precedes it. The trailing dot joins the field, as in
// "components[0].settings.mass: must be greater than 0, got 0".
constexpr const char* kCrate = "content/scenes/Bad.json: entities[1].components[0].";

class PhysicsContentSettings : public ::testing::TestWithParam<BadSetting> {};

TEST_P(PhysicsContentSettings, AreRefusedWhenTheSceneLoadsNamingTheFileAndTheField) {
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
    try {
        q.runtime.Scenes().LoadSceneNow("Bad");
        // Reached only if nothing was thrown. An exception of another type is not caught below and
        // fails the test too.
        ADD_FAILURE() << "the scene loaded";
    } catch (const ContentError& e) {
        EXPECT_EQ(std::string(e.what()), kCrate + std::string(GetParam().message));
    }
    // Nothing of the faulty scene is loaded, and no component ran.
    EXPECT_EQ(q.runtime.Scenes().FindEntity("Crate"), nullptr);
    // The floor is valid and listed before the crate, so its absence shows that a load is not left
    // half done.
    EXPECT_EQ(q.runtime.Scenes().FindEntity("Floor"), nullptr);
    EXPECT_TRUE(q.errors.empty()) << q.errors.front();
}

// Masses and shape dimensions must exceed 0, so zero is refused as well as negatives; drag and
// skin width may be 0, so only negatives appear. 1e39 is a valid JSON number but lies above the
// largest float, about 3.4e38. Vector faults name the element: [1, -1, 1] reports size[1].
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsContentSettings,
    ::testing::Values(
        BadSetting{"ZeroMass", R"({"type": "Rigidbody", "settings": {"mass": 0}}, {"type": "BoxCollider"})",
                   "settings.mass: must be greater than 0, got 0"},
        BadSetting{"NegativeMass", R"({"type": "Rigidbody", "settings": {"mass": -2}}, {"type": "BoxCollider"})",
                   "settings.mass: must be greater than 0, got -2"},
        BadSetting{"NegativeDrag", R"({"type": "Rigidbody", "settings": {"drag": -0.5}})",
                   "settings.drag: must be at least 0, got -0.5"},
        BadSetting{"NegativeAngularDrag", R"({"type": "Rigidbody", "settings": {"angularDrag": -1}})",
                   "settings.angularDrag: must be at least 0, got -1"},
        BadSetting{"NegativeBoxSize", R"({"type": "BoxCollider", "size": [1, -1, 1]})",
                   "size[1]: must be greater than 0, got -1"},
        BadSetting{"ZeroBoxSize", R"({"type": "BoxCollider", "size": [1, 1, 0]})", "size[2]: must be greater than 0, got 0"},
        BadSetting{"InfiniteBoxSize", R"({"type": "BoxCollider", "size": [1, 1e39, 1]})",
                   "size[1]: value 1e+39 is out of range for a float"},
        BadSetting{"ZeroSphereRadius", R"({"type": "SphereCollider", "radius": 0})", "radius: must be greater than 0, got 0"},
        BadSetting{"NegativeSphereRadius", R"({"type": "SphereCollider", "radius": -0.5})",
                   "radius: must be greater than 0, got -0.5"},
        BadSetting{"NegativeCapsuleHeight", R"({"type": "CapsuleCollider", "shape": {"radius": 0.5, "height": -1}})",
                   "shape.height: must be greater than 0, got -1"},
        BadSetting{"InfiniteCenter", R"({"type": "SphereCollider", "center": [0, 1e39, 0]})",
                   "center[1]: value 1e+39 is out of range for a float"},
        BadSetting{"ZeroMoverRadius", R"({"type": "CharacterController", "shape": {"radius": 0}})",
                   "shape.radius: must be greater than 0, got 0"},
        BadSetting{"NegativeSkinWidth", R"({"type": "CharacterController", "shape": {"skinWidth": -0.1}})",
                   "shape.skinWidth: must be at least 0, got -0.1"}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
