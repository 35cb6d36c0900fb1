/*
 * Runs bodies and colliders through real simulation steps and compares poses, velocities,
 * attachments and ray hits with values worked out by hand. The fixture supplies the world, the
 * entity helpers and the list of collected errors, and Steps advances the world by 0.02 s at a
 * time. Changes are made between steps, so they have to survive the pose that the next step writes
 * back. Ray queries show where a shape really is, independently of what its transform says. The
 * determinism test at the end builds its own runtime twice instead, to compare two complete runs.
 */
#include <cmath>

#include "PhysicsFixture.h"
#include "engine/core/Errors.h"
#include "engine/core/Time.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshRenderer.h"

using namespace Engine;
using PhysicsTest::PhysicsFixture;

namespace {
using Bodies = PhysicsFixture;

TEST_F(Bodies, FallsUnderGravityForOneSecondByHalfGTSquared) {
    Entity& ball = Ball("Ball", {0, 100, 0});
    Steps(50);  // 50 steps of 0.02 s
    const float fallen = 100 - ball.GetTransform().Position().y;
    // Adding gravity to the speed before moving gives 9.81 * 0.02^2 * (1 + 2 + ... + 50) = 5.00 m,
    // against 4.905 m from this formula, so the tolerance has to cover about 0.10 m of excess.
    const float expected = 0.5f * 9.81f * 1.0f * 1.0f;
    // The fixed-step integrator adds at most half a step's worth of speed: g * t * dt / 2 ~ 0.1 m.
    EXPECT_NEAR(fallen, expected, 0.15f);
    // The speed carries no such step error: 50 * 0.02 * 9.81 is the very value compared. A drag
    // set by default would show up here.
    EXPECT_NEAR(ball.GetComponent<Rigidbody>()->Velocity().y, -9.81f, 0.01f);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, WithoutGravityItKeepsItsVelocity) {
    Entity& ball = Ball("Ball", {0, 0, 0}, {.useGravity = false});
    ball.GetComponent<Rigidbody>()->SetVelocity({1, 0, 0});
    Steps(50);
    // 1 m/s for 50 * 0.02 s; any drag would leave it short of 1 m.
    EXPECT_NEAR(ball.GetTransform().Position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.0f, 1e-5f);
}

TEST_F(Bodies, SwitchedToKinematicStaysStillAndDynamicAgainFallsFromRest) {
    Entity& ball = Ball("Ball", {0, 50, 0});
    auto& rb = *ball.GetComponent<Rigidbody>();
    // Builds up about 1.96 m/s of falling speed, so that the last check can tell a fresh start
    // from a resumed fall.
    Steps(10);
    rb.SetKinematic(true);
    const Vector3 held = ball.GetTransform().Position();
    Steps(25);
    // Compared exactly: a kinematic body must not move at all, not even by rounding when its pose
    // is written back.
    EXPECT_EQ(ball.GetTransform().Position(), held);
    EXPECT_EQ(rb.Velocity(), Vector3(0));
    rb.SetKinematic(false);
    Steps(1);
    EXPECT_LT(ball.GetTransform().Position().y, held.y);
    // One step from rest gives 0.196 m/s; with the earlier speed kept it would be about 2.16 m/s.
    EXPECT_NEAR(rb.Velocity().y, -9.81f * 0.02f, 1e-4f);  // from rest, not the speed it had before
}

TEST_F(Bodies, KinematicBodyFollowsItsTransformAlsoThroughAMovedParent) {
    Entity& parent = Make("Parent", {0, 0, 0});
    Entity& child = Make("Child", {0, 5, 0}, &parent);
    child.AddComponent<BoxCollider>();
    child.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    // After this step the shape is at x = 0, so the ray at x = 3 can hit only if the parent's move
    // has reached it.
    Steps(1);
    parent.GetTransform().SetPosition({3, 0, 0});
    Steps(1);
    auto hit = world->Raycast({3, 20, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetEntity(), &child);
    EXPECT_NEAR(hit->point.y, 5.5f, 1e-3f);

    Entity& other = Make("Other", {-4, 1, 0});
    child.GetTransform().SetParent(&other.GetTransform(), false);  // keeps the local pose (0, 5, 0)
    // No step runs between the new parent and this ray, so the query itself has to see the new
    // pose: 1 + 5 + 0.5 gives a top of 6.5.
    hit = world->Raycast({-4, 20, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 6.5f, 1e-3f);
}

TEST_F(Bodies, DynamicBodyWritesItsPoseBackAndPositionWritesMoveIt) {
    Entity& ball = Ball("Ball", {0, 10, 0}, {.useGravity = false});
    auto& rb = *ball.GetComponent<Rigidbody>();
    rb.SetPosition({2, 3, 4});
    // Read back before a step: the write must show at once in both the transform and the body.
    EXPECT_EQ(ball.GetTransform().Position(), Vector3(2, 3, 4));
    EXPECT_EQ(rb.Position(), Vector3(2, 3, 4));
    rb.SetVelocity({0, 0, -1});
    Steps(1);
    EXPECT_NEAR(ball.GetTransform().Position().z, 4 - 0.02f, 1e-5f);
    ball.GetTransform().SetPosition({7, 7, 7});  // moving the transform moves the body too
    Steps(1);
    // The velocity outlives the move: x takes the new 7, while z has also gone on by 1 m/s * 0.02
    // s.
    EXPECT_NEAR(rb.Position().x, 7.0f, 1e-5f);
    EXPECT_NEAR(rb.Position().z, 7 - 0.02f, 1e-5f);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    float mass;
    float expectedSpeed;  // after one step of 0.02 s for a value of 10 along x
};

class ForceModes : public PhysicsFixture, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeTheVelocityByTheirRule) {
    const ForceCase& c = GetParam();
    Entity& ball = Ball("Ball", {0, 0, 0}, {.mass = c.mass, .useGravity = false});
    ball.GetComponent<Rigidbody>()->AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(ball.GetComponent<Rigidbody>()->Velocity().x, c.expectedSpeed, 1e-4f);
    Steps(1);  // a force acts for one step only
    // A force that was not cleared would double the speed here, for example from 0.1 to 0.2 m/s in
    // the Force case.
    EXPECT_NEAR(ball.GetComponent<Rigidbody>()->Velocity().x, c.expectedSpeed, 1e-4f);
}

// A mass of 2 keeps the four modes apart: the speeds are 0.1, 5, 0.2 and 10 m/s. With a mass of 1,
// Force would equal Acceleration and Impulse would equal VelocityChange.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 2, 10 * 0.02f / 2},
                                           ForceCase{"Impulse", ForceMode::Impulse, 2, 10.0f / 2},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 2, 10 * 0.02f},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 2, 10.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, ContinuousDiagonalForceMovesEquallyUpAndSideways) {
    Entity& piece = Ball("Piece", {0, 0, 0}, {.useGravity = false});
    piece.GetComponent<Rigidbody>()->AddForce(Vector3(1, 1, 0) * 300.0f);
    Steps(10);
    const Vector3 p = piece.GetTransform().Position();
    EXPECT_GT(p.x, 0.5f);
    // Equal components must stay equal along the whole path, so the tolerance is far below the
    // distance of more than 0.5 m.
    EXPECT_NEAR(p.x, p.y, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);
}

