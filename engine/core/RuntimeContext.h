#pragma once
// RuntimeContext: state that was once process-wide and now belongs to one run of the engine. Each
// Runtime owns one; the statics that reach it (Random) forward to the current runtime's context, or to
// a process-wide one while no runtime exists (tools, tests that make no runtime). A second runtime, a
// tool or a test, so never disturbs the first one's state.
#include <cstdint>

namespace Engine {

/// xoshiro128** seeded through splitmix64: small, fast, and defined bit for bit on every machine.
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);
    /// 32 raw random bits.
    std::uint32_t Next();

private:
    std::uint32_t s_[4]{};
};

struct RuntimeContext {
    explicit RuntimeContext(std::uint64_t seed = 0) : random(seed) {}
    /// The generator behind Engine::Random.
    RandomGenerator random;
};

/// The current runtime's context, or the process-wide one outside any runtime.
RuntimeContext& CurrentContext();

}  // namespace Engine
