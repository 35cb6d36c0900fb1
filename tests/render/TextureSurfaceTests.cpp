/*
 * Covers the path from pixels to surface settings. Procedural makers are checked for their
 * pattern, colour range, repeatability and refusal of bad sizes. A texture built on a source
 * function is checked for making its pixels when first read, dropping them on release and tracking
 * changes through its version. The last tests pass a Material to ResolveSurface, which combines
 * its colours, textures and floats into the values used for a surface.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/mesh/Material.h"
#include "engine/mesh/Texture.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/SurfaceParams.h"

using namespace Engine;

namespace {

// Pixels are stored row by row, four bytes each: in an 8-wide texture, (5, 5) starts at byte (5 *
// 8 + 5) * 4 = 180. The coordinates must lie inside the texture.
std::array<std::uint8_t, 4> PixelAt(const Texture& t, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.Width()) + static_cast<std::size_t>(x)) * 4;
    return {t.Pixels()[i], t.Pixels()[i + 1], t.Pixels()[i + 2], t.Pixels()[i + 3]};
}

// Alpha is part of the comparison, so pixels that differ only in opacity count as different.
std::size_t DistinctPixels(const Texture& t) {
    std::set<std::array<std::uint8_t, 4>> seen;
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) seen.insert(PixelAt(t, x, y));
    return seen.size();
}

}  // namespace

TEST(ProceduralTextures, CheckerAlternatesCells) {
    // Two cells over 8 pixels make each cell 4 wide. Pixel (5, 0) is in the second cell of the
    // first row and takes b; (5, 5) is one cell further on in both directions and is back to a.
    const auto t = MakeCheckerTexture({.width = 8, .height = 8, .cells = 2, .a = Color::White(), .b = Color::Black()});
    ASSERT_EQ(t->Width(), 8);
    EXPECT_EQ(PixelAt(*t, 0, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(*t, 5, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(*t, 5, 5), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(DistinctPixels(*t), 2u);
}

// The edge glow: opaque white at the rim, clear from the band inwards, fading steadily between.
TEST(ProceduralTextures, VignetteIsOpaqueAtTheRimAndClearInside) {
    const auto t = MakeVignetteTexture({.size = 64, .band = 0.25f});
    for (const auto& [x, y] : {std::pair{0, 32}, std::pair{63, 32}, std::pair{32, 0}, std::pair{32, 63}})
        EXPECT_GT(PixelAt(*t, x, y)[3], 200) << x << "," << y;
    EXPECT_EQ(PixelAt(*t, 32, 32)[3], 0);
    EXPECT_EQ(PixelAt(*t, 12, 32)[3], 0) << "past the band";
    // Above any byte value, so the first pixel passes. After that each alpha must be strictly
    // lower than its left neighbour's; a flat step would fail.
    int before = 256;
    for (int x = 0; x < 8; ++x) {  // from the left edge towards the band's end
        EXPECT_LT(PixelAt(*t, x, 32)[3], before);
        before = PixelAt(*t, x, 32)[3];
    }
    EXPECT_EQ(PixelAt(*t, 5, 32)[0], 255) << "white, for the image's colour to tint";
    EXPECT_THROW(MakeVignetteTexture({.size = 0}), std::invalid_argument);
}

TEST(ProceduralTextures, WoodAndNoiseAreDeterministicVariedAndSeeded) {
    const auto woodA = MakeWoodGrainTexture({.width = 64, .height = 64, .seed = 3});
    const auto woodB = MakeWoodGrainTexture({.width = 64, .height = 64, .seed = 3});
    const auto woodC = MakeWoodGrainTexture({.width = 64, .height = 64, .seed = 4});
    EXPECT_EQ(woodA->Pixels(), woodB->Pixels());
    // A different seed must change the picture, or the seed would have no effect.
    EXPECT_NE(woodA->Pixels(), woodC->Pixels());
    EXPECT_GT(DistinctPixels(*woodA), 20u);

    const auto noiseA = MakeNoiseTexture({.width = 32, .height = 32, .seed = 9});
    const auto noiseB = MakeNoiseTexture({.width = 32, .height = 32, .seed = 9});
    EXPECT_EQ(noiseA->Pixels(), noiseB->Pixels());
    EXPECT_GT(DistinctPixels(*noiseA), 20u);
}

TEST(ProceduralTextures, ColoursStayBetweenTheirEnds) {
    const Color low{0.2f, 0.2f, 0.2f, 1}, high{0.6f, 0.6f, 0.6f, 1};
    const auto t = MakeNoiseTexture({.width = 32, .height = 32, .low = low, .high = high});
    // On the byte scale 0.2 is 51 and 0.6 is 153. The step of four looks at red only, which is
    // enough for grey ends and skips the alpha of 255.
    for (std::size_t i = 0; i < t->Pixels().size(); i += 4) {
        EXPECT_GE(t->Pixels()[i], 51);
        EXPECT_LE(t->Pixels()[i], 153);
    }
}

TEST(ProceduralTextures, NoiseTilesAcrossItsPeriod) {
    // With a period of 4, x = 0.25 and x = 4.25 are the same point of the pattern, so a texture
    // spanning whole periods repeats without a seam.
    for (float y : {0.3f, 1.7f, 3.2f}) EXPECT_FLOAT_EQ(TilingValueNoise(0.25f, y, 4, 1), TilingValueNoise(4.25f, y, 4, 1));
}

TEST(ProceduralTextures, PixelsAreMadeOnFirstReadOnlyAndAgainAfterARelease) {
    int runs = 0;
    // The source holds a reference to the counter, which is declared first and so outlives the
    // texture.
    Texture t("Counted", 2, 1, [&runs](std::vector<std::uint8_t>& px) {
        ++runs;
        px[0] = 7;
    });
    EXPECT_TRUE(t.PixelsPending());
    EXPECT_EQ(runs, 0);
    // Taken before the first read, so the later comparisons show whether making or remaking the
    // pixels moved it.
    const std::uint64_t version = t.Version();
    // Two pixels by one, four bytes each. This read is what runs the source.
    ASSERT_EQ(t.Pixels().size(), 8u);
    EXPECT_EQ(t.Pixels()[0], 7);
    EXPECT_EQ(t.Pixels()[4], 255);  // untouched pixels start opaque white, as in a plain texture
    EXPECT_FALSE(t.PixelsPending());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(t.Version(), version);  // making the first image is not a change to upload again

    // Released (uploaded), the pixels are made again by the next read, and that is no change either.
    t.ReleasePixels();
    EXPECT_TRUE(t.PixelsPending());
    EXPECT_EQ(t.Pixels()[0], 7);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(t.Version(), version);

    // Writing into a pending texture starts from the made image and counts as a change.
    const auto wood = MakeWoodGrainTexture({.width = 16, .height = 16});
    const auto reference = MakeWoodGrainTexture({.width = 16, .height = 16});
    const std::uint64_t before = wood->Version();
    // No read comes before this write, so the source has to run here for the other bytes to be
    // right.
    wood->MutablePixels()[0] = 1;
    EXPECT_GT(wood->Version(), before);
    wood->ReleasePixels();  // written pixels are no longer the source's image: kept
    EXPECT_EQ(wood->Pixels()[0], 1);
    // Byte 0 was overwritten, so the comparison starts at byte 1. The reference uses the same
    // settings and was never written to.
    EXPECT_EQ(std::vector<std::uint8_t>(wood->Pixels().begin() + 1, wood->Pixels().end()),
              std::vector<std::uint8_t>(reference->Pixels().begin() + 1, reference->Pixels().end()));
}

TEST(ProceduralTextures, AFailingSourceRunsOnce) {
    int runs = 0;
    Texture t("Failing", 1, 1, [&runs](std::vector<std::uint8_t>&) {
        ++runs;
        throw std::runtime_error("no pixels");
    });
    // The first read passes the source's exception on to the caller.
    EXPECT_THROW(t.Pixels(), std::runtime_error);
    // The second read neither throws nor tries the source again; it returns a buffer of full size,
    // 1 * 1 * 4 bytes.
    EXPECT_EQ(t.Pixels().size(), 4u);
    EXPECT_EQ(runs, 1);
}

TEST(ProceduralTextures, RefusesSizesOutOfRange) {
    // The bounds hold on both sides and for either dimension: zero, a negative height and a width
    // of 5000 are each refused.
    EXPECT_THROW(MakeCheckerTexture({.width = 0}), std::invalid_argument);
    EXPECT_THROW(MakeNoiseTexture({.height = -4}), std::invalid_argument);
    EXPECT_THROW(MakeWoodGrainTexture({.width = 5000}), std::invalid_argument);
}

TEST(SurfaceParams, ZoneColourTintsAndZoneTextureWins) {
    Material m("Board", ShaderKind::Lit);
    m.SetMainColor({0.5f, 1, 1, 1});
    auto main = std::make_shared<Texture>("main", 2, 2);
    m.SetTexture(kMainTextureProperty, main);
    // The result is a snapshot of the material, so it has to be resolved again after the setters
    // below.
    SurfaceParams p = ResolveSurface(m);
    EXPECT_EQ(p.color, (Color{0.5f, 1, 1, 1}));
    EXPECT_EQ(p.texture, main);

    auto zone = std::make_shared<Texture>("zone", 2, 2);
    m.SetTexture(kZoneTextureProperty, zone);
    m.SetColor(kZoneColorProperty, {1, 0.5f, 1, 1});
    p = ResolveSurface(m);
    // The colours multiply per channel: (0.5, 1, 1) times (1, 0.5, 1) gives (0.5, 0.5, 1). The
    // textures don't combine; the zone one replaces the main one.
    EXPECT_EQ(p.color, (Color{0.5f, 0.5f, 1, 1}));
    EXPECT_EQ(p.texture, zone);
}

TEST(SurfaceParams, ShaderDefaultsAndClampedFloats) {
    Material metal("Knife", ShaderKind::Metal);
    // Neither material sets a glossiness, so this compares the defaults of the two shader kinds.
    EXPECT_GT(ResolveSurface(metal).glossiness, ResolveSurface(Material("Food", ShaderKind::Lit)).glossiness);
    metal.SetFloat(kGlossinessProperty, 3);
    EXPECT_FLOAT_EQ(ResolveSurface(metal).glossiness, 1);
    metal.SetFloat(kTilingProperty, -2);
    // A negative tiling must come out above zero; the exact lower limit is left open.
    EXPECT_GT(ResolveSurface(metal).tiling, 0);
    EXPECT_EQ(ResolveSurface(Material()).texture, nullptr);
}

TEST(SurfaceParams, SharedMaterialChangeReachesEveryHolder) {
    auto shared = std::make_shared<Material>("Zone", ShaderKind::Lit);
    const std::shared_ptr<Material> holders[] = {shared, shared, shared};
    shared->SetColor(kZoneColorProperty, {0, 1, 0, 1});
    // The holders share one material and no main colour is set, so each resolves to exactly the
    // zone colour, untinted.
    for (const auto& m : holders) EXPECT_EQ(ResolveSurface(*m).color, (Color{0, 1, 0, 1}));
}
