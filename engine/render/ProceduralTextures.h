#pragma once
// Textures generated on the CPU, so the game ships no image files. Each generator is deterministic:
// the same definition gives the same pixels. Sizes are checked at the call; the pixels themselves are
// made when first read (by a renderer's upload, say), so headless runs never compute them.
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"

namespace Engine {

class Texture;

/// The longest side a generated texture may have.
inline constexpr int kMaxTextureSide = 4096;

struct WoodGrainDef {
    int width = 256, height = 256;
    Color light{0.86f, 0.66f, 0.42f, 1};
    Color dark{0.62f, 0.40f, 0.22f, 1};
    /// Grain rings across the texture.
    float rings = 9.0f;
    /// How far the rings wander, in ring widths.
    float turbulence = 0.6f;
    std::uint32_t seed = 1;
};

struct CheckerDef {
    int width = 64, height = 64;
    /// Number of cells along each side.
    int cells = 8;
    Color a = Color::White();
    Color b{0.2f, 0.2f, 0.2f, 1};
};

struct NoiseDef {
    int width = 128, height = 128;
    /// Lattice cells along each side; larger is finer.
    int frequency = 8;
    Color low = Color::Black();
    Color high = Color::White();
    std::uint32_t seed = 1;
};

struct SpecklesDef {
    int width = 128, height = 128;
    /// The ground, mottled by a little noise, and the specks (seeds, pores, fat).
    Color ground{0.95f, 0.4f, 0.3f, 1};
    Color speck{1, 0.85f, 0.4f, 1};
    /// Specks along each side (one per cell of a jittered grid, so the texture tiles).
    int cells = 8;
    /// Speck radius as a share of a cell.
    float size = 0.22f;
    /// Elongation of the specks along U (1: round, 2: twice as long as wide, like seeds).
    float stretch = 1.6f;
    std::uint32_t seed = 1;
};

struct StripesDef {
    int width = 128, height = 128;
    Color a{0.18f, 0.49f, 0.2f, 1};
    Color b{0.37f, 0.66f, 0.29f, 1};
    /// Stripes across the texture along U.
    int count = 8;
    /// Share of each period in colour b.
    float share = 0.35f;
    /// Stripes across V per stripe across U: 0 runs them along V, 1 at 45 degrees (hazard marks).
    int slant = 0;
    /// Softness of the stripe edges and a wobble by noise, 0 for crisp marks.
    float softness = 0.1f;
    std::uint32_t seed = 1;
};

struct TilesDef {
    int width = 256, height = 256;
    /// A soft vertical gradient from bottom to top, crossed by faint grout lines.
    Color bottom{0.9f, 0.8f, 0.65f, 1};
    Color top{1, 0.95f, 0.85f, 1};
    int cellsU = 16, cellsV = 8;
    /// How much darker the grout is (0: no lines).
    float grout = 0.06f;
};

struct CoinDef {
    int size = 64;
    /// The face, its raised rim, and the light catching the upper left.
    Color face{0.96f, 0.77f, 0.26f, 1};
    Color rim{0.8f, 0.56f, 0.12f, 1};
    Color shine{1, 0.97f, 0.75f, 1};
};

/// Wood grain; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeWoodGrainTexture(const WoodGrainDef& def = {});
/// A checkerboard; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeCheckerTexture(const CheckerDef& def = {});
/// Two-octave value noise; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeNoiseTexture(const NoiseDef& def = {});

/// Mottled ground with specks on a jittered grid; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeSpecklesTexture(const SpecklesDef& def = {});
/// Stripes, straight or slanted; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeStripesTexture(const StripesDef& def = {});

/// A wall of faint tiles over a vertical gradient; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeTilesTexture(const TilesDef& def = {});

/// A round gold coin with a rim, transparent around it; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeCoinTexture(const CoinDef& def = {});

/// Smooth value noise in [0, 1], tiling with period `period` lattice cells.
float TilingValueNoise(float x, float y, int period, std::uint32_t seed);

}  // namespace Engine
