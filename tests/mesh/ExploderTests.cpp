/*
 * Shatters a small blade mesh with an exploder on a separate entity and checks the pieces, the
 * hidden or destroyed target and the clean-up. The fixture builds one knife whose only mesh sits
 * on its child, so the exploder has to look below the entity it is given. Each test then adds an
 * exploder, calls it on the knife and steps the runtime, since movement, expiry and destruction
 * are observed only after simulated time. Fragments are held as handles, which can be asked
 * whether their entity still exists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/MeshExploder.h"
#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Primitives.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

using namespace Engine;

namespace {

class ExploderFixture : public ::testing::Test {
protected:
    ExploderFixture() {
        // A fixed seed makes the random break pattern the same on every run.
        Random::InitState(7);
        knife.GetTransform().SetPosition({0, 5, 0});
        auto& blade = knife.CreateChild("Blade");
        blade.AddComponent<MeshFilter>(std::make_shared<Mesh>(MakeBox({2, 0.5f, 0.1f})));
        blade.AddComponent<MeshRenderer>().materials = {steel};
    }
    // The runtime is declared first because the references below are initialised from it in this
    // order, and it must outlive them.
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Game");
    Entity& knife = scene.CreateEntity("Knife");
    Entity& explosion = scene.CreateEntity("Explosion");
    std::shared_ptr<Material> steel = std::make_shared<Material>("Steel");
};

TEST_F(ExploderFixture, ShattersIntoClosedFragmentsThatFlyApartAndAreCleanedUp) {
    MeshExploderDef def;
    def.lifetime = 1.0f;
    auto& exploder = explosion.AddComponent<MeshExploder>(def);
    const std::vector<Handle<Entity>> fragments = exploder.Explode(knife);
    ASSERT_GE(fragments.size(), 3u);
    EXPECT_LE(fragments.size(), 16u);
    double volume = 0;
    const Vector3 centre(0, 5, 0);
    for (const auto& h : fragments) {
        Entity& f = *h.Get();
        const auto& mesh = *f.GetComponent<MeshFilter>()->GetMesh();
        EXPECT_TRUE(IsClosed(mesh));
        volume += MeshVolume(mesh);
        const auto& mats = f.GetComponent<MeshRenderer>()->materials;
        ASSERT_EQ(mats.size(), 2u);  // the blade's own, then the inside
        EXPECT_EQ(mats[0], steel);
        ASSERT_NE(f.GetComponent<MeshCollider>(), nullptr);
        EXPECT_TRUE(f.GetComponent<MeshCollider>()->Convex());
        const auto* body = f.GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->IsKinematic());
    }
    // The pieces together must fill the blade exactly: 2 x 0.5 x 0.1 = 0.1, with no gap or
    // overlap.
    EXPECT_NEAR(volume, 2 * 0.5 * 0.1, 1e-5);
    EXPECT_FALSE(knife.Child(0).GetComponent<MeshRenderer>()->visible);  // hidden, not destroyed

    // Under physics the fragments spread out from where the blade was.
    auto spread = [&] {
        double sum = 0;
        for (const auto& h : fragments) sum += glm::length(h.Get()->GetComponent<Rigidbody>()->Position() - centre);
        return sum / static_cast<double>(fragments.size());
    };
    const double before = spread();
    runtime.RunFor(0.3, 0.02f);
    EXPECT_GT(spread(), before + 0.3);
    // 0.3 s and 0.8 s add up to 1.1 s, just past the lifetime of 1 s, so every fragment must be
    // gone.
    runtime.RunFor(0.8, 0.02f);
    for (const auto& h : fragments) EXPECT_FALSE(h.Alive());
    EXPECT_TRUE(knife.Child(0).GetComponent<MeshRenderer>() != nullptr);
}

TEST_F(ExploderFixture, TheTargetCanBeDestroyedOrKeptAndHiddenMeshesAreSkipped) {
    MeshExploderDef def;
    def.target = ShatteredTarget::Destroy;
    auto& exploder = explosion.AddComponent<MeshExploder>(def);
    // Taken before the explosion, because the plain reference cannot be used once the knife is
    // destroyed.
    const Handle<Entity> target = &knife;
    EXPECT_FALSE(exploder.Explode(knife).empty());
    runtime.Step(0.02f);
    EXPECT_FALSE(target.Alive());

    Entity& hidden = scene.CreateEntity("Hidden");
    hidden.AddComponent<MeshFilter>(std::make_shared<Mesh>(MakeBox()));
    hidden.AddComponent<MeshRenderer>().visible = false;
    exploder.Settings().target = ShatteredTarget::Keep;
    EXPECT_TRUE(exploder.Explode(hidden).empty());
}

}  // namespace
