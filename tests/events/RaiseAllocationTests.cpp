/*
 * Checks that raising an event whose lists have stopped changing allocates no memory, by comparing
 * the allocation count before and after a series of raises.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Probe.h"
#include "game/events/GameEvents.h"
#include "reflect/AllocationCounter.h"

namespace {

using namespace Relay;
using EventsTest::Journal;
using EventsTest::Probe;

TEST(GameEventRaise, RaisingWithSettledListsDoesNotAllocate) {
    Journal j;
    // Room for more than the 1200 lines measured below; clear keeps the capacity, so the journal
    // does not grow during the count.
    j.reserve(4096);
    std::vector<std::unique_ptr<Probe>> probes;
    IntGameEvent event;
    for (int i = 0; i < 10; ++i) {
        Probe& p = *probes.emplace_back(std::make_unique<Probe>(j, "p"));
        event.AddListener(static_cast<IGameEventListener&>(p));
        event.AddListener(static_cast<ITypedGameEventListener<int>&>(p));
        event.AddListener(p.PlainAction());
        event.AddListener(p.TypedAction());
    }
    // A first raise before counting, so that one-time set-up work is left out.
    event.Raise(1);
    j.clear();
    const long before = TestAllocations::Count();
    for (int i = 0; i < 20; ++i) {
        event.Raise(i);
        event.Raise();
    }
    const long allocated = TestAllocations::Count() - before;
    // The journal's strings are the probes' own work; short labels stay inside the string itself.
    EXPECT_EQ(allocated, 0);
    // A typed raise tells 10 probes in 4 ways, 40 lines, and a raise without an argument 20.
    EXPECT_EQ(j.size(), 20u * 40u + 20u * 20u);
}

}  // namespace
