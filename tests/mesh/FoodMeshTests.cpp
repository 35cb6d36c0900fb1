// The food models: closed, consistently outward-wound, within the triangle budget, and cut by the
// capped slicer into closed pieces whose caps carry planar texture coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/BendDeformer.h"
#include "engine/mesh/FoodMesh.h"
#include "engine/mesh/FoodMeshes.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/MeshTypes.h"
#include "engine/reflect/TypeRegistry.h"

#include <nlohmann/json.hpp>
#include "engine/content/ContentLoader.h"
#include "engine/mesh/MeshQuery.h"
#include "support/ContentDir.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/mesh/SliceableAsync.h"
#include "engine/physics/Rigidbody.h"

using namespace Engine;

namespace {

// One row of the table that the closedness test and the cutting test both walk through.
struct FoodCase {
    std::string name;
    // A function rather than a finished mesh, so a model is built inside the test's trace and a
    // failure there carries the food's name.
    std::function<Mesh()> make;
    // Submeshes of the uncut model. A cut piece must have one more, for its cap.
    std::size_t submeshes;
};

// Pairs most foods' default settings with coarse, thin or extreme ones, so that low segment counts
// and odd proportions go through the same checks. The names matter: a prefix of "Cheese" switches
// off one check in the closedness test.
std::vector<FoodCase> Foods() {
    return {
        {"Tomato", [] { return MakeTomato(); }, 2},
        {"TomatoCoarse", [] { return MakeTomato({.radius = 0.4f, .height = 0.5f, .lobes = 5, .segments = 12, .rings = 8}); }, 2},
        {"Cucumber", [] { return MakeCucumber(); }, 1},
        {"CucumberThin", [] { return MakeCucumber({.length = 1.2f, .radius = 0.15f, .ridges = 5, .segments = 10, .rings = 9}); }, 1},
        {"Carrot", [] { return MakeCarrot(); }, 2},
        {"CarrotShort", [] { return MakeCarrot({.length = 0.8f, .radius = 0.3f, .rings = 12, .segments = 9}); }, 2},
        {"Sausage", [] { return MakeSausage(); }, 1},
        {"SausageSpindle", [] { return MakeSausage({.length = 1.0f, .radius = 0.4f, .endSharpness = 2.0f, .segments = 8, .rings = 6}); }, 1},
        {"Bread", [] { return MakeBread(); }, 2},
        {"BreadLong", [] { return MakeBread({.size = {2.2f, 0.6f, 0.7f}, .segments = 16, .rings = 12}); }, 2},
        {"GoldBar", [] { return MakeBar({.taper = 0.25f}); }, 1},
        {"KnifeBlade", [] { return MakeBar({.size = {0.05f, 0.78f, 1.9f}, .squareness = 5.0f, .tip = 0.35f}); }, 1},
        {"SteelBlock", [] { return MakeBar({.size = {1.2f, 0.4f, 1.0f}, .squareness = 12.0f}); }, 1},
        {"BaguetteRight", [] { return MakeBaguetteHalf(); }, 1},
        {"BaguetteLeft", [] { return MakeBaguetteHalf({.length = 4.0f, .radius = 0.3f, .side = -1.0f, .segments = 12, .rings = 20}); }, 1},
        {"Cheese", [] { return MakeCheese(); }, 1},
        {"CheeseAllHoles", [] { return MakeCheese({.size = {1.0f, 1.0f, 1.0f}, .cellsY = 3, .cellsZ = 3, .holeRadius = 0.7f,
                                                   .holes = std::vector<bool>(9, true), .holeSegments = 8}); }, 1},
        {"CheeseSolid", [] { return MakeCheese({.cellsY = 1, .cellsZ = 1, .holes = {}}); }, 1},
    };
}

TEST(FoodMeshes, EveryFoodIsClosedOutwardWoundAndWithinBudget) {
    for (const FoodCase& c : Foods()) {
        SCOPED_TRACE(c.name);
        const Mesh m = c.make();
        EXPECT_EQ(OpenEdgeCount(m), 0u);
        EXPECT_TRUE(IsClosed(m));
        // The volume is signed by the winding, so a closed model whose triangles all face inwards
        // passes the two checks above and is caught only here.
        EXPECT_GT(MeshVolume(m), 0.0) << "wound inside out";
        EXPECT_LE(m.TriangleCount(), 4000u);
        EXPECT_EQ(m.SubMeshCount(), c.submeshes);
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.uvs.size(), m.positions.size());
        // Normals point away from the solid: on average, away from the centre of the bounds.
        const Vector3 centre = m.ComputeBounds().Center();
        // Summed over all vertices instead of tested one by one, because a dent such as the groove
        // between two lobes may have normals that lean towards the centre without being wrong.
        double outward = 0;
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            EXPECT_NEAR(glm::length(m.normals[i]), 1.0f, 1e-3f);
            outward += glm::dot(m.normals[i], m.positions[i] - centre);
        }
        // rfind with start 0 matches only at the beginning of the name, so all three cheese rows
        // are skipped, the solid one included.
        if (c.name.rfind("Cheese", 0) != 0) EXPECT_GT(outward, 0.0);  // a tunnel's wall faces its axis
    }
}

