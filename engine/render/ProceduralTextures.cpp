#include "engine/render/ProceduralTextures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/mesh/Texture.h"

namespace Engine {
namespace {

// A small integer hash; the generators must not depend on the shared random generator's state.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float Lattice(int x, int y, int period, std::uint32_t seed) {
    const auto wrap = [period](int v) { return static_cast<std::uint32_t>(((v % period) + period) % period); };
    return static_cast<float>(Hash(wrap(x), wrap(y), seed) & 0xffffu) / 65535.0f;
}

float Smooth(float t) { return t * t * (3 - 2 * t); }

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void Put(std::vector<std::uint8_t>& px, int width, int x, int y, const Color& c) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    px[i] = ToByte(c.r);
    px[i + 1] = ToByte(c.g);
    px[i + 2] = ToByte(c.b);
    px[i + 3] = ToByte(c.a);
}

Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void RequireSize(int width, int height, const char* what) {
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        throw std::invalid_argument(std::string(what) + ": size must be 1.." + std::to_string(kMaxTextureSide) +
                                    " on each side");
}

}  // namespace

float TilingValueNoise(float x, float y, int period, std::uint32_t seed) {
    period = std::max(1, period);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    const float a = Lattice(x0, y0, period, seed), b = Lattice(x0 + 1, y0, period, seed);
    const float c = Lattice(x0, y0 + 1, period, seed), d = Lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

std::shared_ptr<Texture> MakeWoodGrainTexture(const WoodGrainDef& def) {
    RequireSize(def.width, def.height, "wood grain texture");
    return std::make_shared<Texture>("WoodGrain", def.width, def.height, [def](std::vector<std::uint8_t>& px) {
        for (int y = 0; y < def.height; ++y) {
            for (int x = 0; x < def.width; ++x) {
                const float u = static_cast<float>(x) / static_cast<float>(def.width);
                const float v = static_cast<float>(y) / static_cast<float>(def.height);
                // Rings run along the texture's length (v); noise bends them so they read as grain.
                const float wobble = TilingValueNoise(u * 4, v * 2, 4, def.seed) - 0.5f;
                const float fine = TilingValueNoise(u * 32, v * 4, 32, def.seed + 7) - 0.5f;
                const float ring = u * def.rings + wobble * def.turbulence * 2 + fine * 0.15f;
                const float band = 0.5f + 0.5f * std::sin(ring * 6.2831853f);
                Put(px, def.width, x, y, Mix(def.light, def.dark, std::pow(band, 3.0f)));
            }
        }
    });
}

std::shared_ptr<Texture> MakeCheckerTexture(const CheckerDef& def) {
    RequireSize(def.width, def.height, "checker texture");
    return std::make_shared<Texture>("Checker", def.width, def.height, [def](std::vector<std::uint8_t>& px) {
        const int cells = std::max(1, def.cells);
        for (int y = 0; y < def.height; ++y)
            for (int x = 0; x < def.width; ++x) {
                const int cx = x * cells / def.width, cy = y * cells / def.height;
                Put(px, def.width, x, y, (cx + cy) % 2 == 0 ? def.a : def.b);
            }
    });
}

std::shared_ptr<Texture> MakeNoiseTexture(const NoiseDef& def) {
    RequireSize(def.width, def.height, "noise texture");
    return std::make_shared<Texture>("Noise", def.width, def.height, [def](std::vector<std::uint8_t>& px) {
        const int freq = std::max(1, def.frequency);
        for (int y = 0; y < def.height; ++y)
            for (int x = 0; x < def.width; ++x) {
                const float u = static_cast<float>(x) / static_cast<float>(def.width) * static_cast<float>(freq);
                const float v = static_cast<float>(y) / static_cast<float>(def.height) * static_cast<float>(freq);
                // Two octaves: coarse shape plus a finer layer.
                const float n = 0.7f * TilingValueNoise(u, v, freq, def.seed) +
                                0.3f * TilingValueNoise(u * 2, v * 2, freq * 2, def.seed + 1);
                Put(px, def.width, x, y, Mix(def.low, def.high, n));
            }
    });
}

}  // namespace Engine
