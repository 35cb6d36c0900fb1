#pragma once
// The SDL2 window with its OpenGL context (3.3 core, or ES 3.0 where only that exists).
#include <memory>
#include <string>

struct SDL_Window;

namespace Slicefall {

struct WindowDef {
    std::string title = "Slicefall";
    int width = 540;
    int height = 960;
    /// Render without showing anything (SDL's offscreen driver with EGL), for screenshots.
    bool offscreen = false;
    bool vsync = true;
};

class Window {
public:
    /// Opens the window and makes its context current; throws std::runtime_error with SDL's reason.
    explicit Window(const WindowDef& def);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* Sdl() const { return window_; }
    /// Size of the drawable in pixels (larger than the window's on high-DPI screens).
    void DrawableSize(int& width, int& height) const;
    /// Drawable pixels per window coordinate.
    float PixelScale() const;
    void Swap();
    /// Between the desktop's full screen and the window at the size it had before.
    void ToggleFullscreen();
    /// Takes the window off the screen at once (quitting: the teardown that follows is not seen).
    void Hide();
    /// The smallest window the user can make.
    static constexpr int kMinimumWidth = 320, kMinimumHeight = 480;
    /// "OpenGL 3.3 core" or "OpenGL ES 3.0", with the driver's version string.
    const std::string& Description() const { return description_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string description_;
    int windowedWidth_ = 0, windowedHeight_ = 0, windowedX_ = 0, windowedY_ = 0;
};

}  // namespace Slicefall
