// Contact raisers driven by real physics contacts: tag test, delay, log line, cancellation rules.
#include <algorithm>

#include "RaisersFixture.h"
#include "engine/core/Log.h"
#include "game/raisers/CollisionEventRaisers.h"
#include "game/raisers/TriggerEventRaisers.h"

using namespace RaisersTest;
using namespace TarnFramework::EventRaisers;
using TriggerEventRaisers::TriggerEnter;
using TriggerEventRaisers::TriggerExit;
using TriggerEventRaisers::TriggerStay;

namespace {

// Collision raisers take callbacks only from content; these expose the list for wiring in code.
template <class Raiser>
class Wired : public Raiser {
public:
    using Raiser::onHappened;
    using Raiser::tag;
};

// Registers Wired<Raiser> under "RaisersTest.Wired" plus the short name, so "TriggerEnter" becomes
// "RaisersTest.WiredTriggerEnter". Raiser is declared as its base so that fields the raiser itself
// registers, such as "startDuration", can be set by name on the wired type too.
template <class Raiser>
void RegisterWired(Engine::TypeRegistry& registry, const std::string& name) {
    // The expression before Base depends on Raiser, so the template keyword is required; without
    // it the compiler would read the angle bracket as a less-than sign.
    registry.Component<Wired<Raiser>>("RaisersTest.Wired" + name).template Base<Raiser>();
}

/// Registers the exposing raisers, so fields can be set through the registry as content does.
void RegisterWiredRaisers(Engine::TypeRegistry& registry) {
    RegisterWired<TriggerEnter>(registry, "TriggerEnter");
    RegisterWired<CollisionEventRaisers::CollisionEnter>(registry, "CollisionEnter");
    RegisterWired<CollisionEventRaisers::CollisionStay>(registry, "CollisionStay");
    RegisterWired<CollisionEventRaisers::CollisionExit>(registry, "CollisionExit");
}

// Registration happens in the constructor because the test bodies add Wired components and set
// their fields by name straight away.
class Contacts : public RaisersFixture {
protected:
    Contacts() { RegisterWiredRaisers(registry); }
};

// One overlap to play through: how many physics steps the ball stays inside the box, and the
// raiser's delay in seconds.
struct StayCase {
    int overlappingSteps;
    double delay;
};

// Uses the plain TriggerStay, whose AddListener is public, so the exposing types need not be
// registered here.
class StayTest : public RaisersFixture, public ::testing::WithParamInterface<StayCase> {};

// Holds a ball in the trigger for a given number of steps, then takes it away and compares the
// raiser's invocations with what an independent StayCounter on the same entity was told. For the
// case {3, 0.25} the counter sees one begin and two stays, and three invocations must follow, the
// last about 0.25 s after the last contact.
TEST_P(StayTest, TriggerStayInvokesOncePerOverlappingStepTheFirstIncludedEachAfterItsDelay) {
    const StayCase& c = GetParam();
    Engine::Entity& box = TriggerBox("Box");
    auto& raiser = box.AddComponent<TriggerStay>();
    auto& counter = box.AddComponent<StayCounter>();
    Set(raiser, "startDuration", c.delay);
    std::vector<double> invoked;
    // Storing the time of each invocation lets one list answer three questions: how many there
    // were, how late the last one came and whether they ran in order.
    raiser.AddListener([&](Engine::Collider*) { invoked.push_back(Engine::Time::GameTime()); });
    Engine::Entity& ball = HangingBall("Ball", {0, 0, 0});
    Steps(c.overlappingSteps);
    // Moving the ball far outside the box ends the overlap; the 40 steps after it give the longest
    // delay, 0.5 s, time to run out.
    ball.GetTransform().SetPosition({10, 0, 0});
    Steps(40);

    // Checks the set-up before the raiser: if the ball overlapped for a different number of steps,
    // the comparison below would say nothing about the raiser.
    ASSERT_EQ(counter.begins, 1);
    ASSERT_EQ(counter.begins + counter.stays, c.overlappingSteps) << "the first overlapping step is told as the begin";
    EXPECT_EQ(static_cast<int>(invoked.size()), c.overlappingSteps);
    // Each invocation waits its delay, at least into the next frame.
    EXPECT_NEAR(invoked.back() - counter.lastTime, std::max(c.delay, 1.0 / 60), 0.021);
    EXPECT_TRUE(std::is_sorted(invoked.begin(), invoked.end()));
    EXPECT_TRUE(errors.empty());
}

// The single-step case has a begin and no stay, which catches a raiser that listens to stays
// alone. In the delayed cases several invocations are waiting at once, each on its own delay.
INSTANTIATE_TEST_SUITE_P(Overlaps, StayTest,
                         ::testing::Values(StayCase{1, 0}, StayCase{3, 0.25}, StayCase{10, 0}, StayCase{10, 0.5}));

// A delay of zero still defers the call. If the raiser called its listeners straight from the
// contact callback, the recorded frame would equal beginFrame instead of beginFrame + 1.
TEST_F(Contacts, TriggerEnterWithoutDelayInvokesInTheFrameAfterTheContactOutsideThePhysicsStep) {
    Engine::Entity& box = TriggerBox("Box");
    auto& raiser = box.AddComponent<TriggerEnter>();
    auto& counter = box.AddComponent<StayCounter>();
    std::vector<std::uint64_t> frames;
    std::vector<bool> inStep;
    raiser.AddListener([&](Engine::Collider*) {
        frames.push_back(Engine::Time::FrameCount());
        inStep.push_back(Engine::Time::InPhysicsStep());
    });
    HangingBall("Ball", {0, 0, 0});
    Steps(5);
    // Five steps of continued overlap must give a single invocation; the assertion also guards the
    // reads of element 0 below.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], counter.beginFrame + 1);
    EXPECT_FALSE(inStep[0]);
}

// A tag for the raiser, a tag for the ball, and whether their contact should be passed on.
struct TagCase {
    const char* raiserTag;
    const char* otherTag;  // null: the other entity is given no tag
    bool invoked;
};

class TagTest : public RaisersFixture, public ::testing::WithParamInterface<TagCase> {};

TEST_P(TagTest, ComparesTheOtherEntitysTagWholeAndCaseSensitively) {
    const TagCase& c = GetParam();
    Engine::Entity& box = TriggerBox("Box");
    auto& raiser = box.AddComponent<TriggerEnter>();
    Set(raiser, "tag", c.raiserTag);
    int count = 0;
    raiser.AddListener([&](Engine::Collider*) { ++count; });
    Engine::Entity& ball = HangingBall("Ball", {0, 0, 0});
    // Null and "" are different cases: null leaves the entity's default tag in place, while ""
    // replaces it with an empty one. The tag is set before the first step, so it is in place when
    // the contact is tested.
    if (c.otherTag) ball.SetTag(c.otherTag);
    Steps(3);
    EXPECT_EQ(count, c.invoked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Tags, TagTest,
                         ::testing::Values(TagCase{"Untagged", nullptr, true},    // the default matches untagged
                                           TagCase{"Untagged", "Piece", false},
                                           TagCase{"Obstacle", nullptr, false},
                                           TagCase{"Obstacle", "Obstacle", true},
                                           TagCase{"obstacle", "Obstacle", false},  // case-sensitive
                                           TagCase{"Obst", "Obstacle", false},      // whole strings only
                                           TagCase{"", nullptr, false},             // empty matches nothing
                                           TagCase{"", "Piece", false},
                                           TagCase{"", "", false}));                // not even an empty tag

TEST_F(Contacts, TheDefaultTagIsUntagged) {
    Engine::Entity& box = TriggerBox("Box");
    auto& raiser = box.AddComponent<Wired<TriggerEnter>>();
    EXPECT_EQ(raiser.tag, Engine::Entity::kUntagged);
}

// A raiser looks at its enabled state when the contact happens, not when the delay ends. The count
// goes 1 (contact made before disabling), stays 1 (contact while disabled), then reaches 2
// (contact after enabling).
TEST_F(Contacts, DisableEventDoesNotCancelAPendingInvocationButIgnoresLaterContactsUntilEnabled) {
    Engine::Entity& box = TriggerBox("Box");
    auto& raiser = box.AddComponent<TriggerEnter>();
    Set(raiser, "startDuration", 1.0);
    int count = 0;
    raiser.AddListener([&](Engine::Collider*) { ++count; });
    Engine::Entity& ball = HangingBall("Ball", {0, 0, 0});
    // Two steps are enough to make the contact but fall far short of the 1 s delay, so the
    // invocation is still pending when the raiser is disabled.
    Steps(2);
    raiser.DisableEvent();
    Steps(60);
    EXPECT_EQ(count, 1) << "the contact before DisableEvent is still invoked";

    ball.GetTransform().SetPosition({10, 0, 0});
    Steps(2);
    ball.GetTransform().SetPosition({0, 0, 0});
    Steps(60);
    EXPECT_EQ(count, 1) << "a contact while disabled is ignored";

    raiser.EnableEvent();
    // The ball is still inside the box, and enter is told once per contact, so it has to leave and
    // come back to produce a new one.
    ball.GetTransform().SetPosition({10, 0, 0});
    Steps(2);
    ball.GetTransform().SetPosition({0, 0, 0});
    Steps(60);
    EXPECT_EQ(count, 2);
}

// The pending invocation must not depend on the raiser still existing: the box is destroyed and
// confirmed gone well before the 0.5 s are over, yet both persistent callbacks run and the
// argument still names the ball.
TEST_F(Contacts, ADelayedInvocationOutlivesTheRaisersEntityAndReachesItsPersistentCallbacks) {
    Engine::Entity& box = TriggerBox("Box");
    auto& raiser = box.AddComponent<Wired<TriggerEnter>>();
    Set(raiser, "startDuration", 0.5);
    raiser.onHappened.AddPersistent(TakeCall(7));
    raiser.onHappened.AddPersistent(SeenCall());
    HangingBall("Ball", {0, 0, 0});
    Steps(2);
    Engine::Destroy(box);
    Steps(1);
    ASSERT_EQ(runtime.Scenes().FindEntity("Box"), nullptr);
    Steps(40);
    ASSERT_EQ(tally->hits.size(), 1u);
    EXPECT_EQ(tally->hits[0].which, 7);
    EXPECT_EQ(tally->seen, std::vector<std::string>{"Ball"});
    EXPECT_TRUE(errors.empty());
}

// The reverse of destroying the raiser: here the ball goes while the delay runs. SeenCall then
// records "<gone>" instead of a name, so a callback on a delayed trigger raiser has to expect a
// null collider.
TEST_F(Contacts, AnOtherColliderDestroyedBeforeTheDelayRanOutIsHandedOnAsNull) {
    Engine::Entity& box = TriggerBox("Box");
    auto& raiser = box.AddComponent<Wired<TriggerEnter>>();
    Set(raiser, "startDuration", 0.5);
    raiser.onHappened.AddPersistent(SeenCall());
    raiser.onHappened.AddPersistent(TakeCall(1));
    Engine::Entity& ball = HangingBall("Ball", {0, 0, 0});
    Steps(2);
    Engine::Destroy(ball);
    Steps(40);
    EXPECT_EQ(tally->seen, std::vector<std::string>{"<gone>"});
    EXPECT_EQ(tally->hits.size(), 1u) << "callbacks without the argument still run";
}

// The enter raiser keeps the default tag and no delay, the exit raiser wants "Piece" after 0.2 s.
// Both balls enter and both leave, but each raiser reports just the ball its own tag matches, at
// its own time.
TEST_F(Contacts, TwoRaisersOnOneEntityWorkIndependently) {
    Engine::Entity& box = TriggerBox("Box");
    auto& enter = box.AddComponent<TriggerEnter>();
    auto& exit = box.AddComponent<TriggerExit>();
    Set(exit, "tag", "Piece");
    Set(exit, "startDuration", 0.2);
    std::vector<std::string> heard;
    enter.AddListener([&](Engine::Collider* c) { heard.push_back("enter " + c->GetEntity().Name()); });
    exit.AddListener([&](Engine::Collider* c) { heard.push_back("exit " + c->GetEntity().Name()); });
    Engine::Entity& plain = HangingBall("Plain", {0, 0, 0});
    Engine::Entity& piece = HangingBall("Piece", {0, 0.1f, 0});
    piece.SetTag("Piece");
    Steps(3);
    EXPECT_EQ(heard, std::vector<std::string>{"enter Plain"});
    plain.GetTransform().SetPosition({10, 0, 0});
    piece.GetTransform().SetPosition({-10, 0, 0});
    Steps(2);
    EXPECT_EQ(heard, std::vector<std::string>{"enter Plain"}) << "the exit waits for its own delay";
    Steps(20);
    EXPECT_EQ(heard, (std::vector<std::string>{"enter Plain", "exit Piece"}));
}

// The listener that stays registered proves that the contact took place, so a zero for the removed
// one is not simply a missed contact.
TEST_F(Contacts, RemovedListenersAreNotInvoked) {
    Engine::Entity& box = TriggerBox("Box");
    auto& raiser = box.AddComponent<TriggerEnter>();
    int kept = 0, removed = 0;
    raiser.AddListener([&](Engine::Collider*) { ++kept; });
    const auto id = raiser.AddListener([&](Engine::Collider*) { ++removed; });
    raiser.RemoveListener(id);
    HangingBall("Ball", {0, 0, 0});
    Steps(3);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(removed, 0);
}

TEST_F(Contacts, EachMatchingContactWritesOneLogLineNamingTheConcreteClass) {
    Engine::LogCapture log;
    Engine::Entity& box = TriggerBox("Box");
    box.AddComponent<TriggerExit>();
    box.AddComponent<TriggerEnter>();
    Set(*box.GetComponent<TriggerEnter>(), "tag", "Piece");  // never matches: no line
    Engine::Entity& ball = HangingBall("Ball", {0, 0, 0});
    // The ball's entry writes nothing: the enter raiser's tag does not match, and the exit raiser
    // has nothing to report until the ball leaves. The one line expected comes from the move
    // below.
    Steps(2);
    ball.GetTransform().SetPosition({10, 0, 0});
    Steps(2);
    ASSERT_EQ(log.Lines().size(), 1u);
    const Engine::LogLine& line = log.Lines()[0];
    EXPECT_EQ(line.level, Engine::LogLevel::Info);
    EXPECT_EQ(line.message, "[TriggerEventRaiser]: TarnFramework.EventRaisers.TriggerEventRaisers.TriggerExit");
    EXPECT_EQ(line.context, "Box");
}

TEST_F(Contacts, NothingIsWrittenWhileTheLogIsOff) {
    Engine::LogCapture log;
    Engine::Entity& box = TriggerBox("Box");
    auto& raiser = box.AddComponent<TriggerEnter>();
    int count = 0;
    raiser.AddListener([&](Engine::Collider*) { ++count; });
    // The switch is not tied to this test's objects and stays off until it is set again, so it
    // must be turned back on or later tests that read log lines would find none.
    Engine::Log::SetEnabled(false);
    HangingBall("Ball", {0, 0, 0});
    Steps(3);
    Engine::Log::SetEnabled(true);
    EXPECT_TRUE(log.Lines().empty());
    // Silencing the log must not silence the raiser: the listener is still invoked.
    EXPECT_EQ(count, 1);
}

// Counts the collision begin and stay notifications its entity receives.
class ContactCounter : public Engine::Behaviour {
public:
    void OnCollisionBegin(const Engine::Collision&) override { ++begins; }
    void OnCollisionStay(const Engine::Collision&) override { ++stays; }
    int begins = 0;
    int stays = 0;
};

// Collisions: a dynamic ball dropped on a floor with the raisers.
class Collisions : public RaisersFixture {
protected:
    Collisions() {
        RegisterWiredRaisers(registry);
        // The floor slab is 1 high and centred on the origin, so its top lies at y = 0.5. A ball
        // of radius 0.5 starting at y = 1.5 has half a unit to fall before it touches.
        floor = &Make("Floor", {0, 0, 0});
        floor->AddComponent<Engine::BoxCollider>(Engine::BoxColliderDef{.size = {20, 1, 20}});
    }
    /// A dynamic body whose collider sits on a child entity, so the record names the body's entity.
    Engine::Entity& DropBody(const std::string& name) {
        Engine::Entity& body = Make(name, {0, 1.5f, 0});
        body.AddComponent<Engine::Rigidbody>();
        // Tests tag the body's entity and leave this child with its default tag, so a raiser that
        // compared the collider's own entity would give a different answer.
        Engine::Entity& shape = body.CreateChild(name + "Shape");
        shape.AddComponent<Engine::SphereCollider>(Engine::SphereColliderDef{.radius = 0.5f});
        return body;
    }
    // Not owned; set in the constructor, so it is valid in the test bodies.
    Engine::Entity* floor = nullptr;
};

// The record leads to two entities: GetEntity gives the one with the rigid body, GetCollider the
// shape on its child. Hence the expected text "Piece via PieceShape", with the tag matched on
// "Piece".
TEST_F(Collisions, EnterHandsOnTheRecordAndTestsTheTagOfTheEntityCarryingTheBody) {
    auto& raiser = floor->AddComponent<Wired<CollisionEventRaisers::CollisionEnter>>();
    Set(raiser, "tag", "Piece");
    std::vector<std::string> heard;
    raiser.onHappened.AddListener([&](const Engine::Collision& c) {
        heard.push_back(c.GetEntity().Name() + " via " + c.GetCollider().GetEntity().Name());
    });
    DropBody("Piece").SetTag("Piece");
    Steps(60);
    EXPECT_EQ(heard, std::vector<std::string>{"Piece via PieceShape"});
}

// Compares three counts of the same contact: log lines, notifications told to a ContactCounter,
// and listener invocations.
TEST_F(Collisions, StayWritesItsOwnLogLineForEveryStepOfTheContact) {
    Engine::LogCapture log;
    auto& raiser = floor->AddComponent<Wired<CollisionEventRaisers::CollisionStay>>();
    auto& counter = floor->AddComponent<ContactCounter>();
    int invoked = 0;
    raiser.onHappened.AddListener([&](const Engine::Collision&) { ++invoked; });
    DropBody("Ball");
    Steps(60);
    // Lines and notifications are produced at the contact itself, while invocations follow a frame
    // later. Both counts are therefore frozen before the extra step, which brings the invocations
    // level but also adds a further contact step of its own.
    const std::size_t lines = log.Lines().size();
    const int told = counter.begins + counter.stays;
    // Each invocation runs in the frame after its contact: one more frame delivers the last ones.
    Steps(1);
    // Without a real run of contact steps the equalities below could hold trivially, for instance
    // with zero on both sides.
    ASSERT_GT(invoked, 10);
    EXPECT_EQ(counter.begins, 1);
    EXPECT_EQ(invoked, told) << "every step of the contact, the first (the begin) included";
    EXPECT_EQ(static_cast<std::size_t>(invoked), lines);
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.message, "[CollisionEventRaiser]: TarnFramework.EventRaisers.CollisionEventRaisers.CollisionStay");
}

// Both tags are empty here, so a plain comparison would match; an empty tag on the raiser instead
// turns every body away.
TEST_F(Collisions, AnEmptyTagMatchesNoBodyNotEvenOneTaggedEmpty) {
    auto& raiser = floor->AddComponent<Wired<CollisionEventRaisers::CollisionEnter>>();
    Set(raiser, "tag", "");
    int invoked = 0;
    raiser.onHappened.AddListener([&](const Engine::Collision&) { ++invoked; });
    DropBody("Ball").SetTag("");
    Steps(60);
    EXPECT_EQ(invoked, 0);
}

// Both raisers watch the same ball. The exit that is heard proves that the ball did touch the
// floor, which gives the zero enters their meaning.
TEST_F(Collisions, ExitWaitsItsDelayAndDisabledRaisersIgnoreContacts) {
    auto& exit = floor->AddComponent<Wired<CollisionEventRaisers::CollisionExit>>();
    auto& enter = floor->AddComponent<Wired<CollisionEventRaisers::CollisionEnter>>();
    Set(exit, "startDuration", 0.3);
    enter.DisableEvent();
    std::vector<double> exits;
    int enters = 0;
    exit.onHappened.AddListener([&](const Engine::Collision&) { exits.push_back(Engine::Time::GameTime()); });
    enter.onHappened.AddListener([&](const Engine::Collision&) { ++enters; });
    Engine::Entity& ball = DropBody("Ball");
    Steps(60);
    ball.GetTransform().SetPosition({0, 10, 0});
    // Made kinematic, the ball no longer falls, so it cannot land again and start a second
    // contact.
    ball.GetComponent<Engine::Rigidbody>()->SetKinematic(true);
    // Taken before the step that notices the separation, so the measured wait can slightly exceed
    // 0.3 s; the tolerance of 0.05 allows for that.
    const double lifted = Engine::Time::GameTime();
    Steps(30);
    EXPECT_EQ(enters, 0);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_NEAR(exits[0] - lifted, 0.3, 0.05);
}

}  // namespace