TEST_F(Bodies, ForcesOnAKinematicBodyAreDropped) {
    Entity& ball = Ball("Ball", {0, 0, 0}, {.useGravity = false, .isKinematic = true});
    ball.GetComponent<Rigidbody>()->AddForce({100, 0, 0}, ForceMode::Impulse);
    Steps(1);
    ball.GetComponent<Rigidbody>()->SetKinematic(false);
    // An impulse kept while the body was kinematic would act in this first dynamic step, which is
    // why the position is then compared exactly with zero.
    Steps(1);
    EXPECT_EQ(ball.GetTransform().Position(), Vector3(0));
}

TEST_F(Bodies, RelativeTorqueActsInTheBodysOwnAxes) {
    Entity& box = Make("Box", {0, 0, 0});
    box.AddComponent<BoxCollider>();
    auto& rb = box.AddComponent<Rigidbody>(RigidbodyDef{.angularDrag = 0, .useGravity = false});
    box.GetTransform().SetEulerAngles({0, 90, 0});  // own z now points along world x
    // The turn was written to the transform with no step since, so the torque has to use the new
    // rotation: -5 about own z becomes -5 about world x. Taken as a world torque it would make w.z
    // negative and leave w.x at 0.
    rb.AddRelativeTorque({0, 0, -5}, ForceMode::Impulse);
    Steps(1);
    const Vector3 w = rb.AngularVelocity();
    EXPECT_LT(w.x, -0.1f);
    EXPECT_NEAR(w.z, 0.0f, 1e-4f);
    EXPECT_NEAR(w.y, 0.0f, 1e-4f);
}

