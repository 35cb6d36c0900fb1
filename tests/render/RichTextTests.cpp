/*
 * Checks how ParseRichText cuts markup into runs of text, each with a full style, starting from a
 * base style that tags modify. The tests cover nesting, overlapping, unclosed and malformed tags,
 * then StripRichText, which drops tags without styling, and ParseHexColor, which reads the colour
 * notation.
 */
#include <gtest/gtest.h>

#include "engine/render/RichTextParser.h"

using namespace Engine;

namespace {
// White, size 30, not bold. The expected styles differ from this only in what a tag sets, so an
// unintended change shows up.
const TextStyle kBase{{1, 1, 1, 1}, 30, false};
const Color kRed{1, 0, 0, 1};

TextStyle With(Color c, float size, bool bold) { return {c, size, bold}; }
}  // namespace

TEST(RichText, TagsSplitTextIntoStyledRuns) {
    struct Case {
        const char* markup;
        std::vector<TextRun> expected;
    };
    // In the eight-digit colour the last pair is alpha: hex 80 is 128, so 128/255. Empty markup
    // gives no runs at all, not one empty run.
    const Case cases[] = {
        {"plain", {{"plain", kBase}}},
        {"", {}},
        {"<b>Bold</b> rest", {{"Bold", With(kBase.color, 30, true)}, {" rest", kBase}}},
        {"x <color=#ff0000>red</color> y", {{"x ", kBase}, {"red", With(kRed, 30, false)}, {" y", kBase}}},
        {"<size=48>big</size>", {{"big", With(kBase.color, 48, false)}}},
        {"<color=#FF000080>half</color>", {{"half", With({1, 0, 0, 128.0f / 255.0f}, 30, false)}}},
        // Nesting: inner tags add to the outer style; closing restores the outer one.
        {"<b>a<size=10>b</size>c</b>",
         {{"a", With(kBase.color, 30, true)}, {"b", With(kBase.color, 10, true)}, {"c", With(kBase.color, 30, true)}}},
        // Tags that change nothing visible leave one run.
        {"<b></b>one", {{"one", kBase}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRichText(c.markup, kBase), c.expected) << c.markup;
}

TEST(RichText, OverlappingTagsRestoreOnlyWhatTheyChanged) {
    // The colour closes while bold is still open, so the final b returns to the base white but
    // stays bold. Closing simply the latest tag would lose the bold instead.
    const auto runs = ParseRichText("<color=#ff0000>r<b>rb</color>b</b>", kBase);
    const std::vector<TextRun> expected{{"r", With(kRed, 30, false)}, {"rb", With(kRed, 30, true)},
                                        {"b", With(kBase.color, 30, true)}};
    EXPECT_EQ(runs, expected);
}

TEST(RichText, UnknownOrMalformedTagsStayAsText) {
    const char* literal[] = {"a < b", "<i>x</i>", "<color=red>x", "<color=#12345>x", "<size=-3>x", "<size=abc>x",
                             "x</b>", "<b", "<>"};
    for (const char* markup : literal) {
        // A rejected tag must not split the text either: the whole markup comes back as one run in
        // the base style.
        const auto runs = ParseRichText(markup, kBase);
        ASSERT_EQ(runs.size(), 1u) << markup;
        EXPECT_EQ(runs[0].text, markup);
        EXPECT_EQ(runs[0].style, kBase) << markup;
    }
}

TEST(RichText, UnclosedTagRunsToTheEnd) {
    const auto runs = ParseRichText("a<b>bc", kBase);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].text, "bc");
    EXPECT_TRUE(runs[1].style.bold);
}

TEST(RichText, StripRemovesOnlyKnownTags) {
    EXPECT_EQ(StripRichText("Level <color=#7fe0ff><b>12</b></color>"), "Level 12");
    EXPECT_EQ(StripRichText("<i>keep</i>"), "<i>keep</i>");
}

TEST(RichText, HexColours) {
    Color c;
    EXPECT_TRUE(ParseHexColor("#00ff7f", c));
    EXPECT_EQ(c, (Color{0, 1, 127.0f / 255.0f, 1}));
    // The leading # is optional, and eight digits carry alpha, here 00.
    EXPECT_TRUE(ParseHexColor("ffffff00", c));
    EXPECT_FLOAT_EQ(c.a, 0);
    for (const char* bad : {"#fff", "#gggggg", "", "#1234567"}) EXPECT_FALSE(ParseHexColor(bad, c)) << bad;
}
