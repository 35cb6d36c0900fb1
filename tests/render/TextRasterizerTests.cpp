/*
 * Renders short strings to RGBA bitmaps and judges them by extent, by pixel colour or by
 * comparison with another rendering. Exact glyph shapes are never spelled out, so the checks rest
 * on relations such as bold being wider or two lines being about twice as high. Fixture tests get
 * their own rasterizer, and the last one compares a used rasterizer with new ones.
 */
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/render/TextRasterizer.h"

using namespace Engine;

namespace {

struct Coverage {
    int opaque = 0;     // pixels with alpha above half
    int matching = 0;   // opaque pixels of the expected colour
};

// Counts the solid pixels and those among them near the given colour. A bitmap with no solid
// pixels gives zero for both, so a caller comparing the two counts must also require a minimum.
Coverage Measure(const Bitmap& b, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
    Coverage c;
    for (std::size_t i = 0; i + 3 < b.pixels.size(); i += 4) {
        // Faint pixels at glyph edges are left out of both counts.
        if (b.pixels[i + 3] < 128) continue;
        ++c.opaque;
        // The bytes are promoted to int before subtracting, so a difference can go negative
        // without wrapping. A gap of up to 7 per channel still matches.
        if (std::abs(b.pixels[i] - r) < 8 && std::abs(b.pixels[i + 1] - g) < 8 && std::abs(b.pixels[i + 2] - bl) < 8) ++c.matching;
    }
    return c;
}

class Rasterizer : public ::testing::Test {
protected:
    TextRasterizer raster;
};

}  // namespace

TEST_F(Rasterizer, DrawsGlyphsInTheRunColour) {
    const Bitmap b = raster.Render({{"Slicefall", {{1, 0.5f, 0, 1}, 32, false}}}, 1, 1);
    ASSERT_GT(b.width, 0);
    EXPECT_EQ(b.pixels.size(), static_cast<std::size_t>(b.width * b.height * 4));
    // A green of 0.5 is 127.5 on the byte scale; the tolerance in Measure accepts it rounded
    // either way.
    const Coverage c = Measure(b, 255, 128, 0);
    EXPECT_GT(c.opaque, 100);
    EXPECT_EQ(c.matching, c.opaque);
}

TEST_F(Rasterizer, SizeBoldAndScaleChangeTheExtent) {
    const Bitmap regular = raster.Render({{"Level 12", {Color::White(), 24, false}}}, 1, 0);
    const Bitmap bold = raster.Render({{"Level 12", {Color::White(), 24, true}}}, 1, 0);
    const Bitmap big = raster.Render({{"Level 12", {Color::White(), 48, false}}}, 1, 0);
    // Size 24 at scale 2 must measure exactly like size 48 at scale 1.
    const Bitmap scaled = raster.Render({{"Level 12", {Color::White(), 24, false}}}, 2, 0);
    EXPECT_GT(bold.width, regular.width);
    EXPECT_GT(big.height, regular.height * 3 / 2);
    EXPECT_EQ(scaled.width, big.width);
    EXPECT_EQ(scaled.height, big.height);
}

TEST_F(Rasterizer, RunsShareALineAndNewlinesStackLines) {
    const TextStyle white{Color::White(), 24, false};
    const Bitmap one = raster.Render({{"ab", white}}, 1, 0);
    // The same letters as above in two runs: an equal height shows that a new run doesn't start a
    // new line, and both colours must appear.
    const Bitmap two = raster.Render({{"a", white}, {"b", {{1, 0, 0, 1}, 24, false}}}, 1, 0);
    EXPECT_EQ(two.height, one.height);
    EXPECT_GT(Measure(two, 255, 0, 0).matching, 10);
    EXPECT_GT(Measure(two, 255, 255, 255).matching, 10);
    const Bitmap lines = raster.Render({{"ab\nab", white}}, 1, 0);
    EXPECT_EQ(lines.width, one.width);
    // Two pixels of slack, as stacked lines need not come to exactly twice the height of a single
    // one.
    EXPECT_GE(lines.height, one.height * 2 - 2);
}

TEST_F(Rasterizer, EmptyTextGivesAnEmptyBitmap) {
    const Bitmap b = raster.Render({}, 1, 0);
    EXPECT_EQ(b.width, 0);
    EXPECT_TRUE(b.pixels.empty());
}

// Uses no fixture, because the failure comes from the constructor itself.
TEST(RasterizerFonts, MissingFontDirectoryNamesTheFile) {
    try {
        TextRasterizer bad("/nonexistent/fonts");
        FAIL() << "expected an error";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/fonts/DejaVuSans.ttf"), std::string::npos) << e.what();
    }
}

TEST_F(Rasterizer, WrapsBetweenWordsWithinTheWidth) {
    const std::vector<TextRun> runs{{"Hold to slice the food", {Color::White(), 24, false}}};
    const Bitmap one = raster.Render(runs, 1, 1);
    // Half of the unwrapped width can't hold the text on one line, so at least two lines are
    // needed.
    const Bitmap wrapped = raster.Render(runs, 1, 1, one.width / 2);
    EXPECT_LE(wrapped.width, one.width / 2);
    EXPECT_GE(wrapped.height, one.height * 2);
    // A word wider than the limit stays whole on its own line.
    const Bitmap word = raster.Render({{"Slicefall", {Color::White(), 24, false}}}, 1, 0, 10);
    EXPECT_EQ(word.height, raster.Render({{"Slicefall", {Color::White(), 24, false}}}, 1, 0).height);
    EXPECT_GT(word.width, 10);
}

TEST_F(Rasterizer, SizesAndWeightsInTurnGiveTheSameBitmapsAsAFreshRasterizer) {
    // Faces are shared across sizes; switching must leave nothing of the previous size behind.
    const std::vector<TextStyle> styles{{Color::White(), 24, false}, {Color::White(), 48, false}, {Color::White(), 24, true},
                                        {Color::White(), 13, false}, {Color::White(), 24, false}};
    // Size 24 regular comes first and again last, after a larger size, a bold face and a smaller
    // size, so leftovers from any of them would show in the final comparison.
    for (const TextStyle& style : styles) {
        SCOPED_TRACE(testing::Message() << "size " << style.size << (style.bold ? " bold" : ""));
        const Bitmap used = raster.Render({{"Level 12", style}}, 1, 0);
        TextRasterizer fresh;
        const Bitmap expected = fresh.Render({{"Level 12", style}}, 1, 0);
        EXPECT_EQ(used.width, expected.width);
        EXPECT_EQ(used.height, expected.height);
        EXPECT_TRUE(used.pixels == expected.pixels);
    }
}
