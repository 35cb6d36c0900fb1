#pragma once
// Counts every heap allocation of the bench program it is linked into (it replaces the global
// operator new and delete), and on request keeps the call stacks of sampled allocations in fixed
// storage, so tracing itself does not allocate.
namespace Slicefall::Bench {

/// Allocations made so far by the whole program, on any thread.
long long Allocations();

/// The sampling interval SLICEFALL_BENCH_ALLOC_TRACE asks for: 0 when it is not set, its value when
/// that is a positive number, else `fallback`.
long long TraceEveryFromEnvironment(long long fallback);

/// Starts keeping the call stack of every `every`th allocation, up to `limit` stacks in all.
void StartTrace(long long every, int limit);
/// Stops keeping call stacks; those kept stay until printed.
void StopTrace();
/// Prints the kept call stacks to standard error and forgets them.
void PrintTrace();

}  // namespace Slicefall::Bench
