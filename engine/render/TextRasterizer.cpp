/*
 * Measures styled text and draws it on the CPU with SDL_ttf. Measuring and rendering both take
 * their fonts from one cache that holds a face per weight and resizes it on demand, so even a
 * measurement changes shared state. Rendering takes two passes: the runs are first cut into lines
 * of rendered pieces, whose sizes add up to the bitmap's; the pieces are then blended in, line by
 * line from the top.
 */
#include "engine/render/TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"

namespace Engine {

struct TextRasterizer::FontHandle {
    TTF_Font* font = nullptr;
    int pixelSize = 0;  // the size the face is set to
    ~FontHandle() {
        if (font) TTF_CloseFont(font);
    }
};

namespace {

// The surface is a plain owning pointer with no destructor: Render frees it by hand, after
// blending or before returning an empty bitmap.
struct Piece {
    SDL_Surface* surface = nullptr;
    Color color;
    int ascent = 0;
};

// Ascent and descent are the largest among the pieces, so mixed sizes fit; emptyHeight counts only
// while the line has no pieces.
struct Line {
    std::vector<Piece> pieces;
    int width = 0, ascent = 0, descent = 0, emptyHeight = 0;
};

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

TextRasterizer::TextRasterizer(std::string fontDirectory, std::string displayFontFile)
    : directory_(std::move(fontDirectory)), displayFile_(std::move(displayFontFile)) {
    // TTF_Init and TTF_Quit are reference counted: each rasterizer holds one reference.
    if (TTF_Init() != 0) throw EngineError(std::string("SDL_ttf: ") + TTF_GetError());
    // A constructor that throws never reaches its destructor, so the handler must give back the
    // SDL_ttf reference itself.
    try {
        // Fail early when a font is missing.
        Font(16, Face::Regular);
        Font(16, Face::Display);
    } catch (...) {
        fonts_.clear();
        TTF_Quit();
        throw;
    }
}

TextRasterizer::~TextRasterizer() {
    // Members are destroyed after this body runs, so without the clear the faces would be closed
    // after TTF_Quit.
    fonts_.clear();
    TTF_Quit();
}

std::string TextRasterizer::DefaultFontDirectory() { return "/usr/share/fonts/truetype/dejavu"; }

std::string TextRasterizer::DefaultDisplayFontFile() { return "/usr/share/fonts/opentype/cherrybomb/CherryBomb-Regular.otf"; }

TextRasterizer::Face TextRasterizer::FaceOf(const TextStyle& style) {
    // Display wins over bold: a bold display run uses the same face as a plain one.
    if (style.display) return Face::Display;
    return style.bold ? Face::Bold : Face::Regular;
}

int TextRasterizer::MeasureWidth(const std::vector<TextRun>& runs, float scale) {
    // The line width carries over from run to run and restarts only at a newline, so runs "ab" and
    // "c\nd" measure "abc" as one line.
    int widest = 0, line = 0;
    for (const TextRun& run : runs) {
        TTF_Font* font = Font(static_cast<int>(std::lround(run.style.size * scale)), FaceOf(run.style)).font;
        std::size_t start = 0;
        while (true) {
            const std::size_t nl = run.text.find('\n', start);
            const std::string part = run.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            int w = 0;
            if (!part.empty()) TTF_SizeUTF8(font, part.c_str(), &w, nullptr);
            line += w;
            widest = std::max(widest, line);
            if (nl == std::string::npos) break;
            line = 0;
            start = nl + 1;
        }
    }
    return widest;
}

float TextRasterizer::ScaleToFit(const std::vector<TextRun>& runs, float scale, float width) {
    const int natural = MeasureWidth(runs, scale);
    if (width <= 0 || static_cast<float>(natural) <= width) return scale;
    // Width grows about linearly with scale: 400 pixels at scale 1 into 200 gives 0.5, then 0.475
    // with the margin.
    return scale * width / static_cast<float>(natural) * 0.95f;
}

TextRasterizer::FontHandle& TextRasterizer::Font(int pixelSize, Face face) {
    pixelSize = std::clamp(pixelSize, 4, 512);
    // This inserts a null slot for a new face; if opening throws, the slot stays null and the next
    // call tries again.
    auto& slot = fonts_[face];
    if (!slot) {
        const std::string file = face == Face::Display ? displayFile_
                                 : directory_ + (face == Face::Bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
        auto handle = std::make_unique<FontHandle>();
        handle->font = TTF_OpenFont(file.c_str(), pixelSize);
        if (!handle->font) throw EngineError(file + ": font: " + TTF_GetError());
        handle->pixelSize = pixelSize;
        slot = std::move(handle);
    }
    // One face per weight, resized on use: a face per size held its own tables and glyph cache. Only a
    // change of size resizes it, since resizing also empties the face's glyph cache.
    if (slot->pixelSize != pixelSize) {
        if (TTF_SetFontSize(slot->font, pixelSize) != 0)
            throw EngineError(directory_ + ": font: cannot set size " + std::to_string(pixelSize) + ": " + TTF_GetError());
        // Recorded only after the resize succeeds, so a failed one is tried again on the next
        // call.
        slot->pixelSize = pixelSize;
    }
    return *slot;
}

Bitmap TextRasterizer::Render(const std::vector<TextRun>& runs, float scale, int alignment, int maxWidth) {
    std::vector<Line> lines(1);
    auto addPiece = [&](const std::string& text, const TextStyle& style) {
        TTF_Font* font = Font(static_cast<int>(std::lround(style.size * scale)), FaceOf(style)).font;
        // Taken before the empty check, so the blank line in "a\n\nb" still gets its font's
        // height.
        lines.back().emptyHeight = std::max(lines.back().emptyHeight, TTF_FontHeight(font));
        if (text.empty()) return;
        // Words with their trailing spaces; a word that would cross the width starts a new line.
        std::size_t at = 0;
        while (at < text.size()) {
            std::string chunk = text.substr(at);
            if (maxWidth > 0) {
                // A failed search returns npos, which min turns into the text's end. For "one
                // two" the first word ends at 3 and its chunk at 5, where the next word starts.
                const std::size_t wordEnd = std::min(text.find(' ', at), text.size());
                const std::size_t chunkEnd = std::min(text.find_first_not_of(' ', wordEnd), text.size());
                chunk = text.substr(at, chunkEnd - at);
                const std::string word = text.substr(at, wordEnd - at);
                at = chunkEnd;
                int wordWidth = 0;
                TTF_SizeUTF8(font, word.c_str(), &wordWidth, nullptr);
                // Only the word is measured, so trailing spaces may hang past the limit. With
                // maxWidth 100, a line at 80 and a word of 30 break; a line without pieces takes
                // any word, which avoids a blank line before an overlong one.
                if (!lines.back().pieces.empty() && lines.back().width + wordWidth > maxWidth) {
                    lines.emplace_back();
                    lines.back().emptyHeight = TTF_FontHeight(font);
                }
            } else {
                at = text.size();
            }
            // Rendered in white because only the alpha is used later, as coverage; the run's
            // colour is applied while blending.
            SDL_Surface* s = TTF_RenderUTF8_Blended(font, chunk.c_str(), SDL_Color{255, 255, 255, 255});
            if (!s) continue;
            Line& line = lines.back();
            line.pieces.push_back({s, style.color, TTF_FontAscent(font)});
            line.width += s->w;
            line.ascent = std::max(line.ascent, TTF_FontAscent(font));
            line.descent = std::max(line.descent, s->h - TTF_FontAscent(font));
        }
    };
    for (const TextRun& run : runs) {
        std::size_t start = 0;
        while (true) {
            const std::size_t nl = run.text.find('\n', start);
            addPiece(run.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start), run.style);
            if (nl == std::string::npos) break;
            lines.emplace_back();
            start = nl + 1;
        }
    }

    Bitmap out;
    for (const Line& line : lines) {
        out.width = std::max(out.width, line.width);
        out.height += line.pieces.empty() ? line.emptyHeight : line.ascent + line.descent;
    }
    if (out.width == 0 || out.height == 0) {
        for (Line& line : lines)
            for (Piece& p : line.pieces) SDL_FreeSurface(p.surface);
        return {};
    }
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);

