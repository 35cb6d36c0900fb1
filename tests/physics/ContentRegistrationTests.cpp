#include <gtest/gtest.h>

#include "Recorder.h"
#include "support/ContentDir.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRegistration.h"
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
