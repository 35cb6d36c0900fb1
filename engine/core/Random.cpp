/*
 * Expands a 64-bit seed into four 32-bit words of state and steps them to make the numbers. The
 * static calls draw from the current context's one generator, so an extra draw anywhere shifts the
 * results that follow it.
 */
#include "engine/core/Random.h"

#include "engine/core/RuntimeContext.h"

namespace Engine {

void RandomGenerator::Seed(std::uint64_t seed) {
    for (int i = 0; i < 2; ++i) {
        seed += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        s_[2 * i] = static_cast<std::uint32_t>(z);
        s_[2 * i + 1] = static_cast<std::uint32_t>(z >> 32);
    }
    // An all-zero state would stay zero through the shifts, rotations and xors of Next, which
    // would then return 0 for ever.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

namespace {
std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

std::uint32_t RandomGenerator::Next() {
    const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

void Random::InitState(std::uint64_t seed) { CurrentContext().random.Seed(seed); }

std::uint32_t Random::NextBits() { return CurrentContext().random.Next(); }

int Random::Range(int lo, int hi) {
    if (lo >= hi) return lo;
    // Widened before subtracting, since hi - lo can exceed an int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    // For a span of 10 the limit is 4294967290, so the six highest of the 2^32 values are drawn
    // again.
    std::uint64_t r;
    do {
        r = NextBits();
    } while (r >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(r % span));
}

float Random::Value() {
    // 24 bits over 2^24 - 1 so that both 0 and 1 can come out.
    return static_cast<float>(NextBits() >> 8) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

}  // namespace Engine
