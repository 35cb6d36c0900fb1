/*
 * Drives mesh components the way content does, by field name and JSON value through the type
 * registry, and reads the results back through their ordinary accessors. The mesh types must be
 * registered before a field is set. A primitive makes its mesh when it is attached to an entity,
 * so the second test fills in the fields first and then attaches it, to see whether equal settings
 * lead to one shared mesh.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/BendDeformer.h"
#include "engine/mesh/MeshExploder.h"
#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/MeshTypes.h"
#include "engine/mesh/PrimitiveMesh.h"
#include "engine/mesh/SliceableAsync.h"
#include "engine/reflect/TypeRegistry.h"

using namespace Engine;

namespace {

TEST(MeshTypes, ContentSetsTheSettingsOfMeshComponents) {
    TypeRegistry registry;
    RegisterMeshTypes(registry);
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Content");
    Entity& e = scene.CreateEntity("Roll");
    auto& primitive = e.AddComponent<PrimitiveMesh>();  // created at once: a unit box
    ASSERT_NE(e.GetComponent<MeshFilter>(), nullptr);
    EXPECT_NEAR(MeshVolume(*e.GetComponent<MeshFilter>()->GetMesh()), 1.0, 1e-6);

    registry.SetField(primitive, "kind", "Cylinder");
    registry.SetField(primitive, "radius", 0.25);
    registry.SetField(primitive, "segments", 8);
    // Asked for directly, because the box made at creation was built from the old fields.
    const std::shared_ptr<const Mesh> cylinder = primitive.Build();
    EXPECT_TRUE(IsClosed(*cylinder));
    // Four triangles per segment, so 8 segments give 32.
    EXPECT_EQ(cylinder->TriangleCount(), 8u * 4u);

    auto& bend = e.AddComponent<BendDeformer>();
    // A nested object sets several fields in one call; whole numbers are accepted for float
    // fields.
    registry.SetField(bend, "settings", nlohmann::json{{"angle", 45}, {"regionMax", 5}, {"centerOffset", {1, 0, 0}}});
    EXPECT_EQ(bend.Angle(), 45.0f);
    EXPECT_EQ(bend.Settings().regionMax, 5.0f);
    EXPECT_EQ(bend.CenterOffset(), Vector3(1, 0, 0));

    auto& slicer = e.AddComponent<SliceableAsync>();
    registry.SetField(slicer, "settings", nlohmann::json{{"minimumDelay", 0.5}, {"randomColor", false}});
    EXPECT_EQ(slicer.Settings().minimumDelay, 0.5f);
    EXPECT_FALSE(slicer.Settings().randomColor);
    EXPECT_TRUE(slicer.Settings().splitDisjoint);  // untouched fields keep their defaults

    auto& exploder = scene.CreateEntity("Explosion").AddComponent<MeshExploder>();
    registry.SetField(exploder, "settings", nlohmann::json{{"lifetime", 3}, {"target", "Destroy"}});
    EXPECT_EQ(exploder.Settings().lifetime, 3.0f);
    EXPECT_EQ(exploder.Settings().target, ShatteredTarget::Destroy);

    // A name that is not one of the kinds must be refused, not ignored.
    EXPECT_ANY_THROW(registry.SetField(primitive, "kind", "Pyramid"));
    // The type is found by its short name too, without the namespace used in scene files.
    ASSERT_NE(registry.Find("PrimitiveMesh"), nullptr);
}

TEST(MeshTypes, EntitiesNamingTheSamePrimitiveShareOneMesh) {
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Shared");
    // Returns the mesh and not the entity, so the callers compare pointers.
    auto sphere = [&](float radius) {
        auto p = std::make_unique<PrimitiveMesh>();  // set before it is attached: its mesh is made then
        p->kind = PrimitiveKind::Sphere;
        p->radius = radius;
        Entity& e = scene.CreateEntity("Rivet");
        e.AddComponent(std::move(p));
        return e.GetComponent<MeshFilter>()->GetMesh();
    };
    // Held for the rest of the test, so the next request finds the mesh still in use.
    const std::shared_ptr<const Mesh> first = sphere(0.05f);
    EXPECT_EQ(sphere(0.05f), first);
    const std::shared_ptr<const Mesh> larger = sphere(0.1f);
    EXPECT_NE(larger, first);
    // The radius must take part in the lookup, not only the kind.
    EXPECT_GT(larger->ComputeBounds().Size().x, first->ComputeBounds().Size().x);
}

}  // namespace

