#pragma once
// Random: the engine's seedable generator. Same seed, same sequence, on every machine. Each runtime has
// its own (seeded from its options); these forward to the current runtime's.
#include <cstdint>

namespace Engine {

class Random {
public:
    /// Reseeds the current runtime's generator.
    static void InitState(std::uint64_t seed);
    /// An integer in [lo, hi); lo when lo >= hi.
    static int Range(int lo, int hi);
    /// A float in [lo, hi], both ends inclusive.
    static float Range(float lo, float hi);
    /// A float in [0, 1], both ends inclusive.
    static float Value();
    /// 32 raw random bits.
    static std::uint32_t NextBits();
};

}  // namespace Engine
