/*
 * Pins down how Subject delivers values, errors and completion, and how subscriptions end: by
 * their handle, as part of a group, or with an entity. Most tests attach named observers that
 * write each thing they are told into a shared journal, so one comparison checks who was told,
 * what, and in which order. The harder cases change the list of observers or push again while a
 * push is still running. Only the AddTo tests need a runtime, because they bind subscriptions to
 * entities.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../core/Recorder.h"
#include "../reflect/AllocationCounter.h"
#include "engine/core/Scene.h"
#include "engine/rx/Lifetime.h"
#include "engine/rx/Subject.h"

using namespace Engine;
using namespace Engine::Rx;
using TestSupport::Journal;
using TestSupport::QuietRuntime;

namespace {
/// An observer that writes what it is told into a journal.
Observer<int> Journaling(Journal& j, const std::string& name) {
    // The journal is captured by reference and must outlive the subscription; the name is copied,
    // since callers pass literals whose temporary string is gone after the call.
    return Observer<int>([&j, name](const int& v) { j.push_back(name + " " + std::to_string(v)); },
                         [&j, name](std::exception_ptr e) {
                             try {
                                 // An exception_ptr can only be read by throwing it again and
                                 // catching it.
                                 std::rethrow_exception(e);
                             } catch (const std::exception& ex) {
                                 j.push_back(name + " error " + ex.what());
                             }
                         },
                         [&j, name] { j.push_back(name + " completed"); });
}
// Keeps the type std::runtime_error, which the rethrow test relies on.
std::exception_ptr Failure(const char* what) { return std::make_exception_ptr(std::runtime_error(what)); }
}  // namespace

TEST(Subject, TellsCurrentObserversInSubscriptionOrderAndNeverReplays) {
    Subject<int> s;
    Journal j;
    s.OnNext(1);  // nobody listens yet: lost
    s.Subscribe(Journaling(j, "a"));
    s.Subscribe(Journaling(j, "b"));
    s.OnNext(2);
    s.Subscribe(Journaling(j, "c"));
    s.OnNext(3);
    EXPECT_EQ(j, (Journal{"a 2", "b 2", "a 3", "b 3", "c 3"}));
}

TEST(Subject, DisposingAHandleEndsOnlyThatSubscriptionAndIsIdempotent) {
    Subject<int> s;
    Journal j;
    Disposable a = s.Subscribe(Journaling(j, "a"));
    s.Subscribe(Journaling(j, "b"));
    a.Dispose();
    // The second call must neither fail nor remove another observer; the count of 1 below shows
    // that b is still there.
    a.Dispose();
    EXPECT_TRUE(a.IsDisposed());
    s.OnNext(1);
    EXPECT_EQ(j, (Journal{"b 1"}));
    EXPECT_EQ(s.ObserverCount(), 1u);
}

TEST(Subject, ErrorStopsTheSubjectLaterCompletionIsIgnoredAndLateSubscribersGetTheError) {
    Subject<int> s;
    Journal j;
    s.Subscribe(Journaling(j, "a"));
    s.OnError(Failure("boom"));
    s.OnCompleted();
    s.OnNext(5);
    s.OnError(Failure("second"));
    // Gets the stored first error, "boom". The completion, the value and the second error all came
    // after the subject had stopped and left no trace.
    s.Subscribe(Journaling(j, "late"));
    EXPECT_EQ(j, (Journal{"a error boom", "late error boom"}));
    EXPECT_TRUE(s.IsStopped());
    EXPECT_FALSE(s.HasObservers());
}

TEST(Subject, CompletionStopsTheSubjectAndLateSubscribersAreToldItAtOnce) {
    Subject<int> s;
    Journal j;
    s.Subscribe(Journaling(j, "a"));
    s.OnCompleted();
    // Arrives after completion, so it neither reaches anyone nor replaces what late subscribers
    // are told.
    s.OnError(Failure("ignored"));
    s.OnNext(1);
    s.Subscribe(Journaling(j, "late"));
    EXPECT_EQ(j, (Journal{"a completed", "late completed"}));
}

TEST(Subject, AnObserverWithoutErrorActionRethrowsToThePusher) {
    Subject<int> s;
    // Gives only a value action, so nothing here can take the error and it surfaces from OnError
    // in the caller.
    s.Subscribe([](const int&) {});
    EXPECT_THROW(s.OnError(Failure("unhandled")), std::runtime_error);
}

TEST(Subject, AFailingObserverLeavesThePushAndLaterObserversAreNotTold) {
    Subject<int> s;
    Journal j;
    s.Subscribe([](const int&) { throw std::runtime_error("observer failed"); });
    s.Subscribe(Journaling(j, "b"));
    EXPECT_THROW(s.OnNext(1), std::runtime_error);
    EXPECT_TRUE(j.empty());
}

TEST(Subject, ObserversMayDisposeAndSubscribeWhileBeingTold) {
    Subject<int> s;
    Journal j;
    Disposable b;
    Disposable self;
    // In the first push a ends itself and b and adds a newcomer, so only c is left to be told. The
    // second push reaches c and then the newcomer, which joined behind it.
    self = s.Subscribe([&](const int& v) {
        j.push_back("a " + std::to_string(v));
        // The action goes on using its captures after this, so the subject must keep it alive
        // until it returns.
        self.Dispose();                     // itself
        b.Dispose();                        // one not yet told in this push
        s.Subscribe(Journaling(j, "new"));  // first told at the next push
    });
    b = s.Subscribe(Journaling(j, "b"));
    s.Subscribe(Journaling(j, "c"));
    s.OnNext(1);
    s.OnNext(2);
    EXPECT_EQ(j, (Journal{"a 1", "c 1", "c 2", "new 2"}));
}

TEST(Subject, PushingFromInsideAnObserverReachesEveryoneInOrder) {
    Subject<int> s;
    Journal j;
    s.Subscribe([&](const int& v) {
        j.push_back("a " + std::to_string(v));
        // The inner push runs to its end before the outer one goes on, so b sees 2 before 1. The
        // test for 1 stops the recursion.
        if (v == 1) s.OnNext(2);
    });
    s.Subscribe(Journaling(j, "b"));
    s.OnNext(1);
    EXPECT_EQ(j, (Journal{"a 1", "a 2", "b 2", "b 1"}));
}

TEST(Subject, ADisposalDuringANestedPushHoldsForTheOuterPushAndCountsAtOnce) {
    Subject<int> s;
    Journal j;
    Disposable c;
    s.Subscribe([&](const int& v) {
        j.push_back("a " + std::to_string(v));
        if (v == 1) s.OnNext(2);
        if (v == 2) {
            // Runs two pushes deep. The count must drop from 3 to 2 right here, and c must be
            // skipped by the inner push of 2 and also by the outer push of 1, which has not
            // reached it yet.
            c.Dispose();
            EXPECT_EQ(s.ObserverCount(), 2u);
        }
    });
    s.Subscribe(Journaling(j, "b"));
    c = s.Subscribe(Journaling(j, "c"));
    s.OnNext(1);
    s.OnNext(3);
    EXPECT_EQ(j, (Journal{"a 1", "a 2", "b 2", "b 1", "a 3", "b 3"}));
    EXPECT_EQ(s.ObserverCount(), 2u);
}

TEST(Subject, ASettledPushDoesNotAllocate) {
    Subject<int> s;
    int total = 0;
    for (int i = 0; i < 8; ++i) s.Subscribe([&total](const int& v) { total += v; });
    // One push before counting starts, so that anything the subject sets up on first use is not
    // measured. It is also the odd one in 51.
    s.OnNext(1);
    const long before = TestAllocations::Count();
    for (int i = 0; i < 50; ++i) s.OnNext(1);
    EXPECT_EQ(TestAllocations::Count() - before, 0);
    EXPECT_EQ(total, 8 * 51);
}

TEST(Subject, DisposeReleasesSubscribersSilentlyAndLaterUseIsAClearError) {
    Subject<int> s;
    Journal j;
    Disposable a = s.Subscribe(Journaling(j, "a"));
    // Unlike completion, this tells the observers nothing, so the journal stays empty.
    s.Dispose();
    EXPECT_FALSE(s.HasObservers());
    EXPECT_TRUE(j.empty());
    EXPECT_THROW(s.OnNext(1), EngineError);
    EXPECT_THROW(s.Subscribe(Journaling(j, "b")), EngineError);
    a.Dispose();  // a handle outliving its subject's disposal is harmless
}

TEST(Subject, UnitSubjectsCarryNoData) {
    Subject<Unit> s;
    int told = 0;
    s.Subscribe([&](const Unit&) { ++told; });
    s.OnNext(unit);
    s.OnNext(Unit{});
    EXPECT_EQ(told, 2);
}

TEST(Subject, AnObservableViewOutlivingItsSubjectNeverEmitsAndHandlesStaySafe) {
    Journal j;
    Observable<int> view;
    Disposable d;
    {
        Subject<int> s;
        // The view and the handle both outlive the subject, which is destroyed at the end of this
        // block.
        view = s.AsObservable();
        d = view.Subscribe(Journaling(j, "a"));
        s.OnNext(1);
    }
    d.Dispose();
    // Subscribing to a view whose subject is gone gives a handle that is already disposed, with no
    // value, error or completion.
    Disposable late = view.Subscribe(Journaling(j, "late"));
    EXPECT_EQ(j, (Journal{"a 1"}));
    EXPECT_TRUE(late.IsDisposed());
}

TEST(CompositeDisposable, DisposesAllMembersOnceAndNewcomersAtOnceAfterwards) {
    CompositeDisposable group;
    int disposed = 0;
    group.Add(Disposable([&] { ++disposed; }));
    group.Add(Disposable([&] { ++disposed; }));
    Disposable whole = group.AsDisposable();
    // This handle stands for the whole group, so the group's own Dispose afterwards finds nothing
    // left to do and the count stays at 2.
    whole.Dispose();
    group.Dispose();
    EXPECT_EQ(disposed, 2);
    EXPECT_TRUE(group.IsDisposed());
    // Adding 10 sets this member apart: 12 is the two earlier disposals plus this one, run once
    // and during Add.
    group.Add(Disposable([&] { disposed += 10; }));
    EXPECT_EQ(disposed, 12);
    EXPECT_EQ(group.Count(), 0u);
}

TEST(CompositeDisposable, ClearDisposesMembersButKeepsTheGroupUsable) {
    CompositeDisposable group;
    int disposed = 0;
    group.Add(Disposable([&] { ++disposed; }));
    group.Clear();
    EXPECT_EQ(disposed, 1);
    EXPECT_FALSE(group.IsDisposed());
    Disposable kept([&] { ++disposed; });
    // After Clear the group still holds new members; after Dispose it would have disposed this one
    // on arrival.
    group.Add(kept);
    EXPECT_FALSE(kept.IsDisposed());
    EXPECT_EQ(group.Count(), 1u);
}

TEST(AddTo, SubscriptionEndsWhenTheEntityIsDestroyedNotWhenItIsDeactivated) {
    QuietRuntime q;
    Entity& e = q.runtime.Scenes().CreateScene("T").CreateEntity("Owner");
    Subject<int> s;
    Journal j;
    s.Subscribe(Journaling(j, "a")).AddTo(e);
    e.SetActive(false);
    // Pushed while the entity is inactive and still delivered.
    s.OnNext(1);
    e.SetActive(true);
    // Takes effect at once outside a frame, so the next push finds no subscription.
    Destroy(e);
    s.OnNext(2);
    EXPECT_EQ(j, (Journal{"a 1"}));
    EXPECT_FALSE(s.HasObservers());
}

TEST(AddTo, WorksOnAnEntityThatWasNeverActiveAndDuringAFrame) {
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("T");
    Entity& idle = scene.CreateEntity("Idle");
    idle.SetActive(false);  // its components are never created; the binding must still end
    Subject<int> s;
    int told = 0;
    s.Subscribe([&](const int&) { ++told; }).AddTo(idle);
    s.Subscribe([&](const int&) { ++told; }).AddTo(idle);  // one lifetime component serves both
    EXPECT_EQ(idle.GetComponents<EntityLifetime>().size(), 1u);
    Destroy(idle);
    s.OnNext(1);
    EXPECT_EQ(told, 0);

    // Destroyed during a frame: the subscription ends at the end of that frame.
    Entity& busy = scene.CreateEntity("Busy");
    s.Subscribe([&](const int&) { ++told; }).AddTo(busy);
    // Runs inside the first of the two frames below, where Destroy is put off to the frame's end.
    // The push after it therefore still counts and accounts for the whole final total of 1.
    q.runtime.GetScheduler().NextFrame([&] {
        Destroy(busy);
        s.OnNext(1);  // still bound inside the frame
    });
    q.runtime.RunFrames(2, 0.02f);
    s.OnNext(2);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(q.errors.empty());
}
