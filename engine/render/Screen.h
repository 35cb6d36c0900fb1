#pragma once
// Screen: the drawable size in pixels and its safe area (the part not covered by notches or rounded
// corners). Coordinates have their origin at the bottom-left corner, y up. The window (or a test) sets it.
#include "engine/core/Math.h"

namespace Engine {

/// Pixels cut off each edge of the screen by hardware (a notch, a home indicator, rounded corners).
struct ScreenInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};

class Screen {
public:
    /// Drawable width and height in pixels.
    static int Width();
    static int Height();
    static void SetSize(int width, int height);
    /// The safe area in pixels: the full screen minus the insets, never negative in size.
    static Rect SafeArea();
    static const ScreenInsets& Insets();
    static void SetInsets(const ScreenInsets& insets);
};

/// The safe area of a `width` x `height` screen with `insets` removed; empty when the insets cover it.
Rect SafeAreaOf(int width, int height, const ScreenInsets& insets);

}  // namespace Engine
