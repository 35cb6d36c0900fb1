// The slice jobs module computes cuts one after another on its own thread and reuses each cut's
// record for later ones: later cuts must come out exactly as a first cut would, however many are
// asked for at once, and a run may end while cuts are still computing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Recorder.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/SliceableAsync.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

using namespace Engine;

namespace {

constexpr float kFrame = 0.02f;

// What a food is made of before the cut.
struct FoodShape {
    const char* name;
    int submeshes;        // of a box; 0 makes a sphere of one submesh
    int materials;        // on the renderer; -1 means no renderer at all
    bool filling;         // a sphere child below the food
    std::size_t parts;    // expected after a cut through the middle
    std::size_t foodMaterials;  // expected on each part of the food itself, cap included
};

// What one part came out as, to compare cuts with each other.
struct PartSummary {
    std::string name;
    std::size_t vertices = 0;
    std::size_t triangles = 0;
    std::size_t materials = 0;
    bool closed = false;
    bool operator==(const PartSummary&) const = default;
};

class SliceJobsFixture : public ::testing::Test {
protected:
    ~SliceJobsFixture() override { EXPECT_TRUE(quiet.errors.empty()) << quiet.errors.front(); }

    SliceableAsync& MakeFood(const FoodShape& shape, const Vector3& position) {
        Entity& e = scene.CreateEntity(shape.name);
        e.GetTransform().SetPosition(position);
        Mesh mesh = shape.submeshes == 0 ? MakeSphere(0.5f, 16, 10) : MakeBox({1, 1, 1});
        if (shape.submeshes == 2) mesh.submeshes = {{0, 18}, {18, 18}};
        e.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
        if (shape.materials >= 0) {
            auto& renderer = e.AddComponent<MeshRenderer>();
            for (int i = 0; i < shape.materials; ++i) renderer.materials.push_back(std::make_shared<Material>("M" + std::to_string(i)));
        }
        if (shape.filling) {
            Entity& child = e.CreateChild("Filling");
            child.AddComponent<MeshFilter>(std::make_shared<Mesh>(MakeSphere(0.3f, 12, 8)));
            child.AddComponent<MeshRenderer>().materials = {std::make_shared<Material>("Jam")};
        }
        RigidbodyDef body;
        body.isKinematic = true;
        e.AddComponent<Rigidbody>(body);
        return e.AddComponent<SliceableAsync>();
    }

    // Cuts `food` through x = its position and returns its parts once applied.
    std::vector<PartSummary> CutAndSummarise(SliceableAsync& food) {
        std::vector<Handle<Entity>> parts;
        const Plane plane = Plane::FromNormalAndPoint({1, 0, 0}, food.GetEntity().GetTransform().Position() + Vector3(0.05f, 0, 0));
        EXPECT_TRUE(food.Cut({plane, 0, [&](const CutOutcome& o) { parts = o.parts; }}));
        runtime.Step(kFrame);
        std::vector<PartSummary> out;
        for (const Handle<Entity>& h : parts) {
            Entity& part = *h.Get();
            const Mesh& mesh = *part.GetComponent<MeshFilter>()->GetMesh();
            const auto* renderer = part.GetComponent<MeshRenderer>();
            out.push_back({part.Name(), mesh.positions.size(), mesh.TriangleCount(), renderer ? renderer->materials.size() : 0,
                           IsClosed(mesh)});
        }
        for (const Handle<Entity>& h : parts) runtime.DestroyImmediate(*h.Get());
        return out;
    }

    TestSupport::QuietRuntime quiet;
    Runtime& runtime = quiet.runtime;
    Scene& scene = runtime.Scenes().CreateScene("Cut");
};

TEST_F(SliceJobsFixture, LaterCutsComeOutAsTheFirstDidWhateverTheCutBeforeThemHeld) {
    // Each shape differs from the one before in what the reused record holds: sources, submeshes,
    // materials, mesh size.
    const std::vector<FoodShape> shapes = {
        {"Layered", 2, 2, true, 4, 3},
        {"Bare", 1, -1, false, 2, 1},
        {"Trimmed", 1, 3, false, 2, 2},
        {"Round", 0, 1, false, 2, 2},
        {"Layered", 2, 2, true, 4, 3},
    };
    std::vector<std::vector<PartSummary>> firstRound;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const FoodShape& shape = shapes[i];
            SCOPED_TRACE(std::string(shape.name) + " in round " + std::to_string(round));
            const std::vector<PartSummary> parts = CutAndSummarise(MakeFood(shape, {0, 0, 0}));
            ASSERT_EQ(parts.size(), shape.parts);
            for (const PartSummary& p : parts) {
                EXPECT_TRUE(p.closed) << p.name;
                const bool ofFood = p.name.rfind(shape.name, 0) == 0;
                EXPECT_TRUE(ofFood || p.name.rfind("Filling", 0) == 0) << p.name;
                EXPECT_EQ(p.materials, ofFood ? shape.foodMaterials : 2u) << p.name;
            }
            if (round == 0) firstRound.push_back(parts);
            else EXPECT_EQ(parts, firstRound[i]);
        }
    }
    EXPECT_EQ(firstRound[0], firstRound[4]);
}

TEST_F(SliceJobsFixture, ManyCutsAskedInOneFrameAreAllAppliedInTheNext) {
    // More at once than the module keeps spare records for, twice over.
    constexpr int kFoods = 7;
    const FoodShape box{"Box", 1, 1, false, 2, 2};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<int> partsOf(kFoods, -1);
        std::vector<std::uint64_t> appliedIn(kFoods, 0);
        for (int i = 0; i < kFoods; ++i) {
            SliceableAsync& food = MakeFood(box, {3.0f * static_cast<float>(i), 0, 0});
            const Plane plane = Plane::FromNormalAndPoint({1, 0, 0}, {3.0f * static_cast<float>(i), 0, 0});
            ASSERT_TRUE(food.Cut({plane, 0, [&, i](const CutOutcome& o) {
                                      partsOf[i] = static_cast<int>(o.parts.size());
                                      appliedIn[i] = Time::FrameCount();
                                  }}));
        }
        const std::uint64_t asked = Time::FrameCount();
        runtime.Step(kFrame);
        for (int i = 0; i < kFoods; ++i) {
            EXPECT_EQ(partsOf[i], 2) << "food " << i;
            EXPECT_EQ(appliedIn[i], asked + 1) << "food " << i;
        }
        EXPECT_EQ(SliceJobs::Of(runtime).InFlight(), 0u);
        EXPECT_EQ(scene.RootCount(), static_cast<std::size_t>(2 * kFoods * (round + 1)));
    }
}

TEST(SliceJobs, ARunMayEndWhileCutsAreStillComputing) {
    int applied = 0;
    {
        Runtime runtime;
        Scene& scene = runtime.Scenes().CreateScene("Cut");
        for (int i = 0; i < 3; ++i) {
            Entity& e = scene.CreateEntity("Round");
            e.AddComponent<MeshFilter>(std::make_shared<Mesh>(MakeSphere(0.5f, 64, 48)));
            ASSERT_TRUE(e.AddComponent<SliceableAsync>().Cut({Plane{{1, 0, 0}, 0}, 0, [&](const CutOutcome&) { ++applied; }}));
        }
    }  // the scene goes first, each sliceable waiting for its cut; then the module and its thread
    EXPECT_EQ(applied, 0);
}

}  // namespace
