/*
 * Averages an RGBA8 image down to half its size. Feeding each result back into HalveRgba reaches
 * 1x1 after MipLevelsBelow steps.
 */
#include "engine/render/MipChain.h"

#include <algorithm>

namespace Engine {

MipLevel HalveRgba(const std::uint8_t* pixels, int width, int height) {
    MipLevel out;
    out.width = std::max(1, width / 2);
    out.height = std::max(1, height / 2);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    const auto at = [&](int x, int y, int k) {
        return static_cast<unsigned>(pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(k)]);
    };
    for (int y = 0; y < out.height; ++y) {
        // The clamp matters only for a side of 1. A height of 5 gives two rows, from rows 0-1 and
        // 2-3.
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            std::uint8_t* d = &out.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)) * 4];
            // Adding 2 rounds to nearest: a sum of 2 gives 1, and four times 255 still gives 255.
            for (int k = 0; k < 4; ++k)
                d[k] = static_cast<std::uint8_t>((at(x0, y0, k) + at(x1, y0, k) + at(x0, y1, k) + at(x1, y1, k) + 2) / 4);
        }
    }
    return out;
}

int MipLevelsBelow(int width, int height) {
    int levels = 0;
    // The longer side decides: 8x3 goes 8, 4, 2, 1, which is 3 levels.
    for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

}  // namespace Engine