    int top = 0;
    for (Line& line : lines) {
        // In a bitmap 200 wide, a line of 120 starts at 40 when centred and at 80 when aligned
        // right.
        int x = alignment == 1 ? (out.width - line.width) / 2 : alignment == 2 ? out.width - line.width : 0;
        for (Piece& p : line.pieces) {
            // In this format alpha is the top eight bits of each 32-bit pixel, which the shift by
            // 24 below relies on.
            SDL_Surface* s = SDL_ConvertSurfaceFormat(p.surface, SDL_PIXELFORMAT_ARGB8888, 0);
            if (s) {
                SDL_LockSurface(s);
                const int y0 = top + line.ascent - p.ascent;  // pieces share the line's baseline
                for (int sy = 0; sy < s->h; ++sy) {
                    const int oy = y0 + sy;
                    if (oy < 0 || oy >= out.height) continue;
                    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + sy * s->pitch);
                    for (int sx = 0; sx < s->w; ++sx) {
                        const int ox = x + sx;
                        if (ox < 0 || ox >= out.width) continue;
                        const float coverage = static_cast<float>(row[sx] >> 24) / 255.0f * p.color.a;
                        // Besides saving work, this keeps the division by a below from dividing by
                        // zero.
                        if (coverage <= 0) continue;
                        std::uint8_t* d = &out.pixels[(static_cast<std::size_t>(oy) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(ox)) * 4];
                        // Straight-alpha "over" onto what earlier pieces left.
                        const float da = static_cast<float>(d[3]) / 255.0f;
                        // Half coverage over a pixel of alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
                        const float a = coverage + da * (1 - coverage);
                        const float src[3] = {p.color.r, p.color.g, p.color.b};
                        for (int k = 0; k < 3; ++k)
                            d[k] = ToByte((src[k] * coverage + static_cast<float>(d[k]) / 255.0f * da * (1 - coverage)) / a);
                        d[3] = ToByte(a);
                    }
                }
                SDL_UnlockSurface(s);
                SDL_FreeSurface(s);
            }
            // Advances by the original surface's width, so a piece that failed to convert still
            // keeps its space.
            x += p.surface->w;
            SDL_FreeSurface(p.surface);
            p.surface = nullptr;
        }
        // Must match the height sum that sized the bitmap, or later lines would drift or be cut
        // off.
        top += line.pieces.empty() ? line.emptyHeight : line.ascent + line.descent;
    }
    return out;
}

}  // namespace Engine
