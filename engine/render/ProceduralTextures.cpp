/*
 * Builds textures from formulas and hashed noise instead of image data. Each maker checks the
 * requested size straight away, then hands Texture a callback that walks the pixels row by row,
 * works out a colour from normalised coordinates and writes it as four bytes through Put. The
 * noise-based makers share TilingValueNoise, which blends hashed lattice values that repeat after
 * a given period. No state is kept between calls, so the pixels depend on the definition alone.
 */
#include "engine/render/ProceduralTextures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/mesh/Texture.h"

namespace Engine {
namespace {

// A small integer hash; the generators must not depend on the shared random generator's state.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    // Unsigned arithmetic wraps on overflow, which is well defined, so large products are harmless
    // here. Changing any constant or shift changes every texture that uses noise or specks.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Gives the fixed random value of one lattice point, from 0 to 1 with both ends possible.
// Coordinates are wrapped before hashing, which is what makes the noise tile. The second modulo
// handles negative input: with period 4, -1 % 4 is -1, and (-1 + 4) % 4 gives 3.
float Lattice(int x, int y, int period, std::uint32_t seed) {
    const auto wrap = [period](int v) { return static_cast<std::uint32_t>(((v % period) + period) % period); };
    return static_cast<float>(Hash(wrap(x), wrap(y), seed) & 0xffffu) / 65535.0f;
}

// Eases t from 0 to 1 with zero slope at both ends, so neighbouring noise cells join without
// visible creases.
float Smooth(float t) { return t * t * (3 - 2 * t); }

// Clamps before scaling, so a colour pushed outside 0..1 saturates instead of wrapping round in
// the byte. A value of 0.5 becomes 127.5 and rounds to 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Writes one pixel as R, G, B, A. The index is not checked, so px must already hold width * height
// * 4 bytes. In a texture 256 wide, x = 3 and y = 2 start at byte (512 + 3) * 4 = 2060.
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

// Called before the Texture is created, so a bad size throws at the maker's caller and not later,
// when the pixels are generated. It also keeps zero out of the divisions by width and height.
void RequireSize(int width, int height, const char* what) {
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        throw std::invalid_argument(std::string(what) + ": size must be 1.." + std::to_string(kMaxTextureSide) +
                                    " on each side");
}

}  // namespace

// Blends the four lattice values around the point, first along x and then along y. At whole
// coordinates the result is exactly the lattice value. A period below 1 is treated as 1, where all
// four corners are the same point and the noise is constant.
float TilingValueNoise(float x, float y, int period, std::uint32_t seed) {
    period = std::max(1, period);
    // Floor rather than a plain cast keeps the fraction in range for negative input: x = -0.25
    // gives cell -1 and fraction 0.75.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    const float a = Lattice(x0, y0, period, seed), b = Lattice(x0 + 1, y0, period, seed);
    const float c = Lattice(x0, y0 + 1, period, seed), d = Lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

std::shared_ptr<Texture> MakeWoodGrainTexture(const WoodGrainDef& def) {
    RequireSize(def.width, def.height, "wood grain texture");
    // The definition is captured by value because the callback can run after this call has
    // returned, when the caller's object or the default argument is gone. The other makers do the
    // same.
    return std::make_shared<Texture>("WoodGrain", def.width, def.height, [def](std::vector<std::uint8_t>& px) {
        for (int y = 0; y < def.height; ++y) {
            for (int x = 0; x < def.width; ++x) {
                const float u = static_cast<float>(x) / static_cast<float>(def.width);
                const float v = static_cast<float>(y) / static_cast<float>(def.height);
                // Rings run along the texture's length (v); noise bends them so they read as grain.
                const float wobble = TilingValueNoise(u * 4, v * 2, 4, def.seed) - 0.5f;
                const float fine = TilingValueNoise(u * 32, v * 4, 32, def.seed + 7) - 0.5f;
                // The noise terms are centred on zero, from -0.5 to 0.5. Doubling the wobble makes
                // turbulence the largest shift in ring widths: 0.6 moves a ring by up to 0.6
                // either way, while the fine term adds at most 0.075.
                const float ring = u * def.rings + wobble * def.turbulence * 2 + fine * 0.15f;
                const float band = 0.5f + 0.5f * std::sin(ring * 6.2831853f);
                // Cubing the band narrows the dark lines: a midway value of 0.5 becomes 0.125, so
                // most of the wood stays near the light colour.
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
                // Multiplying before dividing spreads uneven sizes across the cells: 10 pixels in
                // 4 cells give widths 3, 2, 3 and 2. Dividing first would leave pixels over.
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
                // Scaling by the frequency makes the texture span exactly one noise period, so
                // opposite edges match. The finer octave below doubles both coordinates and period
                // to keep that, and the weights add up to 1, so n stays within 0..1.
                const float u = static_cast<float>(x) / static_cast<float>(def.width) * static_cast<float>(freq);
                const float v = static_cast<float>(y) / static_cast<float>(def.height) * static_cast<float>(freq);
                // Two octaves: coarse shape plus a finer layer.
                const float n = 0.7f * TilingValueNoise(u, v, freq, def.seed) +
                                0.3f * TilingValueNoise(u * 2, v * 2, freq * 2, def.seed + 1);
                Put(px, def.width, x, y, Mix(def.low, def.high, n));
            }
    });
}

std::shared_ptr<Texture> MakeSpecklesTexture(const SpecklesDef& def) {
    RequireSize(def.width, def.height, "speckles texture");
    return std::make_shared<Texture>("Speckles", def.width, def.height, [def](std::vector<std::uint8_t>& px) {
        const int cells = std::max(1, def.cells);
        // The floor keeps the later division by stretch away from zero and from negative values.
        const float stretch = std::max(0.2f, def.stretch);
        for (int y = 0; y < def.height; ++y)
            for (int x = 0; x < def.width; ++x) {
                const float u = static_cast<float>(x) / static_cast<float>(def.width) * static_cast<float>(cells);
                const float v = static_cast<float>(y) / static_cast<float>(def.height) * static_cast<float>(cells);
                // With 8 cells the mottling spans 8 * 0.75 = 6 lattice cells and its period is
                // also 6, so it repeats at the texture's edge.
                const float mottle = TilingValueNoise(u * 0.75f, v * 0.75f, std::max(1, cells * 3 / 4), def.seed + 3);
                Color c = Mix(def.ground, Color{def.ground.r * 0.86f, def.ground.g * 0.86f, def.ground.b * 0.86f, 1}, mottle);
                // The nearest speck among this cell and its neighbours; grid cells wrap, so the texture tiles.
                float nearest = 1e9f;
                const int cu = static_cast<int>(std::floor(u)), cv = static_cast<int>(std::floor(v));
                // Neighbours matter because a speck can cross its cell border: its centre may lie
                // 0.2 from the border, while the default half length along U is 0.22 * 1.6 =
                // 0.352.
                for (int dv = -1; dv <= 1; ++dv)
                    for (int du = -1; du <= 1; ++du) {
                        const int gu = cu + du, gv = cv + dv;
                        const auto wu = static_cast<std::uint32_t>(((gu % cells) + cells) % cells);
                        const auto wv = static_cast<std::uint32_t>(((gv % cells) + cells) % cells);
                        const std::uint32_t h = Hash(wu, wv, def.seed);
                        // Two separate bytes of the hash place the speck's centre between 0.2 and
                        // 0.8 of the cell on each axis.
                        const float jx = 0.2f + 0.6f * static_cast<float>(h & 0xffu) / 255.0f;
                        const float jy = 0.2f + 0.6f * static_cast<float>((h >> 8) & 0xffu) / 255.0f;
                        // Distance uses the unwrapped cell, although the hash used the wrapped
                        // one, so a speck over the texture's edge is measured from the near side.
                        // Dividing by stretch shortens distances along U and so lengthens the
                        // speck.
                        const float dx = (u - (static_cast<float>(gu) + jx)) / stretch, dy = v - (static_cast<float>(gv) + jy);
                        nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
                    }
                // The edge fades over 0.04 of a cell inside the radius: with size 0.22, a distance
                // of 0.18 is full speck, 0.20 half and 0.22 ground.
                const float edge = std::clamp((def.size - nearest) / 0.04f, 0.0f, 1.0f);
                Put(px, def.width, x, y, Mix(c, def.speck, edge));
            }
    });
}

std::shared_ptr<Texture> MakeStripesTexture(const StripesDef& def) {
    RequireSize(def.width, def.height, "stripes texture");
    return std::make_shared<Texture>("Stripes", def.width, def.height, [def](std::vector<std::uint8_t>& px) {
        const int count = std::max(1, def.count);
        for (int y = 0; y < def.height; ++y)
            for (int x = 0; x < def.width; ++x) {
                const float u = static_cast<float>(x) / static_cast<float>(def.width);
                const float v = static_cast<float>(y) / static_cast<float>(def.height);
                const float wobble = def.softness * (TilingValueNoise(u * 4, v * 8, 4, def.seed) - 0.5f);
                // Whole periods across both directions, so the texture tiles.
                const float t = u * static_cast<float>(count) + v * static_cast<float>(def.slant * count) + wobble;
                const float f = t - std::floor(t);
                // With share 0.35 the threshold is 0.325, so colour b fills f from 0.325 to 0.675,
                // centred in the period.
                const float distance = std::min(f, 1 - f) - (0.5f - def.share * 0.5f);  // > 0 inside a stripe of b
                const float soft = std::max(def.softness * 0.5f, 0.01f);
                // This is the weight of colour a: 1 well outside b's stripe, 0.5 on its border and
                // 0 well within it. The minimum width of 0.01 above keeps the division valid when
                // softness is 0.
                const float inside = std::clamp(0.5f - distance / soft, 0.0f, 1.0f);
                Put(px, def.width, x, y, Mix(def.b, def.a, inside));
            }
    });
}

std::shared_ptr<Texture> MakeTilesTexture(const TilesDef& def) {
    RequireSize(def.width, def.height, "tiles texture");
    return std::make_shared<Texture>("Tiles", def.width, def.height, [def](std::vector<std::uint8_t>& px) {
        const float cu = static_cast<float>(std::max(1, def.cellsU)), cv = static_cast<float>(std::max(1, def.cellsV));
        for (int y = 0; y < def.height; ++y)
            for (int x = 0; x < def.width; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(def.width);
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(def.height);
                const float fu = u * cu - std::floor(u * cu), fv = v * cv - std::floor(v * cv);
                const float edge = std::min(std::min(fu, 1 - fu) * cu / cv, std::min(fv, 1 - fv));
                // The line is strongest on the tile border and gone at an edge distance of 0.03.
                // Default grout then darkens the border to 0.94 of the gradient colour.
                const float line = std::clamp(1.0f - edge / 0.03f, 0.0f, 1.0f);
                const Color c = Mix(def.bottom, def.top, Smooth(v));
                const float shade = 1.0f - def.grout * line;
                Put(px, def.width, x, y, {c.r * shade, c.g * shade, c.b * shade, 1});
            }
    });
}

std::shared_ptr<Texture> MakeCoinTexture(const CoinDef& def) {
    RequireSize(def.size, def.size, "coin texture");
    return std::make_shared<Texture>("Coin", def.size, def.size, [def](std::vector<std::uint8_t>& px) {
        const float half = static_cast<float>(def.size) * 0.5f;
        for (int y = 0; y < def.size; ++y)
            for (int x = 0; x < def.size; ++x) {
                // Centred coordinates in units of the radius; y grows towards the image's top row.
                const float dx = (static_cast<float>(x) + 0.5f - half) / half, dy = (static_cast<float>(y) + 0.5f - half) / half;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float pixel = 1.0f / half;
                // Fades the outline over one pixel: at size 64 a pixel is 1/32 of the radius, so
                // opacity falls from 1 at about 0.939 to 0 at 0.97.
                const float cover = std::clamp((0.97f - r) / pixel, 0.0f, 1.0f);
                // The product of a rising and a falling ramp marks a ring: full from one pixel
                // beyond 0.74 out to 0.86, and gone one pixel after that.
                const float rimBand = std::clamp((r - 0.74f) / pixel, 0.0f, 1.0f) * std::clamp((0.86f - r) / pixel + 1, 0.0f, 1.0f);
                Color c = Mix(def.face, def.rim, std::clamp((r - 0.8f) / 0.17f, 0.0f, 1.0f));
                c = Mix(c, def.rim, rimBand * 0.8f);
                // A soft highlight towards the upper left of the face.
                const float shine = std::clamp(1.0f - std::hypot(dx + 0.3f, dy + 0.3f) / 0.45f, 0.0f, 1.0f);
                c = Mix(c, def.shine, shine * 0.6f);
                // Set after the mixes, since Mix blends alpha too and would otherwise carry the
                // definition's alpha into the outline.
                c.a = cover;
                Put(px, def.size, x, y, c);
            }
    });
}

}  // namespace Engine