TEST_F(Bodies, DragSlowsTheBody) {
    Entity& slow = Ball("Slow", {0, 0, 0}, {.drag = 2, .useGravity = false});
    // 5 m to the side and moving in parallel, so the two balls never touch.
    Entity& free = Ball("Free", {0, 0, 5}, {.useGravity = false});
    slow.GetComponent<Rigidbody>()->SetVelocity({1, 0, 0});
    free.GetComponent<Rigidbody>()->SetVelocity({1, 0, 0});
    Steps(1);
    // Drag is applied implicitly, v / (1 + drag * dt): 1 / 1.04 = 0.9615. The explicit form 1 -
    // drag * dt gives 0.96, which this tolerance would refuse.
    EXPECT_NEAR(slow.GetComponent<Rigidbody>()->Velocity().x, 1 / (1 + 2 * 0.02f), 1e-4f);
    EXPECT_NEAR(free.GetComponent<Rigidbody>()->Velocity().x, 1.0f, 1e-6f);
}

TEST_F(Bodies, InvalidSettingsAreRejected) {
    EXPECT_THROW(Rigidbody(RigidbodyDef{.mass = 0}), EngineError);
    // NAN makes every ordered comparison false, so a check written as mass <= 0 alone would let it
    // pass.
    EXPECT_THROW(Rigidbody(RigidbodyDef{.mass = NAN}), EngineError);
    Entity& ball = Ball("Ball", {0, 0, 0});
    EXPECT_THROW(ball.GetComponent<Rigidbody>()->SetVelocity({INFINITY, 0, 0}), EngineError);
    EXPECT_THROW(BoxCollider(BoxColliderDef{.size = {-1, 1, 1}}), EngineError);
    // The layer tests use 6 as a valid index, so it is the 32 that must be refused.
    EXPECT_THROW(world->IgnoreLayerCollision(6, 32), EngineError);
}

TEST_F(Bodies, ChildCollidersBelongToTheNearestBodyAbove) {
    Entity& root = Make("Root", {0, 10, 0});
    root.AddComponent<Rigidbody>();
    Entity& arm = Make("Arm", {0, 10, 0}, &root);
    auto& armBox = arm.AddComponent<BoxCollider>();
    Entity& hand = Make("Hand", {0, 10, 0}, &arm);
    auto& handBody = hand.AddComponent<Rigidbody>();
    Entity& finger = Make("Finger", {0, 10, 0}, &hand);
    auto& fingerBall = finger.AddComponent<SphereCollider>();
    // Asked before the first step, so the answer has to come from the entity hierarchy. The finger
    // has two bodies above it and must take the nearer one.
    EXPECT_EQ(armBox.AttachedRigidbody(), root.GetComponent<Rigidbody>());
    EXPECT_EQ(fingerBall.AttachedRigidbody(), &handBody);
    Steps(1);
    // Each list holds only the body's own colliders: the finger lies below the root too, but must
    // not be counted twice.
    EXPECT_EQ(root.GetComponent<Rigidbody>()->SolidColliders(), std::vector<Collider*>{&armBox});
    EXPECT_EQ(handBody.SolidColliders(), std::vector<Collider*>{&fingerBall});

    handBody.SetEnabled(false);  // the finger falls back to the body above
    Steps(1);
    // The disabled component is still on the hand, so a search that ignored its enabled state
    // would keep finding it.
    EXPECT_EQ(fingerBall.AttachedRigidbody(), root.GetComponent<Rigidbody>());
    EXPECT_EQ(root.GetComponent<Rigidbody>()->SolidColliders().size(), 2u);
}

