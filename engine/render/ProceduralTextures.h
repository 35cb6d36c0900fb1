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

/// Wood grain; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeWoodGrainTexture(const WoodGrainDef& def = {});
/// A checkerboard; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeCheckerTexture(const CheckerDef& def = {});
/// Two-octave value noise; throws std::invalid_argument for a size outside 1..4096.
std::shared_ptr<Texture> MakeNoiseTexture(const NoiseDef& def = {});

/// Smooth value noise in [0, 1], tiling with period `period` lattice cells.
float TilingValueNoise(float x, float y, int period, std::uint32_t seed);

}  // namespace Engine
