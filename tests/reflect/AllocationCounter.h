#pragma once
// Counts heap allocations, so a test can show that a hot path allocates nothing. Include it in one
// source file of a test program only: it replaces that program's global operator new and delete.
#include <atomic>
#include <cstdlib>
#include <new>

namespace TestAllocations {
inline std::atomic<long> count{0};
/// Allocations made so far by the whole program.
inline long Count() { return count.load(); }
}  // namespace TestAllocations

void* operator new(std::size_t size) {
    ++TestAllocations::count;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
