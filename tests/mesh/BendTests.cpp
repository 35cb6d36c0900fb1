#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/BendDeformer.h"
#include "engine/mesh/MeshRenderer.h"

using namespace Engine;

namespace {

// A flat strip along X from 0 to 4, normals +Y, one vertex every 0.5 on each edge.
Mesh Strip() {
    Mesh m;
    for (int i = 0; i <= 8; ++i)
        for (float z : {-0.1f, 0.1f}) {
            m.positions.emplace_back(0.5f * static_cast<float>(i), 0, z);
            m.normals.emplace_back(0, 1, 0);
        }
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t a = 2 * i;
        m.indices.insert(m.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    return m;
}

TEST(BendMath, ZeroAngleKeepsTheMesh) {
    const Mesh strip = Strip();
    BendDef def;
    def.angle = 0;
    Mesh out;
    BendDeformer::Bend(strip, def, out);
    EXPECT_EQ(out.positions, strip.positions);
    EXPECT_EQ(out.normals, strip.normals);
}

TEST(BendMath, TheRegionCurlsIntoAnArcThatKeepsItsLength) {
    const Mesh strip = Strip();
    BendDef def;
    def.angle = 180;
    def.regionMin = 0;
    def.regionMax = 4;
    Mesh out;
    BendDeformer::Bend(strip, def, out);
    const float r = 4 / std::numbers::pi_v<float>;
    for (std::size_t i = 0; i < strip.positions.size(); ++i) {
        const float theta = strip.positions[i].x / r;
        EXPECT_NEAR(out.positions[i].x, r * std::sin(theta), 1e-5f);
        EXPECT_NEAR(out.positions[i].y, r * (1 - std::cos(theta)), 1e-5f);
        EXPECT_EQ(out.positions[i].z, strip.positions[i].z);
        EXPECT_NEAR(out.normals[i].x, -std::sin(theta), 1e-5f);
        EXPECT_NEAR(out.normals[i].y, std::cos(theta), 1e-5f);
    }
    // The far end has turned back on itself: above the start, pointing the other way.
    EXPECT_NEAR(out.positions.back().x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.positions.back().y, 2 * r, 1e-5f);
}

TEST(BendMath, BeyondTheRegionTheMeshContinuesStraightAndTheFrameChoosesTheAxis) {
    const Mesh strip = Strip();
    BendDef def;
    def.angle = 90;
    def.regionMax = 1;
    Mesh out;
    BendDeformer::Bend(strip, def, out);
    // Past x = 1 the strip runs straight along the turned tangent, +Y.
    const float r = 2 / std::numbers::pi_v<float>;
    EXPECT_NEAR(out.positions[16].x, r, 1e-5f);  // vertex at x = 4
    EXPECT_NEAR(out.positions[16].y, r + 3, 1e-5f);

    // The same bend with the strip along mesh Z and a frame that maps deformer X to mesh Z.
    Mesh alongZ = strip;
    for (Vector3& p : alongZ.positions) p = {p.z, 0, p.x};
    def.frame = glm::angleAxis(-std::numbers::pi_v<float> / 2, Vector3(0, 1, 0));  // X -> Z
    Mesh outZ;
    BendDeformer::Bend(alongZ, def, outZ);
    EXPECT_NEAR(outZ.positions[16].z, r, 1e-4f);
    EXPECT_NEAR(outZ.positions[16].y, r + 3, 1e-4f);
}

TEST(BendDeformerComponent, CentreOffsetIsAppliedOnItsOwnUpdateToItsOwnCopy) {
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Roll");
    auto shared = std::make_shared<Mesh>(Strip());
    Entity& other = scene.CreateEntity("Other");
    other.AddComponent<MeshFilter>(shared);
    Entity& half = scene.CreateEntity("Half");
    auto& filter = half.AddComponent<MeshFilter>(shared);
    BendDef def;
    def.angle = 90;
    def.regionMax = 1;
    auto& bend = half.AddComponent<BendDeformer>(def);
    runtime.Step(0.02f);
    ASSERT_NE(filter.GetMesh(), shared);  // its own copy; the shared mesh stays flat
    EXPECT_EQ(other.GetComponent<MeshFilter>()->GetMesh()->positions, Strip().positions);
    const std::uint64_t version = filter.GetMesh()->Version();
    EXPECT_GT(filter.GetMesh()->positions[16].y, 1.0f);

    bend.SetCenterOffset({2, 0, 0});
    EXPECT_EQ(filter.GetMesh()->Version(), version);  // nothing until its update
    runtime.Step(0.02f);
    EXPECT_GT(filter.GetMesh()->Version(), version);
    const Mesh& bent = *filter.GetMesh();
    for (std::size_t i = 0; i < bent.positions.size(); ++i) {
        if (Strip().positions[i].x <= 2) EXPECT_EQ(bent.positions[i], Strip().positions[i]) << i;
        else EXPECT_GT(bent.positions[i].y, 0.0f) << i;
    }

    runtime.Step(0.02f);  // unchanged settings: no re-bend
    EXPECT_EQ(filter.GetMesh()->Version(), bent.Version());
}

TEST(BendDeformerComponent, EveryUpdateGivesWhatAFreshBendOfTheOriginalGives) {
    // The deformer keeps the original in its own space between updates; whatever moved, the result is
    // that of bending the original anew with the same settings.
    Runtime runtime;
    Entity& half = runtime.Scenes().CreateScene("Roll").CreateEntity("Half");
    auto& filter = half.AddComponent<MeshFilter>(std::make_shared<Mesh>(Strip()));
    BendDef def;
    def.angle = -120;
    def.regionMax = 3;
    auto& bend = half.AddComponent<BendDeformer>(def);
    const Quaternion turned = glm::angleAxis(std::numbers::pi_v<float> / 2, Vector3(0, 0, 1));
    struct Change {
        const char* what;
        Vector3 centre;
        Quaternion frame;
    };
    const Change changes[] = {
        {"as created", {0, 0, 0}, {1, 0, 0, 0}},
        {"centre moved", {1.5f, 0, 0}, {1, 0, 0, 0}},
        {"frame turned", {1.5f, 0, 0}, turned},
        {"centre moved in the turned frame", {0.25f, 0.1f, 0}, turned},
        {"frame back", {0.25f, 0.1f, 0}, {1, 0, 0, 0}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        def.centerOffset = c.centre;
        def.frame = c.frame;
        bend.SetSettings(def);
        runtime.Step(0.02f);
        Mesh fresh;
        BendDeformer::Bend(Strip(), def, fresh);
        EXPECT_EQ(filter.GetMesh()->positions, fresh.positions);
        EXPECT_EQ(filter.GetMesh()->normals, fresh.normals);
    }
}

TEST(BendDeformerComponent, TheMeshReadAtAnyMomentIsTheBendOfTheSettingsOfItsLastUpdate) {
    // The bend is made when the mesh is read, not on the update: whenever it is read (right after a
    // change before the update, after one update, after several unread ones), it must be what bending
    // on every update would have left, i.e. the original bent with the settings the last update took.
    Runtime runtime;
    Entity& half = runtime.Scenes().CreateScene("Roll").CreateEntity("Half");
    auto& filter = half.AddComponent<MeshFilter>(std::make_shared<Mesh>(Strip()));
    BendDef def;
    def.angle = 150;
    def.regionMax = 3.5f;
    auto& bend = half.AddComponent<BendDeformer>(def);
    const Quaternion turned = glm::angleAxis(std::numbers::pi_v<float> / 3, Vector3(1, 0, 0));
    struct Frame {
        float centre;            // set before the frame's update
        bool turn;               // the frame changes as well
        bool readBeforeUpdate;   // read between the change and the update
        bool readAfterUpdate;
    };
    const Frame frames[] = {
        {0.0f, false, false, true},  {0.5f, false, true, true},   {1.0f, false, false, false},
        {1.5f, false, false, false}, {2.0f, false, false, true},  {2.0f, false, false, true},
        {2.5f, true, true, false},   {3.0f, true, false, false},  {3.0f, false, true, true},
        {-1.0f, false, false, false}, {-1.0f, false, true, true},
    };
    BendDef updated;  // the settings of the last update
    bool everUpdated = false;
    auto expectBentWith = [&](const char* when) {
        SCOPED_TRACE(when);
        Mesh expected = Strip();
        if (everUpdated) BendDeformer::Bend(Strip(), updated, expected);
        EXPECT_EQ(filter.GetMesh()->positions, expected.positions);
        EXPECT_EQ(filter.GetMesh()->normals, expected.normals);
    };
    expectBentWith("before the first update: as made");
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const Frame& f = frames[i];
        def.centerOffset.x = f.centre;
        def.frame = f.turn ? turned : Quaternion{1, 0, 0, 0};
        bend.SetSettings(def);
        if (f.readBeforeUpdate) expectBentWith("changed, not yet updated");
        runtime.Step(0.02f);
        updated = def;
        everUpdated = true;
        if (f.readAfterUpdate) expectBentWith("after the update");
    }
    // Settings changed and the deformer gone before the read: its last update's settings still hold.
    def.centerOffset.x = 0.75f;
    bend.SetSettings(def);
    runtime.Step(0.02f);
    updated = def;
    runtime.DestroyImmediate(bend);
    expectBentWith("the deformer destroyed after its update");
}

}  // namespace