TEST(FoodMeshes, CheeseTunnelsRunRightThrough) {
    // Each tunnel takes its cylinder out of the block.
    const CheeseDef def;
    // An empty hole list gives the full block, the reference from which the tunnels' volume is
    // measured.
    const Mesh solid = MakeCheese({.holes = {}});
    const Mesh holed = MakeCheese(def);
    // Half the height and half the width of one grid cell. With a size of 1 and 3 cells this is 1
    // / 2 / 3 = 0.167.
    const float hy = def.size.y / 2 / static_cast<float>(def.cellsY), hz = def.size.z / 2 / static_cast<float>(def.cellsZ);
    // The hole radius is a fraction of the smaller half cell, so a value below 1 keeps the tunnel
    // inside its cell. With 0.7 and a half cell of 0.167 the radius is 0.117.
    const double r = def.holeRadius * std::min(hy, hz);
    // Area of the regular polygon that stands in for the circle: n triangles of area r * r * sin(2
    // pi / n) / 2. For 8 segments that is 2.83 r², clearly less than the 3.14 r² of a true circle,
    // so using pi here would break the tight tolerance.
    const double circle = 0.5 * def.holeSegments * r * r * std::sin(2 * 3.14159265358979 / def.holeSegments);
    // The default cheese is expected to have three tunnels, each running the whole length in X.
    EXPECT_NEAR(MeshVolume(solid) - MeshVolume(holed), 3 * circle * def.size.x, 1e-4);
}

TEST(FoodMeshes, CuttingAFoodGivesClosedPiecesWithPlanarCapCoordinates) {
    SliceDef def;
    // Loose pieces on one side become separate parts, so closedness and volume are checked for
    // each piece on its own.
    def.splitDisjoint = true;
    def.capUvScale = 0.8f;
    for (const FoodCase& c : Foods()) {
        SCOPED_TRACE(c.name);
        const Mesh m = c.make();
        const Bounds b = m.ComputeBounds();
        // The knife's plane (across X), a little off the middle so no vertex lies on it.
        const Plane plane{{1, 0, 0}, b.Center().x + b.Size().x * 0.0731f};
        const SliceResult result = SliceMesh(m, plane, def);
        // Asserted first, because with an undivided mesh the loops below could pass without having
        // looked at a proper cut.
        ASSERT_TRUE(result.Divided());
        for (const SliceSide* side : {&result.positive, &result.negative})
            for (const Mesh& part : side->parts) {
                EXPECT_EQ(OpenEdgeCount(part), 0u);
                EXPECT_GT(MeshVolume(part), 0.0);
                // The cap is a submesh of its own behind the food's original ones, which is why
                // back() finds it below.
                ASSERT_EQ(part.SubMeshCount(), c.submeshes + 1);
                const SubMesh cap = part.submeshes.back();
                ASSERT_GT(cap.indexCount, 0u);
                // Cap coordinates are the plane's own, scaled: lengths in the texture follow lengths on the cut.
                for (std::uint32_t t = cap.indexStart; t + 1 < cap.indexStart + cap.indexCount; ++t) {
                    const std::uint32_t i = part.indices[t], j = part.indices[t + 1];
                    // The plane's normal is +X, so a point lies on it exactly when its x equals
                    // the plane's distance.
                    EXPECT_NEAR(std::abs(part.positions[i].x - plane.distance), 0.0f, 1e-4f);
                    // Compares lengths, not coordinates, so the texture may be shifted or turned
                    // freely. At a scale of 0.8, points 0.5 apart on the cut must be 0.4 apart in
                    // the texture.
                    EXPECT_NEAR(glm::length(part.uvs[i] - part.uvs[j]), glm::length(part.positions[i] - part.positions[j]) * def.capUvScale, 1e-4f);
                }
            }
    }
}

