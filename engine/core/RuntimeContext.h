#pragma once
// RuntimeContext: state that was once process-wide and now belongs to one run of the engine. Each
// Runtime owns one; the statics that reach it (Random) forward to the current runtime's context, or to
// a process-wide one while no runtime exists (tools, tests that make no runtime). A second runtime, a
// tool or a test, so never disturbs the first one's state.
#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>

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

class RuntimeContext {
public:
    explicit RuntimeContext(std::uint64_t seed = 0) : random(seed) {}

    /// The generator behind Engine::Random.
    RandomGenerator random;

    /// State a higher layer keeps for the run (the trigger streams of engine/rx, say), made on first
    /// use and freed with the context. Shared, so a teardown that outlives the context can tell.
    template <class T>
    std::shared_ptr<T> Part() {
        std::shared_ptr<void>& part = parts_[std::type_index(typeid(T))];
        if (!part) part = std::make_shared<T>();
        return std::static_pointer_cast<T>(part);
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> parts_;
};

/// The current runtime's context, or the process-wide one outside any runtime.
RuntimeContext& CurrentContext();

}  // namespace Engine
