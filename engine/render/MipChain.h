#pragma once
// Mipmap levels built on the CPU. Asking the GL driver to build them (glGenerateMipmap) makes a software
// rasteriser compile blit shaders for it, which costs more memory than the levels themselves.
#include <cstdint>
#include <vector>

namespace Engine {

/// One RGBA8 image, 4 bytes a pixel, rows in the order of the image it was made from.
struct MipLevel {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

/// The next smaller level of an RGBA8 image of `width` x `height` (both at least 1, `pixels` holding
/// width * height * 4 bytes): each side halved, never below 1; each pixel the rounded mean of the 2x2
/// block it covers (a side of 1 repeats its only row or column; an odd side's last row or column is dropped).
MipLevel HalveRgba(const std::uint8_t* pixels, int width, int height);

/// How many levels a full chain has below a `width` x `height` base (0 for 1x1).
int MipLevelsBelow(int width, int height);

}  // namespace Engine
