/*
 * Pins down how a game event delivers a raise: the order in which receivers are told, how equal
 * registrations are treated, and what happens when receivers change, die or throw while a list is
 * being walked. Probes registered with an event write into a shared journal, which is compared
 * with the exact lines expected. A probe's onNotify hook acts in the middle of a raise. It is
 * cleared before it runs and runs before the probe writes its own line, so lines caused by the
 * hook come first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Probe.h"
#include "engine/core/Errors.h"
#include "game/events/GameEvents.h"

using namespace Relay;
using EventsTest::Journal;
using EventsTest::Probe;

namespace {

// One row of the order table: wire builds and registers the probes, raise triggers the event, and
// expected is the complete journal afterwards. A receiver that must stay silent is checked by its
// absence from expected.
struct OrderCase {
    const char* name;
    std::function<void(IntGameEvent&, std::vector<std::unique_ptr<Probe>>&, Journal&)> wire;
    std::function<void(IntGameEvent&)> raise;
    Journal expected;
};

// Creates a probe owned by the vector and returns a reference to it. The reference stays valid
// when the vector grows, since growth moves the unique_ptrs and not the probes they point to.
Probe& Make(std::vector<std::unique_ptr<Probe>>& probes, Journal& j, const char* label) {
    return *probes.emplace_back(std::make_unique<Probe>(j, label));
}

}  // namespace

TEST(GameEventOrder, LastRegisteredFirstWithinAKindAndKindsInTheirFixedOrder) {
    const std::vector<OrderCase> cases = {
        {"no-argument raise: listener objects newest first, then callbacks",
         [](IntGameEvent& e, auto& p, Journal& j) {
             // Probe implements both listener interfaces, so the cast chooses the AddListener
             // overload and with it the notification the probe gets: N here, T for the typed
             // interface.
             for (const char* l : {"A", "B", "C"}) e.AddListener(static_cast<IGameEventListener&>(Make(p, j, l)));
             Probe& d = Make(p, j, "D");
             // D subscribes as an observer before it is added as a callback, yet n:D is expected
             // before u:D: the kind decides, not the time of registration. Its value subscription
             // stays silent, as a raise without an argument carries no value.
             d.ObserveUnits(e);
             d.ObserveValues(e);
             e.AddListener(d.PlainAction());
         },
         [](IntGameEvent& e) { e.Raise(); },
         {"N:C", "N:B", "N:A", "n:D", "u:D"}},
        {"typed raise: typed listener, no-argument listener, typed callback, no-argument callback",
         [](IntGameEvent& e, auto& p, Journal& j) {
             // Registered in the reverse of the notification order, so order of registration cannot explain it.
             Make(p, j, "u").ObserveUnits(e);
             Make(p, j, "o").ObserveValues(e);
             e.AddListener(Make(p, j, "n").PlainAction());
             e.AddListener(Make(p, j, "t").TypedAction());
             e.AddListener(static_cast<IGameEventListener&>(Make(p, j, "N")));
             e.AddListener(static_cast<ITypedGameEventListener<int>&>(Make(p, j, "T")));
         },
         [](IntGameEvent& e) { e.Raise(5); },
         {"T:T=5", "N:N", "t:t=5", "n:n", "o:o=5"}},
        {"no-argument raise of a typed event tells only the no-argument receivers",
         [](IntGameEvent& e, auto& p, Journal& j) {
             Probe& all = Make(p, j, "x");
             e.AddListener(static_cast<ITypedGameEventListener<int>&>(all));
             e.AddListener(static_cast<IGameEventListener&>(all));
             e.AddListener(all.TypedAction());
             e.AddListener(all.PlainAction());
             all.ObserveValues(e);
             all.ObserveUnits(e);
         },
         [](IntGameEvent& e) { e.Raise(); },
         {"N:x", "n:x", "u:x"}},
        {"typed raise with two of each kind",
         [](IntGameEvent& e, auto& p, Journal& j) {
             for (const char* l : {"1", "2"}) {
                 Probe& probe = Make(p, j, l);
                 e.AddListener(static_cast<ITypedGameEventListener<int>&>(probe));
                 e.AddListener(static_cast<IGameEventListener&>(probe));
                 e.AddListener(probe.TypedAction());
                 e.AddListener(probe.PlainAction());
                 probe.ObserveValues(e);
             }
         },
         [](IntGameEvent& e) { e.Raise(9); },
         // Observers are told in subscription order, as the stream library does.
         {"T:2=9", "T:1=9", "N:2", "N:1", "t:2=9", "t:1=9", "n:2", "n:1", "o:1=9", "o:2=9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IntGameEvent event;
        Journal j;
        std::vector<std::unique_ptr<Probe>> probes;
        c.wire(event, probes, j);
        c.raise(event);
        EXPECT_EQ(j, c.expected);
    }
}

// Four registrations give two lines, because an equal entry is held once per list. If duplicates
// were stored and merely told once, the single removal of each would leave one behind and the
// second raise would still write a line.
TEST(GameEventRegistration, DuplicatesAreIgnoredAndOneRemovalUnregisters) {
    GameEvent event;
    Journal j;
    Probe a(j, "a");
    event.AddListener(static_cast<IGameEventListener&>(a));
    event.AddListener(static_cast<IGameEventListener&>(a));
    event.AddListener(a.PlainAction());
    event.AddListener(a.PlainAction());  // a new but equal callback
    event.Raise();
    EXPECT_EQ(j, (Journal{"N:a", "n:a"}));

    event.RemoveListener(static_cast<IGameEventListener&>(a));
    event.RemoveListener(a.PlainAction());  // built anew for the same receiver and operation
    j.clear();
    event.Raise();
    EXPECT_TRUE(j.empty());
    event.RemoveListener(a.PlainAction());  // not registered: ignored
}

TEST(GameEventRegistration, CallbacksAreEqualOnlyForTheSameReceiverAndOperation) {
    Journal j;
    Probe a(j, "a"), b(j, "b");
    EXPECT_EQ(a.PlainAction(), a.PlainAction());
    EXPECT_FALSE(a.PlainAction() == b.PlainAction());
    EXPECT_FALSE(a.PlainAction() == Action::Bind<&Probe::Other>(a));

    GameEvent event;
    event.AddListener(a.PlainAction());
    event.AddListener(Action::Bind<&Probe::Other>(a));
    event.AddListener(b.PlainAction());
    // Removal takes the entry equal in both receiver and operation. What remains is Other on a,
    // then Plain on b, and walking that from the newest gives n:b, other:a.
    event.RemoveListener(a.PlainAction());
    event.Raise();
    EXPECT_EQ(j, (Journal{"n:b", "other:a"}));
}

TEST(GameEventReentrancy, ACallbackRemovingItselfDoesNotDisturbTheWalk) {
    IntGameEvent event;
    Journal j;
    Probe a(j, "a"), b(j, "b"), c(j, "c");
    for (Probe* p : {&a, &b, &c}) event.AddListener(p->TypedAction());
    // The walk runs from the newest entry down, so b is told at index 1 of three. Removing it
    // there shifts c, already told, and leaves a at index 0, where the walk goes next. The line
    // t:b=1 still appears because b writes it after the hook returns.
    b.onNotify = [&] { event.RemoveListener(b.TypedAction()); };
    event.Raise(1);
    EXPECT_EQ(j, (Journal{"t:c=1", "t:b=1", "t:a=1"}));
    j.clear();
    event.Raise(2);
    EXPECT_EQ(j, (Journal{"t:c=2", "t:a=2"}));
}

TEST(GameEventReentrancy, AListenerAddedDuringARaiseIsToldFromTheNextRaise) {
    GameEvent event;
    Journal j;
    Probe a(j, "a"), late(j, "late");
    event.AddListener(static_cast<IGameEventListener&>(a));
    // The new entry lands behind a, which is being told, and the walk goes towards index 0, so
    // this raise does not reach it. In the second raise it is the newest and is told first; a's
    // hook is spent by then and adds nothing.
    a.onNotify = [&] { event.AddListener(static_cast<IGameEventListener&>(late)); };
    event.Raise();
    EXPECT_EQ(j, (Journal{"N:a"}));
    j.clear();
    event.Raise();
    EXPECT_EQ(j, (Journal{"N:late", "N:a"}));
}

TEST(GameEventReentrancy, ARaiseFromInsideARaiseRunsCompletelyBeforeTheOuterWalkGoesOn) {
    GameEvent event;
    Journal j;
    Probe a(j, "a"), b(j, "b");
    event.AddListener(static_cast<IGameEventListener&>(a));
    event.AddListener(static_cast<IGameEventListener&>(b));
    b.onNotify = [&] { event.Raise(); };  // once: the hook clears itself
    event.Raise();
    // The first two lines belong to the inner raise, in which b has no hook left. Then b writes
    // its own line for the outer raise, and the walk goes on to a.
    EXPECT_EQ(j, (Journal{"N:b", "N:a", "N:b", "N:a"}));
}

TEST(GameEventReentrancy, RemovingEntriesTheWalkHasStillToVisitNeverReadsOutsideTheList) {
    GameEvent event;
    Journal j;
    Probe a(j, "a"), b(j, "b"), c(j, "c");
    for (Probe* p : {&a, &b, &c}) event.AddListener(static_cast<IGameEventListener&>(*p));
    // Runs while c at index 2 is being told and cuts the list from three entries to one, so the
    // indices still to visit, 1 and 0, no longer mean b and a.
    c.onNotify = [&] {
        event.RemoveListener(static_cast<IGameEventListener&>(a));
        event.RemoveListener(static_cast<IGameEventListener&>(b));
    };
    event.Raise();
    // Index 1 is past the shortened list and is skipped; index 0 now holds c, which is told again.
    EXPECT_EQ(j, (Journal{"N:c", "N:c"}));
    EXPECT_EQ(event.ListenerCount(), 1u);
}

// Registers `probe` with `event` as the kind a case is about: listener object or callback.
using Register = void (*)(GameEvent&, Probe&);
// One way of registering a receiver, so that the tests looping over the table run the same
// scenario against listener objects and against callbacks.
struct KindCase {
    const char* name;
    Register add;
    const char* told;  // journal prefix of that kind
};
const KindCase kKinds[] = {
    {"listener objects", [](GameEvent& e, Probe& p) { e.AddListener(static_cast<IGameEventListener&>(p)); }, "N:"},
    {"callbacks", [](GameEvent& e, Probe& p) { e.AddListener(p.PlainAction()); }, "n:"},
};

TEST(GameEventReentrancy, ReceiversAddedInNumbersDuringARaiseWaitForTheNextOneAndTheWalkGoesOn) {
    for (const auto& kind : kKinds) {
        // Nested: b then raises again, which sees the moved list afresh; the outer walk must still
        // notice that the list it started on changed.
        for (const bool nested : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (nested ? ", raising again inside" : ""));
            GameEvent event;
            Journal j;
            Probe a(j, "a"), b(j, "b");
            std::vector<std::unique_ptr<Probe>> late;
            kind.add(event, a);
            kind.add(event, b);
            // Enough new receivers that the list must move while b is being told.
            b.onNotify = [&] {
                for (int i = 0; i < 64; ++i) kind.add(event, *late.emplace_back(std::make_unique<Probe>(j, "late")));
                if (nested) event.Raise();
            };
            event.Raise();
            const std::string t = kind.told;
            Journal expected;
            if (nested) {  // the nested raise is journaled before b's own line
                // Nested, the journal has 68 lines: 64 times late, then b and a from the inner
                // raise, then b and a from the outer one. Without nesting it holds just the last
                // two, since the newcomers wait.
                expected.assign(64, t + "late");
                expected.insert(expected.end(), {t + "b", t + "a"});
            }
            expected.insert(expected.end(), {t + "b", t + "a"});
            EXPECT_EQ(j, expected);
            j.clear();
            event.Raise();
            // The 64 newcomers count from this raise on: 64 + 2 = 66 lines, with a last as the
            // oldest entry.
            EXPECT_EQ(j.size(), 66u);
            EXPECT_EQ(j.back(), t + "a");
        }
    }
}

TEST(GameEventFailures, AReceiverDestroyedByAnEarlierOneInTheSameRaiseIsNeverCalled) {
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        GameEvent event;
        Journal j;
        auto doomed = std::make_unique<Probe>(j, "doomed");
        Probe a(j, "a"), killer(j, "killer");
        kind.add(event, *doomed);
        kind.add(event, a);
        kind.add(event, killer);
        event.Raise();  // every receiver alive: all told
        EXPECT_EQ(j.size(), 3u);
        j.clear();
        // The receiver told first destroys one the walk has still to reach; the table of live objects
        // grows on the way, so the look-ups after the call read it afresh.
        std::vector<std::unique_ptr<Probe>> crowd;
        killer.onNotify = [&] {
            doomed.reset();
            for (int i = 0; i < 2000; ++i) crowd.push_back(std::make_unique<Probe>(j, "crowd"));
        };
        EXPECT_THROW(event.Raise(), Engine::MissingReferenceError);
        // The probe doomed was registered first and so comes last in the walk. The live receiver
        // between it and killer is still told, and the error comes at the dead entry's turn
        // without undoing what was already delivered.
        EXPECT_EQ(j, (Journal{std::string(kind.told) + "killer", std::string(kind.told) + "a"}));
    }
}

TEST(GameEventFailures, AReceiverDestroyedBetweenRaisesIsCaughtAfterManyCleanRaises) {
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        GameEvent event;
        Journal j;
        auto doomed = std::make_unique<Probe>(j, "doomed");
        kind.add(event, *doomed);
        // A long run of raises that find the receiver alive must not make the event stop checking:
        // the first raise after the destruction has to fail.
        for (int i = 0; i < 100; ++i) event.Raise();
        doomed.reset();
        Probe reuse(j, "reuse");  // takes the freed slot: the stale registration must not reach it
        j.clear();
        EXPECT_THROW(event.Raise(), Engine::MissingReferenceError);
        EXPECT_TRUE(j.empty());
    }
}

TEST(GameEventFailures, AnObjectDestroyedDuringARaiseThatIsNoReceiverLeavesTheRestTold) {
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        GameEvent event;
        Journal j;
        Probe a(j, "a"), b(j, "b"), c(j, "c");
        auto bystander = std::make_unique<Probe>(j, "bystander");
        for (Probe* p : {&a, &b, &c}) kind.add(event, *p);
        // Destroys an engine object while b and a are still to be told. A death that concerns no
        // receiver must not be taken for a dead registration.
        c.onNotify = [&] { bystander.reset(); };
        event.Raise();
        const std::string t = kind.told;
        EXPECT_EQ(j, (Journal{t + "c", t + "b", t + "a"}));
        j.clear();
        event.Raise();  // and the next raise, after the destruction, tells them all again
        EXPECT_EQ(j, (Journal{t + "c", t + "b", t + "a"}));
    }
}

TEST(GameEventFailures, ACallbackRegisteredAfterItsReceiverDiedIsCaughtEvenRightAfterACleanRaise) {
    GameEvent event;
    Journal j;
    Probe a(j, "a");
    auto doomed = std::make_unique<Probe>(j, "doomed");
    // The callback is built while its receiver lives and is kept beyond its death, so it can be
    // registered later as an already dead entry.
    const Action stale = doomed->PlainAction();
    doomed.reset();
    event.AddListener(a.PlainAction());
    event.Raise();  // clean, after the destruction: the list is known alive as it stands
    // Registration itself accepts the dead callback. As the newest entry it comes up first, so the
    // raise throws before a is told and the journal stays empty.
    event.AddListener(stale);
    j.clear();
    EXPECT_THROW(event.Raise(), Engine::MissingReferenceError);
    EXPECT_TRUE(j.empty());
}

TEST(GameEventListeners, ListenerObjectsThatAreNotEngineObjectsAreTold) {
    struct Plain : IGameEventListener, ITypedGameEventListener<int> {
        Journal* j;
        void OnEventRaised() override { j->push_back("plain"); }
        void OnEventRaised(const int& v) override { j->push_back("plain=" + std::to_string(v)); }
    };
    Journal j;
    Plain plain;
    // Has to be set before the first raise: the pointer has no initial value and both handlers
    // write through it.
    plain.j = &j;
    IntGameEvent event;
    event.AddListener(static_cast<IGameEventListener&>(plain));
    event.AddListener(static_cast<ITypedGameEventListener<int>&>(plain));
    event.Raise(2);
    event.Raise();
    EXPECT_EQ(j, (Journal{"plain=2", "plain", "plain"}));
    event.RemoveListener(static_cast<IGameEventListener&>(plain));
    event.RemoveListener(static_cast<ITypedGameEventListener<int>&>(plain));
    event.Raise(3);
    EXPECT_EQ(j.size(), 3u);
}

TEST(GameEventFailures, AFailingReceiverLeavesTheRaiseAndTheRestAreNotTold) {
    IntGameEvent event;
    Journal j;
    Probe a(j, "a"), b(j, "b"), o(j, "o");
    event.AddListener(a.PlainAction());
    event.AddListener(b.PlainAction());
    o.ObserveValues(event);
    b.onNotify = [] { throw std::runtime_error("receiver failed"); };
    // b is the newest callback and is told first. Its hook throws before b writes its line, and
    // the exception passes out of Raise before a and the observer are reached.
    EXPECT_THROW(event.Raise(3), std::runtime_error);
    EXPECT_TRUE(j.empty());
    event.Raise(4);  // the failure left nothing broken behind
    EXPECT_EQ(j, (Journal{"n:b", "n:a", "o:o=4"}));

    o.onNotify = [] { throw std::runtime_error("observer failed"); };
    EXPECT_THROW(event.Raise(5), std::runtime_error);
}

TEST(GameEventFailures, AReceiverDestroyedWhileRegisteredIsAClearErrorNotADanglingCall) {
    GameEvent event;
    Journal j;
    {
        Probe gone(j, "gone");
        event.AddListener(gone.PlainAction());
    }
    EXPECT_THROW(event.Raise(), Engine::MissingReferenceError);

    GameEvent other;
    other.SetName("Other");
    {
        Probe gone(j, "gone");
        other.AddListener(static_cast<IGameEventListener&>(gone));
    }
    // Caught by hand because the message matters as well as the type: it has to contain the name
    // given to the event above.
    try {
        other.Raise();
        FAIL() << "expected an error";
    } catch (const Engine::MissingReferenceError& e) {
        EXPECT_NE(std::string(e.what()).find("Other"), std::string::npos) << e.what();
    }
    EXPECT_EQ(other.ListenerCount(), 0u);  // the dead entry was dropped
    EXPECT_TRUE(j.empty());
}

TEST(GameEventRemoveAll, EmptiesTheNoArgumentListsOnlyAndKeepsObservers) {
    IntGameEvent event;
    Journal j;
    Probe a(j, "a");
    event.Raise(1);  // no receivers
    event.AddListener(static_cast<IGameEventListener&>(a));
    event.AddListener(static_cast<ITypedGameEventListener<int>&>(a));
    event.AddListener(a.PlainAction());
    event.AddListener(a.TypedAction());
    a.ObserveValues(event);
    a.ObserveUnits(event);
    event.RemoveAll();
    event.Raise(6);
    event.Raise();
    // RemoveAll took out the N and n registrations. Raise(6) still reaches the typed listener, the
    // typed callback and the value observer, and Raise() the unit observer.
    EXPECT_EQ(j, (Journal{"T:a=6", "t:a=6", "o:a=6", "u:a"}));
}

TEST(GameEventStreams, DisposingASubscriptionEndsItAndTheStreamViewOutlivesTheAsset) {
    Journal j;
    Probe a(j, "a");
    Engine::Rx::Observable<int> view;
    {
        IntGameEvent event;
        const Engine::Rx::Disposable sub = a.ObserveValues(event);
        view = event.AsObservable();
        Engine::Rx::Observable<int> fromView = view;
        // The returned handle is dropped and the subscription goes on: both view=1 and view=2
        // arrive.
        fromView.Subscribe([&](const int& v) { j.push_back("view=" + std::to_string(v)); });
        event.Raise(1);
        // Ends just the probe's subscription. The journal has o:a=1 and no o:a=2, while the other
        // subscriber to the same event still gets 2.
        sub.Dispose();
        event.Raise(2);
        Engine::Rx::Observable<Engine::Rx::Unit> units = event.AsUnitObservable();
        units.Subscribe([&](const Engine::Rx::Unit&) { j.push_back("unit"); });
        event.Raise();
    }
    view.Subscribe([&](const int&) { j.push_back("late"); });  // the asset is gone: nothing happens
    EXPECT_EQ(j, (Journal{"o:a=1", "view=1", "view=2", "unit"}));
}

TEST(GameEventStreams, RaisingAnEventWhoseSubjectWasDisposedIsAnError) {
    GameEvent plain;
    // Disposing the subject makes a raise throw even though nothing is registered, rather than
    // letting it pass silently.
    plain.subject.Dispose();
    EXPECT_THROW(plain.Raise(), Engine::EngineError);
    IntGameEvent typed;
    typed.subject.Dispose();
    EXPECT_THROW(typed.Raise(1), Engine::EngineError);
}

TEST(GameEventText, TypedEventsNameTheirElementType) {
    EXPECT_EQ(IntGameEvent().ToString(), "GameEventBase<int>");
    EXPECT_EQ(StringGameEvent().ToString(), "GameEventBase<string>");
    EXPECT_EQ(Vector3GameEvent().ToString(), "GameEventBase<Vector3>");
    EXPECT_EQ(EntityGameEvent().ToString(), "GameEventBase<Entity>");
}
