/*
 * Checks which begin, stay and end events touching colliders cause, for whom, in which step and in
 * what order. A journal component on an entity appends lines to the fixture's shared journal,
 * which gives the order across entities, and keeps its own timeline of events with frame numbers
 * and its own collision records. The tests step the world, change something between steps or
 * inside a handler, and compare those records; Only picks the journal lines with a given start.
 * Events from a step reflect the poses it began with, while destroying, deactivating or disabling
 * a collider between steps is reported at once.
 */
#include <algorithm>

#include "PhysicsFixture.h"
#include "engine/core/Errors.h"
#include "engine/mesh/Mesh.h"
#include "engine/rx/Triggers.h"

using namespace Engine;
using PhysicsTest::ContactJournal;
using PhysicsTest::Only;
using PhysicsTest::PhysicsFixture;

namespace {
using Contacts = PhysicsFixture;

// A 2 m box trigger at the origin and a ball sent through it along x at 5 m/s (0.1 m per step).
struct TriggerCrossing : PhysicsFixture {
    // The base fixture is complete before this body runs, so entities can be made here.
    TriggerCrossing() {
        // The box has to be made first: later tests reach it as RootEntities()[0], and the
        // expected journal lines put the box before the ball.
        Entity& box = Make("Box", {0, 0, 0});
        box.AddComponent<BoxCollider>(BoxColliderDef{.size = {2, 2, 2}, .isTrigger = true});
        boxJournal = &box.AddComponent<ContactJournal>(journal, "box");
        // From x = -3 the ball needs 15 steps to reach -1.5, where its radius of 0.5 meets the box
        // face at -1.
        ball = &Ball("Ball", {-3, 0, 0}, {.useGravity = false});
        ballJournal = &ball->AddComponent<ContactJournal>(journal, "ball");
        ball->GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
    }
    Entity* ball = nullptr;
    ContactJournal* boxJournal = nullptr;
    ContactJournal* ballJournal = nullptr;
};

TEST_F(TriggerCrossing, BeginsOnceStaysOncePerStepAndEndsOnce) {
    // 80 steps carry the ball from -3 to 5, so it starts and ends well clear of the box.
    Steps(80);
    for (ContactJournal* j : {boxJournal, ballJournal}) {
        const auto& t = j->timeline;
        // Stops the test early, since the checks below read the first, the last and the second to
        // last entry.
        ASSERT_GE(t.size(), 3u);
        EXPECT_EQ(t.front().first, "trigger begin");
        EXPECT_EQ(t.back().first, "trigger end");
        for (std::size_t i = 1; i + 1 < t.size(); ++i) {
            EXPECT_EQ(t[i].first, "trigger stay");
            // Frame numbers must rise by exactly one, so a missed step and a double report within
            // one step both fail.
            EXPECT_EQ(t[i].second, t[i - 1].second + 1) << "one stay in every step, none twice";
        }
        EXPECT_EQ(t.back().second, t[t.size() - 2].second + 1);
        // Overlapping while |x| < 1.5: about 30 steps of 0.1 m.
        EXPECT_NEAR(static_cast<double>(t.back().second - t.front().second), 30.0, 2.0);
    }
    // The loop looked at kinds and frames; these lines check that each side is told the name of
    // the other entity, not its own.
    EXPECT_EQ(Only(journal, "box: trigger begin"), std::vector<std::string>{"box: trigger begin Ball"});
    EXPECT_EQ(Only(journal, "ball: trigger end"), std::vector<std::string>{"ball: trigger end Box"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(TriggerCrossing, TheOverlapLastsExactlyWhileTheShapesOverlapAsTheStepBegins) {
    // Contacts are those of the poses a step starts from. Nothing stops a trigger's overlap, so a
    // contact point kept from an earlier step must not outlive the overlap.
    std::vector<float> touching;  // the ball's x as each step with a begin or stay began
    float endedAt = 0;
    for (int i = 0; i < 80; ++i) {
        // Read before the step, because the events it brings belong to the pose it starts from,
        // not the one it ends with.
        const float x = ball->GetTransform().Position().x;
        // Marks where this step's entries will start; a step may add none.
        const std::size_t before = boxJournal->timeline.size();
        Steps(1);
        for (std::size_t k = before; k < boxJournal->timeline.size(); ++k) {
            if (boxJournal->timeline[k].first == "trigger end") endedAt = x;
            else touching.push_back(x);
        }
    }
    ASSERT_FALSE(touching.empty());
    // The ball (radius 0.5) overlaps the box (half size 1) while |x| <= 1.5, in 0.1 m steps.
    EXPECT_NEAR(touching.front(), -1.5f, 1e-3f);
    // The first touching step starts at -3 + 15 * 0.1 = -1.5 and the last at -3 + 45 * 0.1 = 1.5;
    // the step that starts at 1.6 brings the end.
    EXPECT_NEAR(touching.back(), 1.5f, 1e-3f);
    EXPECT_NEAR(endedAt, 1.6f, 1e-3f);
}

TEST_F(TriggerCrossing, TheTriggerDoesNotSlowTheBall) {
    Steps(80);
    // A solid box would have stopped the ball near x = -1.5; through a trigger it covers the full
    // 8 m.
    EXPECT_NEAR(ball->GetTransform().Position().x, -3 + 80 * 0.1f, 1e-3f);
}

TEST_F(TriggerCrossing, BeginListenersHearEveryEntityTheContactIsDeliveredTo) {
    std::vector<std::string> heard;
    // One contact calls this once for each receiving entity, with that entity's own collider
    // before the one it met.
    const auto id = world->OnTriggerBegin([&](Entity& receiver, Collider& own, Collider& other) {
        heard.push_back(receiver.Name() + ":" + own.GetEntity().Name() + "<-" + other.GetEntity().Name());
    });
    Steps(80);
    EXPECT_EQ(heard, (std::vector<std::string>{"Box:Box<-Ball", "Ball:Ball<-Box"}));
    // The listener holds a reference to heard, so it must go before that vector does.
    world->RemoveTriggerBeginListener(id);
}

TEST_F(TriggerCrossing, TheEntitysReactiveTriggerStreamHearsTheBegin) {
    std::vector<std::string> heard;
    // The box, as the first entity the fixture made.
    Entity& box = *ball->GetScene()->RootEntities()[0];
    auto subscription = Rx::ObserveTriggerBegin(box).Subscribe([&](const Handle<Collider>& other) {
        // The stream passes a handle, so the collider is reached only if it still exists when the
        // value arrives.
        heard.push_back(other.Alive() ? other.Get()->GetEntity().Name() : "gone");
    });
    Steps(80);
    EXPECT_EQ(heard, std::vector<std::string>{"Ball"});
    subscription.Dispose();
}

TEST(ContactPointList, KeepsTheDeepestPointsOnceFullAndRefusesAnIndexPastItsEnd) {
    ContactPoints points;
    // Six points go into a list of four. The first four fill it; -0.03 then has to push out 0.0,
    // the shallowest, and 0.002 is shallower than all that remain and is turned away.
    for (float separation : {-0.01f, -0.05f, 0.0f, -0.02f, -0.03f, 0.002f})
        points.Add({{separation, 0, 0}, {0, 1, 0}, separation});
    ASSERT_EQ(points.size(), ContactPoints::kCapacity);
    std::vector<float> kept;
    for (const ContactPoint& p : points) kept.push_back(p.separation);
    // Sorted because the slot a replacement goes into is not part of the rule.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<float>{-0.05f, -0.03f, -0.02f, -0.01f}));
    // The capacity itself is the first index past the end of a full list.
    EXPECT_THROW(points[ContactPoints::kCapacity], EngineError);
    points.clear();
    EXPECT_TRUE(points.empty());
}

// A slim trigger (a knife's blade, 6 cm thick along x) and a 40 cm cube piece: a convex mesh whose
// points lie off its entity's origin, on a body at rest. The trigger pair asks only whether they touch.
struct SlimTriggerCase {
    const char* name;
    float gap;  // from the blade's face to the cube's, along x; negative while they overlap
    bool touches;
};

class SlimTrigger : public PhysicsFixture, public ::testing::WithParamInterface<SlimTriggerCase> {};

TEST_P(SlimTrigger, AConvexPieceTouchesWhileItOverlapsOrLiesWithinTheSlop) {
    Entity& blade = Make("Blade", {0, 0, 0});
    blade.AddComponent<BoxCollider>(BoxColliderDef{.size = {0.06f, 1, 0.9f}, .isTrigger = true});
    auto& bladeJournal = blade.AddComponent<ContactJournal>(journal, "blade");
    auto cube = std::make_shared<Mesh>();
    const Vector3 offset(0.3f, 0.1f, 0);  // the points' centre, seen from the piece's origin
    // The three low bits of i choose the signs, giving the eight corners of a cube with a half
    // edge of 0.2. No triangles are set, so the convex shape has to come from the points alone.
    for (int i = 0; i < 8; ++i)
        cube->positions.push_back(offset + 0.2f * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
    // Half the blade, half the cube and the gap: a gap of 0.1 puts the cube's centre at x = 0.33,
    // and one of -0.2 puts it at 0.03, on the blade's face.
    const float centre = 0.03f + 0.2f + GetParam().gap;
    // The offset is taken off so that the points, not the entity's origin, end up around that
    // centre. A shape placed without regard to its points' offset would give the wrong gap.
    Entity& piece = Make("Piece", {centre - offset.x, -offset.y, 0});
    piece.AddComponent<MeshCollider>(MeshColliderDef{.mesh = cube, .convex = true});
    piece.AddComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
    Steps(5);
    std::vector<std::string> expected;
    if (GetParam().touches) {
        expected.push_back("blade: trigger begin Piece");
        // Five steps give one begin and four stays. The piece has no journal, so only the blade's
        // lines appear.
        expected.insert(expected.end(), 4, "blade: trigger stay Piece");
    }
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(bladeJournal.timeline.empty(), !GetParam().touches);
    EXPECT_NEAR(piece.GetTransform().Position().x, centre - offset.x, 1e-6f) << "a trigger pushes nothing";
    EXPECT_TRUE(errors.empty());
}

// The gaps of 4 mm and 6 mm enclose the limit up to which a near miss still counts as touching,
// while the negative ones make sure that a deep overlap is not lost.
INSTANTIATE_TEST_SUITE_P(Gaps, SlimTrigger,
                         ::testing::Values(SlimTriggerCase{"CentredOnTheBlade", -0.26f, true},
                                           SlimTriggerCase{"HalfThrough", -0.2f, true},
                                           SlimTriggerCase{"JustIn", -0.01f, true},
                                           SlimTriggerCase{"WithinTheSlop", 0.004f, true},
                                           SlimTriggerCase{"JustPastTheSlop", 0.006f, false},
                                           SlimTriggerCase{"PastTheSlop", 0.01f, false},
                                           SlimTriggerCase{"Apart", 0.1f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ways in which a collider can drop out of a contact without moving away.
enum class Leave { Destroy, Deactivate, DisableCollider };
struct LeaveCase {
    const char* name;
    Leave how;
};

class LeavingTrigger : public TriggerCrossing, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTrigger, EndsTheContactForTheOtherSideWithAValidCollider) {
    // -3 + 35 * 0.1 = 0.5, well within the 1.5 m at which the contact would end by itself.
    Steps(35);  // the ball is inside the box now
    ASSERT_EQ(Only(journal, "box: trigger begin").size(), 1u);
    ASSERT_EQ(Only(journal, "box: trigger end").size(), 0u);
    switch (GetParam().how) {
        case Leave::Destroy: Destroy(*ball); break;  // outside a frame: at once
        case Leave::Deactivate: ball->SetActive(false); break;
        case Leave::DisableCollider: ball->GetComponent<SphereCollider>()->SetEnabled(false); break;
    }
    // No step has run since, so the end must be sent from within the call itself. The line holds
    // the ball's name, which means its collider could still be asked for its entity, even in the
    // Destroy case.
    EXPECT_EQ(Only(journal, "box: trigger end"), std::vector<std::string>{"box: trigger end Ball"});
    const std::size_t before = journal.size();
    // If the pair were still held, these steps would add to the journal.
    Steps(5);
    EXPECT_EQ(journal.size(), before) << "no stay or second end after leaving";
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingTrigger,
                         ::testing::Values(LeaveCase{"Destroy", Leave::Destroy}, LeaveCase{"Deactivate", Leave::Deactivate},
                                           LeaveCase{"DisableCollider", Leave::DisableCollider}),
                         [](const auto& info) { return std::string(info.param.name); });

// A collider whose trigger flag is switched while it overlaps another: the pair of the old kind ends and
// the pair of the new kind begins in the same step, the end told first, on both sides.
struct FlagSwitch {
    const char* name;
    bool switchBall;    // the ball's collider is switched, else the box's
    bool fromTrigger;   // the switched collider starts as a trigger and becomes solid, else the other way
};

class TriggerFlagSwitch : public PhysicsFixture, public ::testing::WithParamInterface<FlagSwitch> {};

TEST_P(TriggerFlagSwitch, EndsTheOldKindBeforeTheNewKindBeginsInTheSameStep) {
    const FlagSwitch& c = GetParam();
    // A ball without gravity sunk 0.3 m into the top of a 2 m box: they overlap for as long as the test runs.
    Entity& box = Make("Box", {0, 0, 0});
    // Only the collider that is to be switched can start as a trigger, and the other one is solid
    // in each case. One trigger is enough to make the pair a trigger pair, so a single switch
    // changes its kind.
    auto& boxShape = box.AddComponent<BoxCollider>(
        BoxColliderDef{.size = {2, 2, 2}, .isTrigger = !c.switchBall && c.fromTrigger});
    auto& boxJournal = box.AddComponent<ContactJournal>(journal, "box");
    Entity& ball = Make("Ball", {0, 1.2f, 0});
    auto& ballShape = ball.AddComponent<SphereCollider>(
        SphereColliderDef{.radius = 0.5f, .isTrigger = c.switchBall && c.fromTrigger});
    ball.AddComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
    auto& ballJournal = ball.AddComponent<ContactJournal>(journal, "ball");
    const std::string oldKind = c.fromTrigger ? "trigger" : "collision";
    const std::string newKind = c.fromTrigger ? "collision" : "trigger";

    Steps(1);
    for (const ContactJournal* j : {&boxJournal, &ballJournal}) {
        ASSERT_EQ(j->timeline.size(), 1u);
        EXPECT_EQ(j->timeline[0].first, oldKind + " begin");
    }
    (c.switchBall ? static_cast<Collider&>(ballShape) : static_cast<Collider&>(boxShape)).SetTrigger(!c.fromTrigger);
    // Taken after the switch, so an event sent by SetTrigger itself would be missing from the
    // slice below and fail the comparison.
    const std::size_t before = journal.size();
    Steps(1);
    // The number of the step just run; both the end and the new begin must carry it.
    const std::uint64_t step = Time::FrameCount();
    // Ends of the step go before its begins: each side hears the end first, then the begin.
    EXPECT_EQ(std::vector<std::string>(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end()),
              (std::vector<std::string>{"box: " + oldKind + " end Ball", "ball: " + oldKind + " end Box",
                                        "box: " + newKind + " begin Ball", "ball: " + newKind + " begin Box"}));
    for (const ContactJournal* j : {&boxJournal, &ballJournal}) {
        // Entry 0 is the first begin, 1 the end of the old kind and 2 the begin of the new one.
        ASSERT_EQ(j->timeline.size(), 3u);
        EXPECT_EQ(j->timeline[1], std::make_pair(oldKind + " end", step));
        EXPECT_EQ(j->timeline[2], std::make_pair(newKind + " begin", step));
    }
    // From then on the pair is of the new kind only.
    Steps(1);
    // A further begin here would mean that the new pair was not recognised from one step to the
    // next.
    for (const ContactJournal* j : {&boxJournal, &ballJournal}) EXPECT_EQ(j->timeline.back().first, newKind + " stay");
    EXPECT_TRUE(errors.empty());
}

// Both colliders in both directions, so the collider without a body and the one on a body are each
// tested becoming solid and becoming a trigger.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerFlagSwitch,
    ::testing::Values(FlagSwitch{"StaticTriggerBecomesSolid", false, true}, FlagSwitch{"StaticSolidBecomesTrigger", false, false},
                      FlagSwitch{"BodyTriggerBecomesSolid", true, true}, FlagSwitch{"BodySolidBecomesTrigger", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A kill zone: destroys whatever enters it, at the end of the frame.
class KillZone : public Behaviour {
public:
    // Called while a step's contacts are being delivered. The other collider is still needed for
    // the rest of that delivery, so its removal has to wait.
    void OnTriggerBegin(Collider& other) override { Engine::Destroy(other.GetEntity()); }
};

TEST_F(TriggerCrossing, AnEntityDestroyedByAContactHandlerEndsItsContactsBeforeItIsFreed) {
    scene->RootEntities()[0]->AddComponent<KillZone>();
    // The ball enters after about 15 steps, so 40 leave time for an unwanted stay or second end to
    // appear.
    Steps(40);
    EXPECT_EQ(scene->RootCount(), 1u);  // only the box is left
    // No stay lies between the two lines, because the ball is gone before the next step. The
    // journal holds plain strings, so they outlive the ball.
    EXPECT_EQ(Only(journal, "box:"), (std::vector<std::string>{"box: trigger begin Ball", "box: trigger end Ball"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Contacts, SolidContactBeginsStaysAndEndsWithACollisionRecordForEachSide) {
    Entity& floor = Floor({0, -0.5f, 0});
    auto& floorJournal = floor.AddComponent<ContactJournal>(journal, "floor");
    Entity& ball = Ball("Ball", {0, 1, 0});
    auto& ballJournal = ball.AddComponent<ContactJournal>(journal, "ball");
    // The fall of 0.5 m takes about 0.32 s, or 16 steps; the rest of the 60 lets the ball come to
    // rest.
    Steps(60);
    ASSERT_FALSE(floorJournal.collisions.empty());
    EXPECT_EQ(floorJournal.timeline.front().first, "collision begin");
    EXPECT_EQ(ballJournal.timeline.front().first, "collision begin");
    EXPECT_EQ(floorJournal.timeline.back().first, "collision stay");  // resting on it

    // This reference and atBegin point into the journals' vectors, which grow as records arrive,
    // so both are read for the last time before the next Steps.
    const Collision& forFloor = floorJournal.collisions.back();
    EXPECT_EQ(&forFloor.GetCollider(), ball.GetComponent<SphereCollider>());
    EXPECT_EQ(forFloor.GetRigidbody(), ball.GetComponent<Rigidbody>());
    EXPECT_EQ(&forFloor.GetEntity(), &ball);
    ASSERT_FALSE(forFloor.contacts.empty());
    EXPECT_NEAR(forFloor.contacts[0].point.y, 0.0f, 0.02f);
    EXPECT_NEAR(forFloor.contacts[0].normal.y, -1.0f, 1e-3f);  // from the ball towards the floor

    const Collision& atBegin = ballJournal.collisions.front();
    EXPECT_EQ(atBegin.GetRigidbody(), nullptr);  // the floor has no body
    EXPECT_EQ(&atBegin.GetEntity(), &floor);
    EXPECT_NEAR(atBegin.contacts[0].normal.y, 1.0f, 1e-3f);
    // The fall ends at about 3.1 m/s, so -1 is a loose bound that still tells an arrival from a
    // resting contact.
    EXPECT_LT(atBegin.relativeVelocity.y, -1.0f);  // it arrived falling
    // Resting: the floor's push over a step carries the ball's weight, m * g * dt.
    EXPECT_NEAR(ballJournal.collisions.back().impulse.y, 9.81f * 0.02f, 0.05f);

    // Lifts the ball away between steps, so the next step starts without the contact and has to
    // report its end.
    ball.GetComponent<Rigidbody>()->SetPosition({0, 5, 0});
    Steps(1);
    EXPECT_EQ(floorJournal.timeline.back().first, "collision end");
    EXPECT_EQ(Only(journal, "floor: collision end"), std::vector<std::string>{"floor: collision end Ball"});
}

TEST_F(Contacts, DeactivatingABodyRestingOnTheFloorEndsItsCollisionWithARecordNamingIt) {
    Entity& floor = Floor({0, -0.5f, 0});
    auto& floorJournal = floor.AddComponent<ContactJournal>(journal, "floor");
    // With its centre one radius above the floor, the ball touches from the start and needs no
    // time to fall.
    Entity& ball = Ball("Ball", {0, 0.5f, 0});
    Steps(10);
    ASSERT_EQ(floorJournal.timeline.back().first, "collision stay");
    ball.SetActive(false);
    // Checked before another step, so SetActive itself must send the end.
    EXPECT_EQ(floorJournal.timeline.back().first, "collision end");
    // Read after the deactivation: the record must still lead to the ball.
    EXPECT_EQ(&floorJournal.collisions.back().GetEntity(), &ball);
    const std::size_t before = journal.size();
    // A pair still held for the inactive ball would report something in these steps.
    Steps(3);
    EXPECT_EQ(journal.size(), before);
    EXPECT_TRUE(errors.empty());
}

// On a trigger begin, switches the other collider off at once.
class Switcher : public Behaviour {
public:
    // Ends the pair in the middle of its own delivery, before the other side has been told of the
    // begin.
    void OnTriggerBegin(Collider& other) override { other.SetEnabled(false); }
};

TEST_F(TriggerCrossing, AHandlerSwitchingTheOtherColliderOffEndsThePairOnceAndTellsNothingMore) {
    // The box is told first, so its handler runs before the ball's begin is due.
    scene->RootEntities()[0]->AddComponent<Switcher>();
    Steps(40);
    // The box heard the begin, then the end at once; the ball, never told of the begin, hears nothing.
    EXPECT_EQ(Only(journal, "box:"), (std::vector<std::string>{"box: trigger begin Ball", "box: trigger end Ball"}));
    // An end without a begin would leave a listener that counts its contacts one short, so the
    // ball must be told neither.
    EXPECT_EQ(Only(journal, "ball:"), std::vector<std::string>{});
    EXPECT_TRUE(errors.empty());
}

TEST_F(Contacts, TheRecordNamesTheBodysEntityForAChildCollider) {
    Entity& floor = Floor({0, -0.5f, 0});
    auto& floorJournal = floor.AddComponent<ContactJournal>(journal, "floor");
    Entity& body = Make("Body", {0, 1, 0});
    body.AddComponent<Rigidbody>();
    auto& bodyJournal = body.AddComponent<ContactJournal>(journal, "body");
    // The collider sits on a child, so its entity and the body's entity differ; each has a journal
    // to show what it is told.
    Entity& shell = Make("Shell", {0, 1, 0}, &body);
    auto& shellCollider = shell.AddComponent<SphereCollider>();
    auto& shellJournal = shell.AddComponent<ContactJournal>(journal, "shell");
    Steps(40);
    ASSERT_FALSE(floorJournal.collisions.empty());
    // The record's entity is the one with the body, while its collider is the part that touched.
    EXPECT_EQ(&floorJournal.collisions[0].GetEntity(), &body);
    EXPECT_EQ(&floorJournal.collisions[0].GetCollider(), &shellCollider);
    // Both the collider's entity and its body's entity hear of it.
    EXPECT_EQ(Only(journal, "shell: collision begin"), std::vector<std::string>{"shell: collision begin Floor"});
    EXPECT_EQ(Only(journal, "body: collision begin"), std::vector<std::string>{"body: collision begin Floor"});
    // Besides the journal lines, both entities must get a full collision record.
    EXPECT_FALSE(bodyJournal.collisions.empty());
    EXPECT_FALSE(shellJournal.collisions.empty());
}

TEST_F(Contacts, IgnoredLayersNeverTouchWhileOthersStillDo) {
    world->IgnoreLayerCollision(6, 7);
    // Asked with the layers swapped, as the setting belongs to the pair and has no direction.
    EXPECT_TRUE(world->GetIgnoreLayerCollision(7, 6));
    Entity& floor = Floor({0, -0.5f, 0});
    floor.SetLayer(7);
    floor.AddComponent<ContactJournal>(journal, "floor");
    Entity& knife = Ball("Knife", {-2, 1, 0});
    knife.SetLayer(6);
    // 4 m from the knife and with its layer unchanged, this ball shows that the floor is still
    // solid for others.
    Entity& food = Ball("Food", {2, 1, 0});
    Steps(60);
    // 60 steps of free fall are about 7.2 m, so from y = 1 the knife ends near -6.2.
    EXPECT_LT(knife.GetTransform().Position().y, -3.0f);        // fell through
    EXPECT_NEAR(food.GetTransform().Position().y, 0.5f, 0.05f);  // landed
    EXPECT_TRUE(Only(journal, "floor: collision begin Knife").empty());
    EXPECT_EQ(Only(journal, "floor: collision begin"), std::vector<std::string>{"floor: collision begin Food"});
}

TEST_F(Contacts, IgnoringLayersStopsAContactThatIsAlreadyGoingOn) {
    Entity& floor = Floor({0, -0.5f, 0});
    floor.SetLayer(7);
    floor.AddComponent<ContactJournal>(journal, "floor");
    Entity& ball = Ball("Ball", {0, 1, 0});
    ball.SetLayer(6);
    Steps(40);
    // The contact must exist before it is ignored, otherwise the end expected below would have
    // nothing to refer to.
    ASSERT_EQ(Only(journal, "floor: collision begin").size(), 1u);
    // Uses the static call instead of the world's method; it has to reach the same world.
    Physics::IgnoreLayerCollision(6, 7);
    Steps(30);
    EXPECT_EQ(Only(journal, "floor: collision end"), std::vector<std::string>{"floor: collision end Ball"});
    // 30 steps of free fall are about 1.8 m, from 0.5 to about -1.3. Ending the event without
    // letting the ball through would leave it at 0.5.
    EXPECT_LT(ball.GetTransform().Position().y, -0.5f);
}

TEST_F(Contacts, TriggersNeedABodyAndSolidsNeedADynamicOne) {
    // A hanging (kinematic) blade inside a static trigger and over a kinematic piece.
    Entity& roll = Make("Roll", {0, 0, 0});
    roll.AddComponent<BoxCollider>(BoxColliderDef{.size = {2, 2, 2}, .isTrigger = true});
    roll.AddComponent<ContactJournal>(journal, "roll");
    Entity& knife = Make("Knife", {0, 0, 0});
    knife.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    Entity& blade = Make("Blade", {0, 0, 0}, &knife);
    blade.AddComponent<BoxCollider>(BoxColliderDef{.size = {1, 0.1f, 1}, .isTrigger = true});
    Entity& piece = Make("Piece", {0, 0, 0});
    piece.AddComponent<BoxCollider>();
    piece.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    piece.AddComponent<ContactJournal>(journal, "piece");
    Entity& wall = Make("Wall", {0, 0, 0});
    wall.AddComponent<BoxCollider>();
    wall.AddComponent<ContactJournal>(journal, "wall");
    Steps(2);
    // The wall is absent from this list, as neither it nor the roll has a body.
    EXPECT_EQ(Only(journal, "roll: trigger begin"),
              (std::vector<std::string>{"roll: trigger begin Blade", "roll: trigger begin Piece"}));
    EXPECT_EQ(Only(journal, "piece: trigger begin"),
              (std::vector<std::string>{"piece: trigger begin Roll", "piece: trigger begin Blade"}));
    // The moving blade's trigger meets the wall; the two solids (static and kinematic) never touch.
    EXPECT_EQ(Only(journal, "wall: trigger begin"), std::vector<std::string>{"wall: trigger begin Blade"});
    EXPECT_TRUE(Only(journal, "wall: collision").empty());
    EXPECT_TRUE(Only(journal, "piece: collision").empty());
}

TEST_F(Contacts, ATriggerRidingOnAFallingBodyMovesWithIt) {
    Entity& zone = Make("Zone", {0, -10, 0});
    zone.AddComponent<BoxCollider>(BoxColliderDef{.size = {4, 1, 4}, .isTrigger = true});
    zone.AddComponent<ContactJournal>(journal, "zone");
    Entity& knife = Make("Knife", {0, 0, 0});
    // The body has no solid shape, only the trigger on its child, and still has to fall.
    knife.AddComponent<Rigidbody>();
    Entity& blade = Make("Blade", {0, -1, 0}, &knife);
    blade.AddComponent<BoxCollider>(BoxColliderDef{.size = {1, 0.1f, 1}, .isTrigger = true});
    // About 20 m of fall takes the blade through the zone and out below it. Near y = -10 it covers
    // about 0.27 m in a step, less than the zone's thickness of 1 m, so no step can jump over it.
    Steps(100);
    EXPECT_EQ(Only(journal, "zone: trigger begin"), std::vector<std::string>{"zone: trigger begin Blade"});
    // The offset to the knife must stay at -1; a trigger left behind or moved on its own would
    // change it.
    EXPECT_NEAR(blade.GetTransform().Position().y - knife.GetTransform().Position().y, -1.0f, 1e-4f);
}

}  // namespace

namespace {
using LayerMatrix = PhysicsFixture;

TEST_F(LayerMatrix, AllowingLayersAgainRestoresAnOverlapThatIsStillThere) {
    Entity& zone = Make("Zone", {0, 0, 0});
    zone.SetLayer(7);
    zone.AddComponent<BoxCollider>(BoxColliderDef{.size = {2, 2, 2}, .isTrigger = true});
    zone.AddComponent<ContactJournal>(journal, "zone");
    // Kinematic, so the ball never moves and only the layer setting can start or end the contact.
    Entity& ball = Ball("Ball", {0, 0, 0}, {.isKinematic = true});
    ball.SetLayer(6);
    Steps(2);
    world->IgnoreLayerCollision(6, 7);
    Steps(2);
    // Passing false allows the pair again. The overlap must be found anew although nothing has
    // moved.
    world->IgnoreLayerCollision(6, 7, false);
    Steps(1);
    // One begin from the start and one after the layers are allowed again; ignoring them in
    // between gave the single end.
    EXPECT_EQ(Only(journal, "zone: trigger begin").size(), 2u);
    EXPECT_EQ(Only(journal, "zone: trigger end").size(), 1u);
}

TEST_F(LayerMatrix, MovingAnEntityToAnIgnoredLayerEndsItsContacts) {
    // Set before there is any contact: what changes later is the entity's layer, not the matrix.
    world->IgnoreLayerCollision(6, 7);
    Entity& zone = Make("Zone", {0, 0, 0});
    zone.SetLayer(7);
    zone.AddComponent<BoxCollider>(BoxColliderDef{.size = {2, 2, 2}, .isTrigger = true});
    zone.AddComponent<ContactJournal>(journal, "zone");
    Entity& ball = Ball("Ball", {0, 0, 0}, {.isKinematic = true});
    // The ball's first layer may touch layer 7, so these steps give one begin and one stay.
    Steps(2);
    ball.SetLayer(6);
    // The first of these steps brings the end, and the second must add nothing.
    Steps(2);
    ball.SetLayer(0);
    Steps(1);
    EXPECT_EQ(Only(journal, "zone:"), (std::vector<std::string>{"zone: trigger begin Ball", "zone: trigger stay Ball",
                                                              "zone: trigger end Ball", "zone: trigger begin Ball"}));
}

TEST_F(Contacts, UnloadingASceneEndsItsContactsWithoutTellingAnyone) {
    Entity& zone = Make("Zone", {0, 0, 0});
    zone.AddComponent<BoxCollider>(BoxColliderDef{.size = {2, 2, 2}, .isTrigger = true});
    zone.AddComponent<ContactJournal>(journal, "zone");
    Entity& ball = Ball("Ball", {0, 0, 0}, {.isKinematic = true});
    ball.AddComponent<ContactJournal>(journal, "ball");
    Steps(1);
    // One begin for each side; no line may be added from here on.
    ASSERT_EQ(journal.size(), 2u);
    // The journal belongs to the fixture, so it can still be read once the entities are gone.
    runtime.Scenes().UnloadAll();
    EXPECT_EQ(journal.size(), 2u);
    // A pair still held for the unloaded colliders would be used again here.
    Steps(2);
    EXPECT_TRUE(errors.empty());
}
}  // namespace

namespace {
// Another module that moves an entity before the simulation, as physics-step tweens do.
struct MoveBeforeSimulate : RuntimeModule {
    // Null until the test sets it, so the module does nothing in the first steps.
    Entity* target = nullptr;
    Vector3 to{0, 0, 0};
    void BeforeSimulate(float) override {
        if (target) target->GetTransform().SetPosition(to);
    }
};

TEST_F(Contacts, MovesMadeByLaterModulesBeforeTheSimulationCountInThatStep) {
    Entity& zone = Make("Zone", {0, 0, 0});
    zone.AddComponent<BoxCollider>(BoxColliderDef{.size = {2, 2, 2}, .isTrigger = true});
    auto& zoneJournal = zone.AddComponent<ContactJournal>(journal, "zone");
    Entity& ball = Ball("Ball", {10, 0, 0}, {.isKinematic = true});
    // The order of adding matters: this hook runs after the physics world's own, so poses
    // collected there would already be out of date.
    auto& mover = runtime.AddModule(std::make_unique<MoveBeforeSimulate>());  // added after the physics world
    // At 10 m from the zone there is no contact, so whatever enters the journal later comes from
    // the move.
    Steps(2);
    ASSERT_TRUE(journal.empty());
    mover.target = &ball;
    Steps(1);
    ASSERT_EQ(zoneJournal.timeline.size(), 1u);
    // The begin has to carry the current frame number; a pose read before the move would bring it
    // one step later.
    EXPECT_EQ(zoneJournal.timeline[0], std::make_pair(std::string("trigger begin"), Time::FrameCount()));
}
}  // namespace

namespace {
// A kinematic body made of a box at its origin and a flat triangle-mesh pad 5 m to the side.
struct MixedBody : PhysicsFixture {
    MixedBody() {
        Entity& body = Make("Body", {0, 0, 0});
        body.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
        Entity& block = Make("Block", {0, 0, 0}, &body);
        box = &block.AddComponent<BoxCollider>();
        Entity& pad = Make("Pad", {5, 0, 0}, &body);
        auto mesh = std::make_shared<Mesh>();
        // A flat square with sides of 4 m, from x = 3 to 7 once the pad is placed, well apart from
        // the box at the origin.
        mesh->positions = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
        // Both triangles are wound so that their normals point up, towards the falling ball.
        mesh->indices = {0, 2, 1, 0, 3, 2};
        padCollider = &pad.AddComponent<MeshCollider>(MeshColliderDef{.mesh = mesh});
    }
    BoxCollider* box = nullptr;
    MeshCollider* padCollider = nullptr;
};

TEST_F(MixedBody, ContactsAndRaysNameThePartOfTheBodyTheyTouched) {
    // Over the middle of the pad and far from the box, so a record naming the box would mean that
    // the wrong part of the body was looked up.
    Entity& ball = Ball("Ball", {5, 2, 0});
    auto& journalOfBall = ball.AddComponent<ContactJournal>(journal, "ball");
    Steps(60);
    ASSERT_FALSE(journalOfBall.collisions.empty());
    EXPECT_EQ(&journalOfBall.collisions.back().GetCollider(), padCollider);
    // One radius above the flat pad, so the ball rests on the triangles themselves.
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.05f);

    // Both rays meet the same body, so only the collider in the hit can tell its parts apart.
    const auto onPad = world->Raycast({5.5f, 10, 0.5f}, {0, -1, 0}, 20);
    ASSERT_TRUE(onPad);
    EXPECT_EQ(onPad->collider, padCollider);
    const auto onBox = world->Raycast({0, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(onBox);
    EXPECT_EQ(onBox->collider, box);
    EXPECT_TRUE(errors.empty());
}
}  // namespace
