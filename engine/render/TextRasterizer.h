#pragma once
// Turns styled text runs into an RGBA bitmap with SDL2_ttf: DejaVu Sans for text, Cherry Bomb for
// display runs (titles and buttons).
// Works without a window or GL context, so layout can be checked headless.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/RichTextParser.h"

namespace Engine {

/// An RGBA8 image, first row at the top.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

class TextRasterizer {
public:
    /// Opens fonts from `fontDirectory` (DejaVuSans.ttf, DejaVuSans-Bold.ttf) and display runs from
    /// `displayFontFile`; throws EngineError naming the file when one cannot be opened.
    explicit TextRasterizer(std::string fontDirectory = DefaultFontDirectory(),
                            std::string displayFontFile = DefaultDisplayFontFile());
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    static std::string DefaultFontDirectory();
    /// The display face of the Debian package fonts-cherrybomb.
    static std::string DefaultDisplayFontFile();
    /// Width in pixels that Render would give the runs on one line (no wrapping).
    int MeasureWidth(const std::vector<TextRun>& runs, float scale);
    /// `scale`, or a smaller one at which the runs' widest line fits `width` pixels (with a margin for
    /// the rounding of font sizes to whole pixels).
    float ScaleToFit(const std::vector<TextRun>& runs, float scale, float width);

    /// Renders runs (sizes multiplied by `scale`) into one bitmap; '\n' starts a new line and lines
    /// are aligned within the widest (0 left, 1 centre, 2 right). With a positive `maxWidth` (pixels),
    /// words that would cross it move to a new line; a single word wider than that stays whole.
    /// Empty text gives an empty bitmap.
    Bitmap Render(const std::vector<TextRun>& runs, float scale, int alignment, int maxWidth = 0);

private:
    struct FontHandle;
    enum class Face { Regular, Bold, Display };
    static Face FaceOf(const TextStyle& style);
    /// The face, set to `pixelSize`; valid until the next call.
    FontHandle& Font(int pixelSize, Face face);

    std::string directory_;
    std::string displayFile_;
    std::map<Face, std::unique_ptr<FontHandle>> fonts_;
};

}  // namespace Engine