TEST_F(Bodies, CollidersFindTheirBodyAgainWhenABodyArrivesOrTheirParentChanges) {
    Entity& crate = Make("Crate", {0, 10, 0});
    auto& crateBox = crate.AddComponent<BoxCollider>();
    Entity& cart = Make("Cart", {5, 10, 0});
    auto& cartBody = cart.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    Entity& load = Make("Load", {5, 11, 0});
    auto& loadBall = load.AddComponent<SphereCollider>();
    // Lets both loose colliders enter the world without a body first, so the later changes have to
    // take over shapes already in place.
    Steps(2);
    EXPECT_TRUE(cartBody.SolidColliders().empty());

    auto& crateBody = crate.AddComponent<Rigidbody>();  // the static box becomes its shape
    load.GetTransform().SetParent(&cart.GetTransform(), true);  // the loose ball rides on the cart now
    Steps(5);
    EXPECT_EQ(crateBody.SolidColliders(), std::vector<Collider*>{&crateBox});
    // The crate falls only if its box has left the static world and become part of a dynamic body.
    EXPECT_LT(crate.GetTransform().Position().y, 10.0f);
    EXPECT_EQ(cartBody.SolidColliders(), std::vector<Collider*>{&loadBall});

    load.GetTransform().SetParent(nullptr, true);  // and off again
    Steps(1);
    EXPECT_TRUE(cartBody.SolidColliders().empty());
}

// A moving body's transform is written every step; a change made by code between steps must still
// reach its shape, whether it is made to the body's entity, a parent or a collider below the body.
struct ShapeChangeCase {
    const char* name;
    bool colliderOnChild;  // the ball sits on a child of the body's entity, else on the entity itself
    bool underHolder;      // the body's entity hangs under a plain "Holder" entity
    // A plain function pointer, which the lambdas below can become because they capture nothing.
    // It gets the holder even when the body is not under it, and body and ball are one entity
    // unless colliderOnChild is set.
    void (*change)(Entity& holder, Entity& body, Entity& ball);
    Vector3 rayFrom;  // straight down
    float expectedTop;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
    // failure would show the raw bytes of the struct.
    friend void PrintTo(const ShapeChangeCase& c, std::ostream* os) { *os << c.name; }
};

class ShapeChanges : public PhysicsFixture, public ::testing::WithParamInterface<ShapeChangeCase> {};