TEST(FoodMeshes, ContentNamesAFoodAndTheSizeItTakes) {
    TypeRegistry registry;
    RegisterMeshTypes(registry);
    Runtime runtime;
    Entity& e = runtime.Scenes().CreateScene("Content").CreateEntity("Food");
    auto& food = e.AddComponent<FoodMesh>();
    struct Case {
        const char* kind;
        Vector3 size;      // set from content
        Vector3 expected;  // the model's bounds
    };
    const Case cases[] = {
        {"Cheese", {1.2f, 0.6f, 0.9f}, {1.2f, 0.6f, 0.9f}},
        {"Bar", {1.0f, 0.5f, 0.8f}, {1.0f, 0.5f, 0.8f}},
        {"Cucumber", {1.5f, 0.5f, 0}, {1.5f, 0.5f, 0.5f}},
        {"Sausage", {0.6f, 3.0f, 0}, {0.6f, 3.0f, 0.6f}},
        {"Tomato", {1.0f, 0.8f, 0}, {1.0f, 0.8f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        registry.SetField(food, "kind", c.kind);
        registry.SetField(food, "size", nlohmann::json{c.size.x, c.size.y, c.size.z});
        // Build makes the model from the fields as they are now; the mesh the entity got when the
        // component was added is not what is measured.
        const std::shared_ptr<const Mesh> mesh = food.Build();
        EXPECT_TRUE(IsClosed(*mesh));
        const Vector3 extent = mesh->ComputeBounds().Size();
        // Ridges and lobes stand a little proud of the nominal size.
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(extent[axis], c.expected[axis], 0.1f * c.expected[axis]);
    }
    // The size left by the last case must be cleared, or the cheese would be built with the
    // tomato's measurements.
    registry.SetField(food, "size", nlohmann::json{0, 0, 0});
    registry.SetField(food, "kind", "Cheese");
    EXPECT_NEAR(food.Build()->ComputeBounds().Size().x, CheeseDef{}.size.x, 1e-4f) << "zero keeps the default";
    ASSERT_NE(e.GetComponent<MeshFilter>(), nullptr) << "the component gives its entity a mesh when created";
}

// A scene file read ahead has its food models built on the content loader's thread. The scene it builds
// has exactly the models a scene read at its load gets: the same geometry for every food (nested, on an
// inactive entity, named twice, a default left out), one model for one setting, and a faulty food
// reported by the build as before.
TEST(FoodMeshes, AFoodSceneReadAheadGetsTheModelsOfAFoodSceneReadAtItsLoad) {
    TestSupport::ContentDir dir;
    dir.Write("build.json", R"({"scenes": ["Foods", "Faulty"]})");
    dir.Write("scenes/Foods.json", R"({"entities": [
        {"name": "Bar", "components": [{"type": "Engine.FoodMesh", "kind": "Bar", "size": [1, 0.5, 0.8], "taper": 0.2}]},
        {"name": "Twin", "components": [{"type": "Engine.FoodMesh", "kind": "Bar", "size": [1, 0.5, 0.8], "taper": 0.2}]},
        {"name": "Board", "children": [
            {"name": "Half", "components": [{"type": "Engine.FoodMesh", "kind": "BaguetteHalf", "side": -1}]},
            {"name": "Hidden", "active": false, "components": [{"type": "Engine.FoodMesh", "kind": "Cheese", "size": [1.2, 0.6, 0.9]}]}]},
        {"name": "Plain", "components": [{"type": "Engine.FoodMesh", "enabled": true}]}]})");
    dir.Write("scenes/Faulty.json", R"({"entities": [
        {"name": "Odd", "components": [{"type": "Engine.FoodMesh", "kind": "Bar", "colour": "red"}]}]})");
    TypeRegistry registry;
    RegisterMeshTypes(registry);
    // Runs the same two scenes with or without reading ahead and returns what can be compared
    // afterwards: copies of four models and the error text. Everything else is created anew for
    // each run, so the second cannot profit from the first run's loader or runtime.
    const auto build = [&](bool ahead) {
        // Declared before the runtime and therefore destroyed after it, so the scenes never
        // outlive the loader they were built from.
        ContentLoader content(registry, dir.Root());
        std::vector<Mesh> models;
        Runtime runtime;
        runtime.Scenes().SetBuildList(content.BuildList());
        if (ahead) {
            runtime.Scenes().PrepareScene("Foods");
            // Preparing the faulty scene must not throw. Nothing catches an error here, so the
            // fault has to wait for the load below.
            runtime.Scenes().PrepareScene("Faulty");
        }
        runtime.Scenes().LoadSceneNow("Foods");
        Entity* hidden = runtime.Scenes().FindEntity("Hidden");
        // Switched on before its mesh is read, so that the comparison does not depend on how much
        // an inactive entity has already set up.
        hidden->SetActive(true);
        const auto meshOf = [&](const char* name) { return runtime.Scenes().FindEntity(name)->GetComponent<MeshFilter>()->GetMesh(); };
        EXPECT_EQ(meshOf("Bar"), meshOf("Twin")) << "one setting, one model";
        // Copied by value because the runtime and its entities end with this call. The order fixes
        // the indices used below: 0 is the bar and 2 the cheese.
        for (const char* name : {"Bar", "Half", "Hidden", "Plain"}) models.push_back(*meshOf(name));
        std::string fault;
        try {
            runtime.Scenes().LoadSceneNow("Faulty");
        } catch (const ContentError& e) {
            fault = e.what();
        }
        return std::pair(models, fault);
    };
    const auto [read, readFault] = build(false);
    const auto [ahead, aheadFault] = build(true);
    ASSERT_EQ(ahead.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ahead[i].positions, read[i].positions);
        EXPECT_EQ(ahead[i].normals, read[i].normals);
        EXPECT_EQ(ahead[i].indices, read[i].indices);
    }
    // Bar and cheese must differ; otherwise the equalities above could hold because every food had
    // received the same model.
    EXPECT_NE(read[0].positions, read[2].positions);
    EXPECT_NE(readFault.find("colour: unknown field on Engine.FoodMesh"), std::string::npos) << readFault;
    EXPECT_EQ(aheadFault, readFault);
}

