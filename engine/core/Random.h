#pragma once
// Random: the engine's shared, seedable generator. Same seed, same sequence, on every machine.
#include <cstdint>

namespace Engine {

class Random {
public:
    /// Reseeds the shared generator.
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
