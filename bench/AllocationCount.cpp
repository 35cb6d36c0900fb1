/*
 * Replaces the global operator new and delete with malloc and free, adding one to a shared counter
 * per allocation. While tracing is on, the throwing forms also store sampled call stacks in fixed
 * arrays, which PrintTrace later writes out and empties.
 */
#include "bench/AllocationCount.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
constexpr int kTraceDepth = 24;
constexpr int kTraceCapacity = 400;

std::atomic<long long> gAllocations{0};
bool gTracing = false;
long long gTraceEvery = 1;
int gTraceLimit = 0;
int gTraced = 0;
void* gTraces[kTraceCapacity][kTraceDepth];
int gTraceDepths[kTraceCapacity];

void Trace() {
    // The counter already includes this allocation: with an interval of 3, stacks are taken at
    // totals 3, 6 and 9.
    if (!gTracing || gTraced >= gTraceLimit || gAllocations % gTraceEvery != 0) return;
    gTracing = false;  // backtrace may allocate on its first use
    gTraceDepths[gTraced] = backtrace(gTraces[gTraced], kTraceDepth);
    ++gTraced;
    gTracing = true;
}
}  // namespace

void* operator new(std::size_t size) {
    ++gAllocations;
    Trace();
    // malloc(0) may return null, which would pass for a failure, so size 0 requests one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Counted like the throwing form, but never traced.
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace Slicefall::Bench {

long long Allocations() { return gAllocations.load(); }

long long TraceEveryFromEnvironment(long long fallback) {
    const char* value = std::getenv("SLICEFALL_BENCH_ALLOC_TRACE");
    if (!value) return 0;
    const long long every = std::strtoll(value, nullptr, 10);
    // Text that strtoll can't read yields 0 and so takes the fallback.
    return every > 0 ? every : fallback;
}

void StartTrace(long long every, int limit) {
    void* warm[1];
    backtrace(warm, 1);  // its first call loads the unwinder, which allocates
    // An interval of at least 1 keeps Trace's modulo from dividing by zero; the clamp below keeps
    // its index inside gTraces.
    gTraceEvery = std::max(1LL, every);
    gTraceLimit = std::clamp(limit, 0, kTraceCapacity);
    gTracing = true;
}

void StopTrace() { gTracing = false; }

void PrintTrace() {
    for (int i = 0; i < gTraced; ++i) {
        std::fprintf(stderr, "allocation %d in a measured frame:\n", i + 1);
        backtrace_symbols_fd(gTraces[i], gTraceDepths[i], STDERR_FILENO);
    }
    // Frees the slots for reuse; without this, a later StartTrace appends after the kept stacks,
    // which count towards its limit.
    gTraced = 0;
}

}  // namespace Slicefall::Bench