TEST(FoodMeshes, EntitiesNamingTheSameFoodShareOneModelThatCutsAndBendsLeaveAsItIs) {
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Shared");
    // Creates an entity with its own food component. Only the kind and the size are set, so equal
    // sizes mean equal settings.
    auto food = [&](const char* name, Vector3 size) -> Entity& {
        Entity& e = scene.CreateEntity(name);
        auto f = std::make_unique<FoodMesh>();  // set before it is attached: its model is made then
        f->kind = FoodKind::Cucumber;
        f->size = size;
        e.AddComponent(std::move(f));
        e.AddComponent<MeshRenderer>();
        // Kinematic, so that gravity does not move the foods while the frames run.
        e.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
        return e;
    };
    auto meshOf = [](const Entity& e) { return e.GetComponent<MeshFilter>()->GetMesh(); };
    Entity& cut = food("Cut", {1.5f, 0.5f, 0});
    Entity& bent = food("Bent", {1.5f, 0.5f, 0});
    const std::shared_ptr<const Mesh> shared = meshOf(cut);
    ASSERT_EQ(meshOf(bent), shared);
    EXPECT_NE(meshOf(food("Longer", {1.8f, 0.5f, 0})), shared) << "another size is another model";
    // A full copy, since `shared` points at the very object that a cut or bend might change, and
    // comparing it with itself would prove nothing.
    const Mesh before = *shared;
    // The cut destroys this entity, so `cut` must not be touched afterwards; the handle can still
    // be asked.
    const Handle<Entity> cutHandle = &cut;

    bent.AddComponent<BendDeformer>();
    ASSERT_TRUE(cut.AddComponent<SliceableAsync>().Cut(Plane::FromNormalAndPoint({1, 0, 0}, {0.2f, 0, 0}), 1));
    // The cut is not finished when Cut returns and the bend waits for an update, so both get a few
    // frames before anything is checked.
    for (int frame = 0; frame < 3; ++frame) runtime.Step(0.02f);
    ASSERT_NE(meshOf(bent), shared);
    EXPECT_NE(meshOf(bent)->positions, before.positions) << "the deformer bent its own copy";
    EXPECT_FALSE(cutHandle.Alive()) << "the cut food was replaced by its pieces";

    // The model is as it was built, and the next entity naming it gets it again.
    EXPECT_EQ(shared->positions, before.positions);
    EXPECT_EQ(shared->normals, before.normals);
    EXPECT_EQ(shared->indices, before.indices);
    // An unchanged version also rules out a change in place that was later undone.
    EXPECT_EQ(shared->Version(), before.Version());
    // `shared` is still held here, so this shows reuse of a model in use, not what happens after
    // its last user lets go.
    EXPECT_EQ(meshOf(food("Again", {1.5f, 0.5f, 0})), shared);
}

}  // namespace
