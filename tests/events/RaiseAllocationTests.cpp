#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Probe.h"
#include "game/events/GameEvents.h"

// Counts heap allocations so a test can show that raising an event with settled lists allocates nothing.
namespace {
std::atomic<long> g_allocations{0};
}
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Relay;
using EventsTest::Journal;
using EventsTest::Probe;

TEST(GameEventRaise, RaisingWithSettledListsDoesNotAllocate) {
    Journal j;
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
    event.Raise(1);
    j.clear();
    const long before = g_allocations.load();
    for (int i = 0; i < 20; ++i) {
        event.Raise(i);
        event.Raise();
    }
    const long allocated = g_allocations.load() - before;
    // The journal's strings are the probes' own work; short labels stay inside the string itself.
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(j.size(), 20u * 40u + 20u * 20u);
}

}  // namespace
