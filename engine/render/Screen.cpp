/*
 * Keeps one process-wide drawable size and set of insets, limits both as they are stored, and
 * works out the safe area afresh on each request, so a change of size needs no extra step.
 */
#include "engine/render/Screen.h"

#include <algorithm>

namespace Engine {
namespace {
// The desktop default: a portrait window.
int gWidth = 540;
int gHeight = 960;
ScreenInsets gInsets;
}  // namespace

int Screen::Width() { return gWidth; }
int Screen::Height() { return gHeight; }

void Screen::SetSize(int width, int height) {
    gWidth = std::max(1, width);
    gHeight = std::max(1, height);
}

Rect Screen::SafeArea() { return SafeAreaOf(gWidth, gHeight, gInsets); }
const ScreenInsets& Screen::Insets() { return gInsets; }

void Screen::SetInsets(const ScreenInsets& insets) {
    gInsets = {std::max(0.0f, insets.left), std::max(0.0f, insets.right), std::max(0.0f, insets.top),
               std::max(0.0f, insets.bottom)};
}

Rect SafeAreaOf(int width, int height, const ScreenInsets& insets) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The far edge is clamped to no less than x0, so overlapping insets give zero width: at width
    // 100, left 70 and right 50 both edges land on 70.
    const float x0 = std::clamp(insets.left, 0.0f, w), x1 = std::clamp(w - insets.right, x0, w);
    const float y0 = std::clamp(insets.bottom, 0.0f, h), y1 = std::clamp(h - insets.top, y0, h);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace Engine
