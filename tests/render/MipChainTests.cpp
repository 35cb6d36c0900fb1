#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/MipChain.h"

using namespace Engine;

namespace {

using Rgba = std::array<int, 4>;

// An image of the given pixels, row by row.
std::vector<std::uint8_t> Image(const std::vector<Rgba>& pixels) {
    std::vector<std::uint8_t> out;
    for (const Rgba& p : pixels)
        for (int v : p) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

Rgba At(const MipLevel& level, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) + static_cast<std::size_t>(x)) * 4;
    return {level.pixels[i], level.pixels[i + 1], level.pixels[i + 2], level.pixels[i + 3]};
}

}  // namespace

TEST(MipChain, EachSideHalvesDownToOneAndTheChainLengthMatches) {
    struct Case {
        int width, height, halfWidth, halfHeight, levelsBelow;
    };
    for (const Case& c : {Case{128, 64, 64, 32, 7}, Case{256, 256, 128, 128, 8}, Case{5, 3, 2, 1, 2}, Case{1, 8, 1, 4, 3},
                          Case{8, 1, 4, 1, 3}, Case{1, 1, 1, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::vector<std::uint8_t> base(static_cast<std::size_t>(c.width * c.height * 4), 7);
        const MipLevel half = HalveRgba(base.data(), c.width, c.height);
        EXPECT_EQ(half.width, c.halfWidth);
        EXPECT_EQ(half.height, c.halfHeight);
        EXPECT_EQ(half.pixels.size(), static_cast<std::size_t>(c.halfWidth * c.halfHeight * 4));
        EXPECT_EQ(MipLevelsBelow(c.width, c.height), c.levelsBelow);

        // Halving as many times as there are levels ends at 1x1, and not a step earlier.
        MipLevel level{c.width, c.height, base};
        for (int i = 0; i < c.levelsBelow; ++i) {
            EXPECT_FALSE(level.width == 1 && level.height == 1) << "1x1 after " << i << " halvings";
            level = HalveRgba(level.pixels.data(), level.width, level.height);
        }
        EXPECT_EQ(level.width, 1);
        EXPECT_EQ(level.height, 1);
        EXPECT_EQ(At(level, 0, 0), (Rgba{7, 7, 7, 7})) << "a flat image stays flat";
    }
}

TEST(MipChain, EachPixelIsTheRoundedMeanOfItsBlockPerChannel) {
    // 2x2: every channel averages its own four values, rounding halves up.
    const auto square = Image({{0, 255, 10, 255}, {1, 255, 20, 0}, {2, 0, 30, 255}, {4, 0, 41, 0}});
    EXPECT_EQ(At(HalveRgba(square.data(), 2, 2), 0, 0), (Rgba{2, 128, 25, 128}));

    // A 4x2 image halves into two pixels, each from its own 2x2 block.
    const auto wide = Image({{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255},
                             {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}});
    const MipLevel halves = HalveRgba(wide.data(), 4, 2);
    EXPECT_EQ(At(halves, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(halves, 1, 0), (Rgba{0, 0, 255, 255}));
}

TEST(MipChain, ASideOfOneRepeatsAndAnOddSideDropsItsLastColumn) {
    // 1x2: the one column is used twice, so the result is the mean of the two rows.
    const auto column = Image({{10, 0, 0, 255}, {21, 0, 0, 255}});
    EXPECT_EQ(At(HalveRgba(column.data(), 1, 2), 0, 0), (Rgba{16, 0, 0, 255}));

    // 3x2: the last column (white) is not part of the single 2x2 block.
    const auto odd = Image({{0, 0, 0, 255}, {100, 100, 100, 255}, {255, 255, 255, 255},
                            {0, 0, 0, 255}, {100, 100, 100, 255}, {255, 255, 255, 255}});
    const MipLevel half = HalveRgba(odd.data(), 3, 2);
    ASSERT_EQ(half.width, 1);
    EXPECT_EQ(At(half, 0, 0), (Rgba{50, 50, 50, 255}));
}
