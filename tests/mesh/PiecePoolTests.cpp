// Cut pieces made again in the storage of destroyed ones are what newly made pieces are.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/Material.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/PiecePool.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/SliceableAsync.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

using namespace Engine;

namespace {

// One step of a sixtieth of a second, used by every RunFrames call here, so 20 frames are a third
// of a second and 60 are one second.
constexpr float kFrame = 1.0f / 60.0f;

// Everything a piece shows the game, with ids relative to the piece's entity.
struct PieceState {
    std::string name, tag;
    int layer = 0;
    std::vector<std::string> components;
    // Runs in step with `components`: StateOf pushes one entry to each per component, and PrintTo
    // indexes both with the same counter.
    std::vector<std::uint64_t> componentIds;  // minus the entity's id
    std::vector<Vector3> positions;
    std::vector<std::uint32_t> indices;
    std::vector<std::string> materials;
    float mass = 0;
    bool sliceable = false;
    float minimumDelay = 0;
    Vector3 position{0}, velocity{0}, spin{0};
    Quaternion rotation{1, 0, 0, 0};
    // Compares every member and every float exactly, with no tolerance, so two runs are equal only
    // if they simulate identically. A field added to the struct is compared without further work,
    // but StateOf has to fill it.
    bool operator==(const PieceState&) const = default;
};

// gtest finds this by name when an EXPECT_EQ on two states fails. Points, indices and materials
// are printed only as counts, so states that differ just in those contents print the same text.
void PrintTo(const PieceState& s, std::ostream* out) {
    *out << s.name << " tag " << s.tag << " layer " << s.layer << " components";
    for (std::size_t i = 0; i < s.components.size(); ++i) *out << ' ' << s.components[i] << "+" << s.componentIds[i];
    *out << " points " << s.positions.size() << " indices " << s.indices.size() << " materials " << s.materials.size()
         << " mass " << s.mass << " sliceable " << s.sliceable << " delay " << s.minimumDelay << " at " << s.position.x << ','
         << s.position.y << ',' << s.position.z << " turned " << s.rotation.w << ',' << s.rotation.x << ',' << s.rotation.y
         << ',' << s.rotation.z << " moving " << s.velocity.x << ',' << s.velocity.y << ',' << s.velocity.z << " spin "
         << s.spin.x << ',' << s.spin.y << ',' << s.spin.z;
}

// Copies everything out by value, so a snapshot stays as it was while the entity moves on. The
// entity must have a MeshFilter with a mesh, a MeshRenderer and a Rigidbody, which are
// dereferenced unchecked.
PieceState StateOf(const Entity& e) {
    PieceState s;
    s.name = e.Name();
    s.tag = e.Tag();
    s.layer = e.Layer();
    for (const auto& c : e.Components()) {
        s.components.push_back(c->TypeName());
        // Only the offset from the entity's id is kept, so pieces made at different points of the
        // id sequence can still compare equal, while a change in the order in which ids are handed
        // out shows.
        s.componentIds.push_back(c->Id() - e.Id());
    }
    const Mesh& mesh = *e.GetComponent<MeshFilter>()->GetMesh();
    s.positions = mesh.positions;
    s.indices = mesh.indices;
    for (const auto& m : e.GetComponent<MeshRenderer>()->materials) s.materials.push_back(m->Name());
    const auto& body = *e.GetComponent<Rigidbody>();
    s.mass = body.Mass();
    // The one optional component: without it `sliceable` stays false and the delay stays 0.
    if (const auto* again = e.GetComponent<SliceableAsync>()) {
        s.sliceable = true;
        s.minimumDelay = again->Settings().minimumDelay;
    }
    s.position = e.GetTransform().Position();
    s.rotation = e.GetTransform().Rotation();
    s.velocity = body.Velocity();
    s.spin = body.AngularVelocity();
    return s;
}

// One run: a piece is made, falls for a while and is destroyed; a second piece is made and falls
// onto a floor. With `recycle` off the first piece is freed, so the second is made new.
struct PieceRun {
    // The whole run happens in the constructor, so the tests only read results. Both values of
    // `recycle` go through the same steps with the same numbers, which is what makes their
    // snapshots comparable.
    explicit PieceRun(bool recycle) {
        Entity& floor = scene.CreateEntity("Floor");
        floor.GetTransform().SetPosition({0, -0.5f, 0});
        // A height of 1 centred at y = -0.5 puts the top of the floor at y = 0, so the ball of
        // radius 0.3 comes to rest near y = 0.3.
        floor.AddComponent<BoxCollider>(BoxColliderDef{{20, 1, 20}});
        const Mesh box = MakeBox({0.6f, 0.4f, 0.5f});
        const Mesh ball = MakeSphere(0.3f, 12, 8);
        SliceableDef again;
        again.minimumDelay = 0.25f;
        // The same definition serves both pieces. Name, position, rotation, mesh and mass are
        // changed for the second; tag, layer, materials, velocity, spin and slicing settings carry
        // over.
        PieceDef def;
        def.name = "Carrot_positive0";
        def.tag = "Cutable";
        def.layer = 3;
        def.position = {0, 2, 0};
        def.mesh = &box;
        def.materials = skins;
        def.cap = cap;
        def.body.mass = 2;
        def.velocity = {1, 0, 0};
        def.spin = {0, 1, 0};
        def.sliceable = &again;
        Entity& first = pool.Make(scene, def);
        // Kept only to compare addresses later; it must not be dereferenced once the first piece
        // is destroyed.
        firstEntity = &first;
        firstHandle = &first;
        firstId = first.Id();
        firstMesh = first.GetComponent<MeshFilter>()->GetMesh().get();
        // Read while the first piece is alive, because reusing the mesh's storage changes what the
        // pointer shows.
        firstVersion = firstMesh->Version();
        // Gives the first piece a changed pose and motion, so anything left over from it would
        // show up in the second piece's state.
        runtime.RunFrames(20, kFrame);
        // Must come before Destroy, while the piece can still be cut off from the pool.
        if (!recycle) first.SetRecycler(nullptr);
        Destroy(first);
        runtime.RunFrames(1, kFrame);
        def.name = "Carrot_positive0_negative1";
        def.position = {0.2f, 1, 0.1f};
        // The first piece had the default rotation, so a pose that is not set again on reuse would
        // differ here, as would the mass of 0.7 after 2.
        def.rotation = glm::angleAxis(0.4f, Vector3(0, 0, 1));
        def.mesh = &ball;
        def.body.mass = 0.7f;
        second = &pool.Make(scene, def);
        // Taken before any frame runs, so it shows what Make alone set up; `secondLater` then
        // shows whether the physics treats both pieces alike.
        secondMade = StateOf(*second);
        runtime.RunFrames(60, kFrame);
        secondLater = StateOf(*second);
    }
    PiecePool pool;  // outlives the runtime's scenes, whose pieces come back to it
    Runtime runtime;
    // Bound from `runtime`, so it has to stay declared after it.
    Scene& scene = runtime.Scenes().CreateScene("Cut");
    std::vector<std::shared_ptr<Material>> skins{std::make_shared<Material>("Skin")};
    std::shared_ptr<Material> cap = std::make_shared<Material>("Inside");
    const Entity* firstEntity = nullptr;
    Handle<Entity> firstHandle;
    std::uint64_t firstId = 0;
    const Mesh* firstMesh = nullptr;
    std::uint64_t firstVersion = 0;
    Entity* second = nullptr;
    PieceState secondMade, secondLater;
};

TEST(PiecePool, ARecycledPieceIsWhatANewOneIsAndMovesAlike) {
    const PieceRun made(false), recycled(true);
    // The second piece took the first one's storage.
    EXPECT_EQ(recycled.second, recycled.firstEntity);
    // The address is in use again by now, so the handle has to tell the two pieces apart by more
    // than their address.
    EXPECT_FALSE(recycled.firstHandle.Alive()) << "a handle to the destroyed piece must not find its successor";
    EXPECT_GT(recycled.second->Id(), recycled.firstId) << "a new id, as a new piece gets";
    EXPECT_EQ(recycled.secondMade, made.secondMade);
    EXPECT_EQ(recycled.secondLater, made.secondLater);
    // Sanity of the run itself: the piece is the second definition's and it fell and landed.
    EXPECT_EQ(made.secondMade.name, "Carrot_positive0_negative1");
    EXPECT_EQ(made.secondMade.components,
              (std::vector<std::string>{"MeshFilter", "MeshRenderer", "MeshCollider", "Rigidbody", "SliceableAsync"}));
    EXPECT_EQ(made.secondMade.materials, (std::vector<std::string>{"Skin", "Inside"}));
    // The ball started at y = 1: below 0.5 shows that it fell, above 0.1 that the floor stopped
    // it.
    EXPECT_LT(made.secondLater.position.y, 0.5f);
    EXPECT_GT(made.secondLater.position.y, 0.1f);
}

TEST(PiecePool, ARecycledPiecesMeshIsItsOwnAgainWithANewVersionSoItIsDrawnAnew) {
    const PieceRun recycled(true);
    const Mesh& mesh = *recycled.second->GetComponent<MeshFilter>()->GetMesh();
    EXPECT_EQ(&mesh, recycled.firstMesh) << "the mesh's storage is reused";
    EXPECT_GT(mesh.Version(), recycled.firstVersion) << "renderers keep uploads by mesh and version";
    // An exact match with a freshly built sphere shows that no point of the earlier box is left in
    // the reused mesh.
    EXPECT_EQ(mesh.positions, MakeSphere(0.3f, 12, 8).positions);
}

// A plain piece of a unit box.
PieceDef BoxPiece(const Mesh& box) {
    // The definition keeps only the address of `box`, so the caller's mesh must live until Make
    // has used it.
    PieceDef def;
    def.name = "Piece";
    def.mesh = &box;
    return def;
}

TEST(PiecePool, WhatIsNoLongerAPieceIsFreedAndAMeshHeldElsewhereIsLeftAlone) {
    PiecePool pool;
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Cut");
    const Mesh box = MakeBox({1, 1, 1});
    PieceDef def = BoxPiece(box);
    Entity& changed = pool.Make(scene, def);
    changed.AddComponent<BoxCollider>();
    Destroy(changed);
    runtime.RunFrames(1, kFrame);
    EXPECT_EQ(pool.Spares(), 0u) << "a piece with other components is freed";

    Entity& kept = pool.Make(scene, def);
    // A second owner of the mesh, which outlives the piece and must keep the pool from refilling
    // it.
    const std::shared_ptr<const Mesh> held = kept.GetComponent<MeshFilter>()->GetMesh();
    Destroy(kept);
    runtime.RunFrames(1, kFrame);
    // Asserted, since the checks below mean something only if there is a spare for the next Make
    // to take.
    ASSERT_EQ(pool.Spares(), 1u);
    const Mesh ball = MakeSphere(0.5f, 8, 6);
    def.mesh = &ball;
    Entity& next = pool.Make(scene, def);
    EXPECT_NE(next.GetComponent<MeshFilter>()->GetMesh(), held);
    EXPECT_EQ(held->positions, box.positions) << "a mesh someone still holds is never written into";
}

// Nothing calls Destroy here: leaving the inner block tears down the runtime with both pieces
// still in the scene. The pool is declared outside the block so it is there to receive and count
// them.
TEST(PiecePool, PiecesComeBackWhenTheirSceneUnloads) {
    PiecePool pool;
    {
        Runtime runtime;
        Scene& scene = runtime.Scenes().CreateScene("Cut");
        const Mesh box = MakeBox({1, 1, 1});
        pool.Make(scene, BoxPiece(box));
        pool.Make(scene, BoxPiece(box));
    }
    EXPECT_EQ(pool.Spares(), 2u);
}

}  // namespace