TEST_P(ShapeChanges, ReachTheShapeOfAMovingBody) {
    const ShapeChangeCase& c = GetParam();
    Entity& holder = Make("Holder", {0, 0, 0});
    Entity& body = Make("Body", {0, 0, 0}, c.underHolder ? &holder : nullptr);
    Entity& ball = c.colliderOnChild ? Make("Ball", {0, 0, 0}, &body) : body;
    ball.AddComponent<SphereCollider>(SphereColliderDef{.radius = 0.5f});
    body.AddComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
    // The body must already be simulated when the change comes, because only then can the step's
    // own write of the transform hide that change.
    Steps(3);
    c.change(holder, body, ball);
    Steps(1);
    const auto hit = world->Raycast(c.rayFrom, {0, -1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetEntity(), &ball);
    EXPECT_NEAR(hit->point.y, c.expectedTop, 1e-3f);
    EXPECT_TRUE(errors.empty());
}

// The expected tops follow from the radius of 0.5: scaled by 2 it is 1.0, and by 3 through the
// holder 1.5. The moved ball keeps 0.5, but its ray comes down at x = 3, where the shape is only
// if the child's new offset was taken up.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeChanges,
    ::testing::Values(
        ShapeChangeCase{"BodyScaled", false, false,
                        [](Entity&, Entity& body, Entity&) { body.GetTransform().SetLocalScale({2, 2, 2}); },
                        {0, 20, 0}, 1.0f},
        ShapeChangeCase{"HolderScaled", false, true,
                        [](Entity& holder, Entity&, Entity&) { holder.GetTransform().SetLocalScale({3, 3, 3}); },
                        {0, 20, 0}, 1.5f},
        ShapeChangeCase{"ChildColliderMoved", true, false,
                        [](Entity&, Entity&, Entity& ball) { ball.GetTransform().SetLocalPosition({3, 0, 0}); },
                        {3, 20, 0}, 0.5f},
        ShapeChangeCase{"ChildColliderScaled", true, false,
                        [](Entity&, Entity&, Entity& ball) { ball.GetTransform().SetLocalScale({2, 2, 2}); },
                        {0, 20, 0}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, ABodyTurnsAboutTheMiddleOfItsCollidersNotItsOrigin) {
    Entity& part = Make("Part", {0, 0, 0});
    auto& rb = part.AddComponent<Rigidbody>(RigidbodyDef{.angularDrag = 0, .useGravity = false});
    Entity& chunk = Make("Chunk", {2, 0, 0}, &part);  // all of its matter lies 2 m from the origin
    chunk.AddComponent<BoxCollider>();
    Steps(1);
    EXPECT_NEAR(rb.CenterOfMass().x, 2.0f, 1e-4f);
    rb.AddTorque({0, 3, 0}, ForceMode::Impulse);
    Steps(20);
    // The chunk's middle is the centre of mass, so it stays in place while the part's origin
    // circles it at a distance of 2 m.
    EXPECT_NEAR(chunk.GetTransform().Position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(chunk.GetTransform().Position().z, 0.0f, 1e-3f);
    EXPECT_GT(glm::length(part.GetTransform().Position()), 0.5f);  // the origin swung round it
    // Position means the entity's origin even though the body turns about its centre of mass;
    // returning that centre would give about 2 whatever the turn.
    EXPECT_NEAR(rb.Position().x, part.GetTransform().Position().x, 1e-5f);
}

TEST_F(Bodies, ALoneBallTurnsWithABallsInertia) {
    // A body of one sphere is the sphere itself to Bullet: I = 2/5 m r^2, not a bounding box's.
    Entity& ball = Ball("Ball", {0, 0, 0}, {.mass = 2, .angularDrag = 0, .useGravity = false});
    auto& rb = *ball.GetComponent<Rigidbody>();
    rb.AddTorque({0, 1, 0}, ForceMode::Impulse);
    Steps(1);
    // I = 0.4 * 2 * 0.25 = 0.2, so an impulse of 1 gives 5 rad/s. A 1 m bounding cube would have I
    // = 0.333 and give 3 rad/s.
    EXPECT_NEAR(rb.AngularVelocity().y, 1 / (0.4f * 2 * 0.5f * 0.5f), 1e-3f);
}

TEST_F(Bodies, ALoneTurnedColliderKeepsItsTurnWithinItsBody) {
    Entity& body = Make("Body", {0, 0, 0});
    body.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    Entity& slab = Make("Slab", {0, 0, 0}, &body);
    slab.GetTransform().SetEulerAngles({0, 45, 0});
    auto& box = slab.AddComponent<BoxCollider>(BoxColliderDef{.size = {2, 1, 2}});
    Steps(1);
    // A corner of the turned 2 m square reaches 1.41 m along x; the unturned one would end at 1.
    const auto hit = world->Raycast({1.3f, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &box);
    // The turned square covers |x| + |z| <= 1.41: the first ray has 1.3 and hits, this one has 1.8
    // and misses, though it would hit the unturned square.
    EXPECT_FALSE(world->Raycast({0.9f, 10, 0.9f}, {0, -1, 0}, 20));
}

TEST_F(Bodies, ConvexMeshColliderFromTheMeshFilterMakesAFallingBodyLandOnItsHull) {
    Floor({0, -0.5f, 0});  // top at y = 0
    auto mesh = std::make_shared<Mesh>();
    // A tetrahedron whose lowest point is 0.3 below its origin.
    mesh->positions = {{0, -0.3f, 0}, {1, 0.5f, 0}, {-1, 0.5f, 1}, {-1, 0.5f, -1}};
    mesh->indices = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    Entity& e = Make("Hull", {0, 2, 0});
    e.AddComponent<MeshFilter>(mesh);
    // The collider is given no mesh of its own, so it has to take the one from the MeshFilter on
    // the same entity.
    e.AddComponent<MeshCollider>().SetConvex(true);
    e.AddComponent<Rigidbody>();
    // 3 s, of which the fall takes about 0.6 s; the rest lets the hull settle.
    Steps(150);
    EXPECT_TRUE(errors.empty());
    EXPECT_NEAR(e.GetTransform().Position().y, 0.3f, 0.05f);
}

TEST_F(Bodies, MeshColliderWithoutAMeshIsAClearErrorNamingTheField) {
    Entity& e = Make("Empty", {0, 0, 0});
    e.AddComponent<MeshCollider>();
    Steps(2);
    ASSERT_EQ(errors.size(), 1u);  // reported once, not every step
    // The quotes are part of the search, so the message must single out the entity and the field,
    // not merely contain the words.
    EXPECT_NE(errors[0].find("'Empty'"), std::string::npos);
    EXPECT_NE(errors[0].find("'mesh'"), std::string::npos);
}

// A pile of balls dropped on a floor, nudged by forces: every pose, in a fresh runtime.
std::vector<Vector3> SimulatePile() {
    // Local to the call, so each run starts from an empty world. The entities go with it, which is
    // why positions are copied out before the return.
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Pile");
    Entity& floor = scene.CreateEntity("Floor");
    floor.AddComponent<BoxCollider>(BoxColliderDef{.size = {20, 1, 20}});
    std::vector<Entity*> balls;
    for (int i = 0; i < 12; ++i) {
        Entity& b = scene.CreateEntity("Ball" + std::to_string(i));
        // The 1.1 m spacing in height keeps balls up to that size apart at the start. The sideways
        // shifts repeat after 3 and 2 balls, so they do not stand in one straight column.
        b.GetTransform().SetPosition({0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0.1f * static_cast<float>(i % 2)});
        b.AddComponent<SphereCollider>();
        // Pushes of 0, 50, 100 and 150 along x in turn, given once before the first step.
        b.AddComponent<Rigidbody>().AddForce({50.0f * static_cast<float>(i % 4), 0, 20}, ForceMode::Force);
        balls.push_back(&b);
    }
    runtime.RunFrames(200, 0.02f);
    std::vector<Vector3> poses;
    for (Entity* b : balls) poses.push_back(b->GetTransform().Position());
    return poses;
}

TEST(Determinism, SameInputsGiveTheSameResultRunAfterRun) {
    const std::vector<Vector3> first = SimulatePile();
    const std::vector<Vector3> second = SimulatePile();
    ASSERT_EQ(first.size(), second.size());
    // Equality is exact, as a tiny difference in order or rounding would grow from one collision
    // to the next.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "ball " << i;
    // The pile did move: the check compares a real simulation, not resting inputs.
    EXPECT_GT(std::abs(first.back().y - (1.0f + 1.1f * 11)), 1.0f);
}

}  // namespace
