#pragma once
// Steady play of real levels from content, headless, the autoplay bot at the finger: heap allocations
// and CPU per frame once the level has started. Part of bench_levels, which is given the content.
#include <filesystem>

namespace Slicefall::Bench {

/// Registers "play/LevelN" for every level of the shipped content at `content`.
void RegisterPlayBenchmarks(const std::filesystem::path& content);

}  // namespace Slicefall::Bench
