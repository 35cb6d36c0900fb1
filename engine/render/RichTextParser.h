#pragma once
// Rich-text markup: <color=#rrggbb> (or #rrggbbaa), <size=n>, <b>, each closed by its </tag>.
// Tags nest; a closing tag restores the style from before its opening tag. Anything that is not a
// well-formed known tag stays in the text as written.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

struct TextStyle {
    Color color = Color::White();
    float size = 32;
    bool bold = false;
    /// Drawn in the display face (titles, buttons) instead of the text face.
    bool display = false;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

/// A stretch of text drawn with one style.
struct TextRun {
    std::string text;
    TextStyle style;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

/// Splits marked-up text into runs; neighbouring runs of equal style are merged, empty ones dropped.
std::vector<TextRun> ParseRichText(std::string_view markup, const TextStyle& base);

/// The text without its markup.
std::string StripRichText(std::string_view markup);

/// Parses "#rgb"-style hex colours of 6 or 8 digits; false when malformed.
bool ParseHexColor(std::string_view hex, Color& out);

}  // namespace Engine
