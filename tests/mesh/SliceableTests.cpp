/*
 * Tests how a sliceable entity accepts, refuses, applies or drops a plane cut, and what the
 * resulting parts look like. The fixture owns the runtime and scene, builds the food and gathers
 * errors reported by the runtime. A typical test asks for a cut with a callback, steps the runtime
 * once so that the result is applied, then inspects the parts through handles. Handles matter
 * because a cut that divides the food destroys the entity, after which references to it or its
 * components must not be used.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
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

// The runtime's error handler only records, so an exception inside a frame does not stop the test
// at once; the destructor turns a recorded error into a failure.
class SliceableFixture : public ::testing::Test {
protected:
    // An exception_ptr cannot be read directly, so it is rethrown here to get at its message.
    SliceableFixture() {
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
    }
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty vector.
    ~SliceableFixture() override { EXPECT_TRUE(errors.empty()) << errors.front(); }

    // A kinematic food box of two submeshes at `position`, rotated about Y and scaled.
    SliceableAsync& MakeFood(const Vector3& position, SliceableDef def = {}) {
        Entity& e = scene.CreateEntity("Food");
        e.SetTag("Cutable");
        e.GetTransform().SetPosition(position);
        e.GetTransform().SetLocalEulerAngles({0, 30, 0});
        e.GetTransform().SetLocalScale({2, 1, 1});
        auto mesh = std::make_shared<Mesh>(MakeBox({1, 1, 1}));
        // The box's 36 indices are halved: six triangles, or three faces, in each submesh.
        mesh->submeshes = {{0, 18}, {18, 18}};
        e.AddComponent<MeshFilter>(mesh);
        e.AddComponent<MeshRenderer>().materials = {crust};  // one material serves both submeshes
        RigidbodyDef body;
        body.isKinematic = true;
        body.mass = 3;
        e.AddComponent<Rigidbody>(body);
        return e.AddComponent<SliceableAsync>(std::move(def));
    }

    std::vector<Entity*> Roots() const { return scene.RootEntities(); }

    Runtime runtime;
    // Initialised from runtime, so it must stay declared after it.
    Scene& scene = runtime.Scenes().CreateScene("Cut");
    // Tests compare this pointer itself to tell the food's own material from a cap's.
    std::shared_ptr<Material> crust = std::make_shared<Material>("Crust");
    std::vector<std::string> errors;
};

// Asks for a cut on its first frame, to see in which frame the result arrives.
class CutOnFirstFrame : public Behaviour {
public:
    CutOnFirstFrame(SliceableAsync& target, CutRequest request) : target_(&target), request_(std::move(request)) {}
    void OnFrame() override {
        // Later frames leave before touching target_, which dangles once the applied cut has
        // destroyed the food.
        if (asked_) return;
        asked_ = true;
        askedFrame = Time::FrameCount();
        accepted = target_->Cut(request_);
    }
    std::uint64_t askedFrame = 0;
    bool accepted = false;

private:
    SliceableAsync* target_;
    CutRequest request_;
    bool asked_ = false;
};

TEST_F(SliceableFixture, CutIsAppliedInTheNextFrameAsDynamicPartsWithConvexColliders) {
    SliceableAsync& food = MakeFood({1, 2, 0});
    // Taken before the cut, since food itself cannot be used to ask whether its entity still
    // lives.
    const Handle<Entity> original = &food.GetEntity();
    std::vector<Handle<Entity>> parts;
    std::uint64_t completedFrame = 0;
    // The plane lies 0.2 from the food's centre. Seen along x the scaled box reaches at least 0.5
    // from its centre however it is turned about Y, so the plane surely divides it.
    const Plane plane = Plane::FromNormalAndPoint({1, 0, 0}, {1.2f, 0, 0});
    Entity& asker = scene.CreateEntity("Asker");
    auto& cutter = asker.AddComponent<CutOnFirstFrame>(food, CutRequest{plane, 0, [&](const CutOutcome& o) {
                                                                             parts = o.parts;
                                                                             completedFrame = Time::FrameCount();
                                                                         }});
    runtime.Step(kFrame);
    ASSERT_TRUE(cutter.accepted);
    EXPECT_TRUE(food.Busy());
    EXPECT_TRUE(parts.empty());  // not in the frame it was asked in
    EXPECT_TRUE(original.Alive());

    runtime.Step(kFrame);
    EXPECT_EQ(completedFrame, cutter.askedFrame + 1);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_FALSE(original.Alive());  // replaced by its parts at the end of that frame

    double volume = 0;
    for (const Handle<Entity>& h : parts) {
        Entity* part = h.Get();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->Tag(), "Cutable");
        const auto* filter = part->GetComponent<MeshFilter>();
        const auto* renderer = part->GetComponent<MeshRenderer>();
        const auto* collider = part->GetComponent<MeshCollider>();
        const auto* body = part->GetComponent<Rigidbody>();
        // Stops here if a component is absent, as the checks below dereference all four.
        ASSERT_TRUE(filter && renderer && collider && body);
        EXPECT_TRUE(collider->Convex());
        EXPECT_FALSE(body->IsKinematic());
        EXPECT_TRUE(IsClosed(*filter->GetMesh()));
        ASSERT_EQ(renderer->materials.size(), 3u);  // both submeshes keep the crust; the cap comes last
        EXPECT_EQ(renderer->materials[0], crust);
        EXPECT_EQ(renderer->materials[1], crust);
        EXPECT_NE(renderer->materials[2], crust);
        EXPECT_NE(part->GetComponent<SliceableAsync>(), nullptr);
        // Every vertex, taken to world space, is on the part's side of the world plane.
        const Matrix4 toWorld = part->GetTransform().LocalToWorldMatrix();
        const bool positive = part->Name().find("positive") != std::string::npos;
        for (const Vector3& p : filter->GetMesh()->positions) {
            // Vertices on the cut have a distance of about 0 on both parts, and rounding may put
            // them slightly across, hence the small allowance. For the negative part the sign is
            // turned, so one comparison serves both.
            const float d = plane.SignedDistance(Vector3(toWorld * glm::vec4(p, 1)));
            EXPECT_GE(positive ? d : -d, -1e-4f);
        }
        volume += MeshVolume(*filter->GetMesh());
    }
    // In world units the scaled box holds 2, so a sum of 1 shows that the scale stays in the
    // parts' transforms and is not baked into their meshes.
    EXPECT_NEAR(volume, 1.0, 1e-4);  // in mesh space: the unit box
    // Only the sum is checked, not how the mass is divided between the parts.
    const float massSum = parts[0].Get()->GetComponent<Rigidbody>()->Mass() + parts[1].Get()->GetComponent<Rigidbody>()->Mass();
    EXPECT_NEAR(massSum, 3.0f, 1e-4f);
}

TEST_F(SliceableFixture, IdAndDelayRulesDecideWhichCutsHappen) {
    // Each step: seconds of game time to let pass first, the id, and whether the cut is accepted.
    struct Ask {
        double wait;
        int id;
        bool accepted;
    };
    struct Case {
        const char* name;
        float minimumDelay;
        std::vector<Ask> asks;
    };
    // Each ask is followed by one 0.02 s step, which adds to the waits. In the second case the
    // refused ask comes at about 0.52 s and the next at about 1.14 s: that is only 0.62 s after
    // the refusal yet accepted, so a refused ask does not restart the delay. In the first case id
    // 5 is accepted again after 6, so only the latest id is remembered.
    const std::vector<Case> cases = {
        {"same non-zero id is ignored", 1.0f, {{0, 5, true}, {2, 5, false}, {0.1, 6, true}, {0.1, 5, true}}},
        {"id 0 waits for the delay", 1.0f, {{0, 0, true}, {0.5, 0, false}, {0.6, 0, true}, {0.2, 0, false}}},
        {"non-zero ids are not delayed", 1.0f, {{0, 0, true}, {0.1, 7, true}, {0.1, 8, true}}},
        {"id 0 waits after a non-zero cut too", 1.0f, {{0, 7, true}, {0.3, 0, false}, {0.8, 0, true}}},
        {"the delay is a setting", 0.25f, {{0, 0, true}, {0.15, 0, false}, {0.15, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliceableDef def;
        def.minimumDelay = c.minimumDelay;
        // A new food for each case, so that no id or cut time carries over from the one before.
        SliceableAsync& food = MakeFood({0, 0, 0}, def);
        const Plane miss{{0, 1, 0}, 50};  // misses the food, so it stays to be asked again
        int completed = 0;
        for (const Ask& a : c.asks) {
            if (a.wait > 0) runtime.RunFor(a.wait, kFrame);
            // A plane that misses still completes the cut, with an empty list of parts.
            const bool accepted = food.Cut({miss, a.id, [&](const CutOutcome& o) {
                                                EXPECT_TRUE(o.parts.empty());
                                                ++completed;
                                            }});
            EXPECT_EQ(accepted, a.accepted) << "id " << a.id << " after " << a.wait << " s";
            // Without this step the next ask could be refused because a cut is pending, and not by
            // the rule under test.
            runtime.Step(kFrame);  // applied (the plane misses: nothing changes)
            EXPECT_FALSE(food.Busy());
        }
        const int expected = static_cast<int>(std::count_if(c.asks.begin(), c.asks.end(), [](const Ask& a) { return a.accepted; }));
        // A refused request must not call its callback: the first case makes four asks, three
        // accepted, and expects three completions.
        EXPECT_EQ(completed, expected);
        runtime.DestroyImmediate(food.GetEntity());
    }
}

TEST_F(SliceableFixture, CutsWhileOneIsComputingAreIgnoredAndPartsRememberTheId) {
    SliceableAsync& food = MakeFood({0, 0, 0});
    const Plane plane{{1, 0, 0}, 0};
    std::vector<Handle<Entity>> parts;
    ASSERT_TRUE(food.Cut({plane, 9, [&](const CutOutcome& o) { parts = o.parts; }}));
    // Id 10 is neither 0 nor the last id, so neither the delay nor the repeat rule can be what
    // refuses it.
    EXPECT_FALSE(food.Cut(plane, 10));  // still computing the first
    runtime.Step(kFrame);
    ASSERT_EQ(parts.size(), 2u);
    SliceableAsync* half = parts[0].Get()->GetComponent<SliceableAsync>();
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->LastSliceId(), 9);
    EXPECT_FALSE(half->Cut({{0, 0, 1}, 0}, 9));  // the same knife stroke does not cut the parts again
    // No callback is given, so parts keeps the first cut's handles and parts[0] can be checked
    // below.
    EXPECT_TRUE(half->Cut({{0, 0, 1}, 0}, 11));
    runtime.Step(kFrame);
    EXPECT_FALSE(parts[0].Alive());
}

TEST_F(SliceableFixture, ACutWhoseEntityIsDestroyedMeanwhileIsDropped) {
    SliceableAsync& food = MakeFood({0, 0, 0});
    bool completed = false;
    ASSERT_TRUE(food.Cut({Plane{{1, 0, 0}, 0}, 1, [&](const CutOutcome&) { completed = true; }}));
    // Destroys the food between the request and the frame that would apply it; food is a dangling
    // reference from here on.
    runtime.DestroyImmediate(food.GetEntity());
    runtime.Step(kFrame);
    // The first step is when the result would normally arrive; the second would reveal one applied
    // late.
    runtime.Step(kFrame);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(scene.RootEntities().empty());
    EXPECT_EQ(SliceJobs::Of(runtime).InFlight(), 0u);
}

TEST_F(SliceableFixture, UnusableRequestsAreClearErrors) {
    SliceableAsync& food = MakeFood({0, 0, 0});
    EXPECT_THROW(food.Cut(Plane{{0, 0, 0}, 0}, 1), EngineError);
    EXPECT_FALSE(food.HasCut());  // a refused request is not a cut
    std::unique_ptr<Entity> prefab = Entity::CreateDetached("Prefab");
    auto& outside = prefab->AddComponent<SliceableAsync>();
    // The plane is usable this time, so the refusal comes from the entity and not from the plane.
    EXPECT_THROW(outside.Cut(Plane{{1, 0, 0}, 0}, 1), EngineError);
}

TEST_F(SliceableFixture, CapMaterialFollowsTheRandomColourSwitch) {
    auto fromGame = std::make_shared<Material>("GameRandom");
    auto fallback = std::make_shared<Material>("DefaultCap");
    // Hands out one known material, so a cap that came from the game's source can be recognised by
    // pointer.
    struct OneMaterial : RandomMaterialSource {
        std::shared_ptr<Material> material;
        std::shared_ptr<Material> GetRandomColorMaterial() const override { return material; }
    } source;
    source.material = fromGame;
    struct Case {
        bool randomColor;
        bool provider;
        std::shared_ptr<Material> expected;  // null: a fresh material of its own
    };
    // With the switch on, the source's material is used; with it off, the fallback is used
    // although a source is set. With the switch on but no source, the cap gets a new material,
    // even though a fallback is available.
    for (const Case& c : {Case{true, true, fromGame}, Case{false, true, fallback}, Case{true, false, nullptr}}) {
        SliceableDef def;
        def.randomColor = c.randomColor;
        // Passed by address, so source has to outlive the foods that use it.
        if (c.provider) def.gameConfigs = &source;
        def.defaultCapMaterial = fallback;
        SliceableAsync& food = MakeFood({0, 0, 0}, def);
        std::vector<Handle<Entity>> parts;
        ASSERT_TRUE(food.Cut({Plane{{1, 0, 0}, 0}, 1, [&](const CutOutcome& o) { parts = o.parts; }}));
        runtime.Step(kFrame);
        ASSERT_EQ(parts.size(), 2u);
        // These refer to vectors inside the parts' renderers and are valid only until the parts
        // are destroyed below.
        const auto& mats0 = parts[0].Get()->GetComponent<MeshRenderer>()->materials;
        const auto& mats1 = parts[1].Get()->GetComponent<MeshRenderer>()->materials;
        ASSERT_EQ(mats0.size(), 3u);
        EXPECT_EQ(mats0[2], mats1[2]);  // one cap material per cut
        if (c.expected) EXPECT_EQ(mats0[2], c.expected);
        else EXPECT_TRUE(mats0[2] && mats0[2] != fromGame && mats0[2] != fallback && mats0[2] != crust);
        for (const auto& h : parts) runtime.DestroyImmediate(*h.Get());
    }
}

TEST_F(SliceableFixture, EveryMeshBelowTheSliceableIsCut) {
    SliceableAsync& food = MakeFood({0, 0, 0});
    Entity& child = food.GetEntity().CreateChild("Filling");
    child.GetTransform().SetLocalPosition({0, 1, 0});
    child.AddComponent<MeshFilter>(std::make_shared<Mesh>(MakeSphere(0.3f, 12, 8)));
    child.AddComponent<MeshRenderer>().materials = {crust};
    std::vector<Handle<Entity>> parts;
    // The box and the sphere are both centred on x = 0 and reach well past 0.05, so each is
    // divided in two, giving four parts.
    ASSERT_TRUE(food.Cut({Plane{{1, 0, 0}, 0.05f}, 3, [&](const CutOutcome& o) { parts = o.parts; }}));
    runtime.Step(kFrame);
    ASSERT_EQ(parts.size(), 4u);
    int filling = 0;
    // Searching backwards from position 0 can match only at the start, so this counts names
    // beginning with Filling; the other two parts are the box's.
    for (const auto& h : parts) filling += h.Get()->Name().rfind("Filling", 0) == 0;
    EXPECT_EQ(filling, 2);
}

}  // namespace
