/*
 * Checks how a zone number selects a texture and a colour for the material of each element. A
 * Zoning takes its highest zone from the longest list among its elements, clamps a requested index
 * to that range and applies it to the elements, whose switches decide whether texture and colour
 * are written at all. Results are read back from the materials, where an absent property shows
 * that nothing was written. Short lists are the recurring edge case: a texture past the end leaves
 * the material alone, while a colour past the end becomes white.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "game/levels/Zoning.h"

using Engine::Color;
using TarnFramework::Game::Level::MaterialProps;
using TarnFramework::Game::Level::ZoneElement;
using TarnFramework::Game::Level::Zoning;

namespace {

constexpr const char* kTex = "Texture2D_7500B967";
constexpr const char* kCol = "Color_1419722C";

std::vector<std::shared_ptr<Engine::Texture>> Textures(int count) {
    std::vector<std::shared_ptr<Engine::Texture>> out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::make_shared<Engine::Texture>("tex" + std::to_string(i), 1, 1));
    return out;
}

// Red grows by 0.1 per index, so index 4 has red 0.4 and the colours in a list all differ. The
// random selection test relies on this to recognise a zone by its colour.
std::vector<Color> Colors(int count) {
    std::vector<Color> out;
    for (int i = 0; i < count; ++i) out.push_back({0.1f * static_cast<float>(i), 0.5f, 0.25f, 1});
    return out;
}

// Texture change is left at its default, which is on.
ZoneElement Element(int textures, int colors, bool colorChange) {
    ZoneElement e;
    e.material = std::make_shared<Engine::Material>("mat");
    e.materialProps.textures = Textures(textures);
    e.materialProps.colors = Colors(colors);
    e.materialProps.colorChangeIsActive = colorChange;
    return e;
}

// The first element: three textures, no colours, colour change off. The second: no textures, five
// colours, colour change on.
void AddTwoElements(Zoning& z) {
    z.SetName("Zones");
    z.elements.push_back(Element(3, 0, false));
    z.elements.push_back(Element(0, 5, true));
}

}  // namespace

TEST(Zoning, MaxIsTheLongestListLessOneAndIndicesBeyondItApplyTheLastZone) {
    Zoning z;
    AddTwoElements(z);
    // The longest list has five colours, so Max is 5 - 1 = 4. Index 9 is then clamped to 4 and -3
    // to 0.
    EXPECT_EQ(z.Max(), 4);
    const auto& first = *z.elements[0].material;
    const auto& second = *z.elements[1].material;

    z.SetZoningByIndex(9);  // zone 4
    EXPECT_FALSE(first.HasProperty(kTex)) << "zone 4 is beyond the first element's textures";
    EXPECT_FALSE(first.HasProperty(kCol)) << "the first element's colour change is off";
    EXPECT_EQ(second.GetColor(kCol), z.elements[1].materialProps.colors[4]);
    EXPECT_FALSE(second.HasProperty(kTex));

    z.SetZoningByIndex(-3);  // zone 0
    EXPECT_EQ(first.GetTexture(kTex), z.elements[0].materialProps.textures[0]);
    EXPECT_EQ(second.GetColor(kCol), z.elements[1].materialProps.colors[0]);

    // A zone beyond the textures list keeps the texture the material has.
    z.SetZoningByIndex(2);
    z.SetZoningByIndex(3);
    EXPECT_EQ(first.GetTexture(kTex), z.elements[0].materialProps.textures[2]);
    EXPECT_EQ(second.GetColor(kCol), z.elements[1].materialProps.colors[3]);
}

TEST(Zoning, MaxCountsBothListsWhateverTheSwitchesAndIsZeroWithoutElements) {
    struct Case {
        std::vector<std::pair<int, int>> lists;  // textures, colours per element
        int max;
    };
    // Colour change is off in all of these, yet colour lists still count: {2, 6} with {4, 1} gives
    // 6 - 1 = 5. Empty lists give 0, not -1.
    const std::vector<Case> cases = {
        {{}, 0}, {{{0, 0}}, 0}, {{{1, 0}}, 0}, {{{2, 6}, {4, 1}}, 5}, {{{7, 0}, {0, 2}}, 6}};
    for (const Case& c : cases) {
        Zoning z;
        for (auto [t, col] : c.lists) z.elements.push_back(Element(t, col, false));
        EXPECT_EQ(z.Max(), c.max);
    }
}

TEST(Zoning, ColourBeyondTheListIsWhite) {
    Zoning z;
    z.elements.push_back(Element(0, 2, true));
    z.elements.push_back(Element(3, 0, false));
    // The second element's three textures raise Max to 2, so zone 2 is not clamped although the
    // first element's two colours end at index 1.
    z.SetZoningByIndex(2);
    EXPECT_EQ(z.elements[0].material->GetColor(kCol), Color::White());
    EXPECT_EQ(MaterialProps{}.GetColorByIndex(0), Color::White());
    EXPECT_EQ(MaterialProps{}.GetTextureByIndex(0), nullptr);
}

TEST(Zoning, ANewElementChangesTexturesOnlyUntilItsColourSwitchIsOn) {
    ZoneElement e;
    EXPECT_EQ(e.textureId, kTex);
    EXPECT_EQ(e.colorId, kCol);
    EXPECT_TRUE(e.materialProps.TextureChangeIsActive());
    EXPECT_FALSE(e.materialProps.ColorChangeIsActive());

    e.material = std::make_shared<Engine::Material>("mat");
    e.materialProps.textures = Textures(2);
    e.materialProps.colors = Colors(2);
    e.SetMaterialTexture(1);
    EXPECT_EQ(e.material->GetTexture(kTex), e.materialProps.textures[1]);
    EXPECT_FALSE(e.material->HasProperty(kCol));

    e.materialProps.colorChangeIsActive = true;
    e.materialProps.textureChangeIsActive = false;
    e.SetMaterialTexture(0);
    EXPECT_EQ(e.material->GetTexture(kTex), e.materialProps.textures[1]) << "texture change is off";
    EXPECT_EQ(e.material->GetColor(kCol), e.materialProps.colors[0]);

    // Other property names are honoured.
    e.colorId = "_Color";
    e.SetMaterialTexture(1);
    EXPECT_EQ(e.material->MainColor(), e.materialProps.colors[1]);
}

TEST(Zoning, SharedMaterialsChangeForEveryHolder) {
    Zoning z;
    z.elements.push_back(Element(2, 0, false));
    // A second owner of the same material object. Selecting writes into that object and not into a
    // copy, so the change shows here too.
    const std::shared_ptr<Engine::Material> heldByRenderer = z.elements[0].material;
    z.selectedZoningIndex = 1;
    z.Select();
    EXPECT_EQ(heldByRenderer->GetTexture(kTex), z.elements[0].materialProps.textures[1]);
}

TEST(Zoning, RandomSelectionDrawsEveryZoneFromZeroToMax) {
    // The fixed seed makes the draws repeatable, and 200 of them are ample to hit four zones.
    Engine::Random::InitState(7);
    Zoning z;
    z.elements.push_back(Element(0, 4, true));
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        z.SelectRandomZoning();
        const Color c = *z.elements[0].material->GetColor(kCol);
        int zone = -1;
        for (int k = 0; k < 4; ++k)
            if (c == z.elements[0].materialProps.colors[static_cast<std::size_t>(k)]) zone = k;
        ASSERT_NE(zone, -1) << "a drawn zone is always one of the lists'";
        seen.insert(zone);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));

    // Without elements Max is 0, and drawing must not fail on the empty list.
    Zoning empty;
    EXPECT_NO_THROW(empty.SelectRandomZoning());
}

TEST(Zoning, AMissingMaterialIsAClearErrorAndNothingIsHalfApplied) {
    Zoning z;
    AddTwoElements(z);
    z.elements[1].material.reset();
    try {
        z.SetZoningByIndex(1);
        FAIL() << "a missing material must be reported";
    } catch (const Engine::MissingReferenceError& e) {
        EXPECT_NE(std::string(e.what()).find("elements[1].material"), std::string::npos) << e.what();
    }
    // Element 0 has a texture for zone 1, so it would carry one by now had it been written before
    // the missing material of element 1 was noticed.
    EXPECT_FALSE(z.elements[0].material->HasProperty(kTex));
}
