/*
 * Turns text with bold, colour and size tags into runs of equally styled text. ParseRichText scans
 * once from left to right, collecting characters until a tag changes the style, and keeps a stack
 * of open tags so that closing one can restore the earlier value. ParseTag decides what counts as
 * a tag; whatever it rejects stays in the output as plain text. StripRichText reuses the same
 * scan, so both agree on what is markup.
 */
#include "engine/render/RichTextParser.h"

#include <charconv>
#include <cmath>

namespace Engine {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class TagKind { Color, Size, Bold };

struct Tag {
    TagKind kind;
    bool closing;
    TextStyle applied;  // for an opening tag: the style it switches to
};

// Recognises a tag body (without the angle brackets); false for anything unknown or malformed.
bool ParseTag(std::string_view body, const TextStyle& current, Tag& out) {
    // Matching is exact and case-sensitive, so "B" or "b " is not a tag. An opening tag starts
    // from the current style and changes one property, which lets nested tags combine.
    if (body == "b") {
        out = {TagKind::Bold, false, current};
        out.applied.bold = true;
        return true;
    }
    if (body == "/b") return out = {TagKind::Bold, true, current}, true;
    if (body == "/color") return out = {TagKind::Color, true, current}, true;
    if (body == "/size") return out = {TagKind::Size, true, current}, true;
    if (body.starts_with("color=")) {
        Color c;
        if (!ParseHexColor(body.substr(6), c)) return false;
        out = {TagKind::Color, false, current};
        out.applied.color = c;
        return true;
    }
    if (body.starts_with("size=")) {
        const std::string_view number = body.substr(5);
        float size = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), size);
        // The whole value must be a number: "12px" stops early and is rejected. The finite check
        // is needed because from_chars also accepts "inf" and "nan".
        if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(size) || size <= 0)
            return false;
        out = {TagKind::Size, false, current};
        out.applied.size = size;
        return true;
    }
    return false;
}

}  // namespace

// Takes six or eight hex digits with an optional leading #; alpha is 1 when left out. For example,
// "#ff8000" gives 1, 128/255 and 0. On failure out is left unchanged.
bool ParseHexColor(std::string_view hex, Color& out) {
    if (hex.starts_with('#')) hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    float channels[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::vector<TextRun> ParseRichText(std::string_view markup, const TextStyle& base) {
    // The style in force just before the tag opened, kept for its closing tag.
    struct Open {
        TagKind kind;
        TextStyle before;
    };
    std::vector<TextRun> runs;
    std::vector<Open> stack;
    TextStyle style = base;
    std::string pending;

    // Must run before style changes, since the pending characters belong to the old style. Equal
    // neighbours are merged, so "a<b></b>b" yields a single run "ab".
    auto flush = [&] {
        if (pending.empty()) return;
        if (!runs.empty() && runs.back().style == style)
            runs.back().text += pending;
        else
            runs.push_back({pending, style});
        pending.clear();
    };

    std::size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] == '<') {
            const std::size_t close = markup.find('>', i + 1);
            Tag tag;
            // A failed match consumes just the '<', so a later tag is still found: in "a<b <b>c"
            // the first body is "b <b", which is rejected, and the second '<' opens bold.
            if (close != std::string_view::npos && ParseTag(markup.substr(i + 1, close - i - 1), style, tag)) {
                if (!tag.closing) {
                    flush();
                    stack.push_back({tag.kind, style});
                    style = tag.applied;
                    i = close + 1;
                    continue;
                }
                // A closing tag ends the innermost open tag of its kind; one with none open is text.
                for (std::size_t k = stack.size(); k-- > 0;) {
                    if (stack[k].kind != tag.kind) continue;
                    flush();
                    // Restore only what this tag set, so overlapping tags of other kinds keep theirs.
                    const TextStyle before = stack[k].before;
                    if (tag.kind == TagKind::Color) style.color = before.color;
                    if (tag.kind == TagKind::Size) style.size = before.size;
                    if (tag.kind == TagKind::Bold) style.bold = before.bold;
                    stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(k));
                    i = close + 1;
                    break;
                }
                // True just when the loop above closed a tag, as close lies beyond the old i.
                // Otherwise the '<' falls through and is kept as text.
                if (i == close + 1) continue;
            }
        }
        pending += markup[i];
        ++i;
    }
    // Emits the text after the last tag. Tags still open at the end need no closing.
    flush();
    return runs;
}

// Unknown or malformed tags remain in the result, as they do when parsed for display.
std::string StripRichText(std::string_view markup) {
    std::string out;
    for (const TextRun& run : ParseRichText(markup, TextStyle{})) out += run.text;
    return out;
}

}  // namespace Engine
