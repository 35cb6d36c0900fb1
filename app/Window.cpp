#include "app/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <stdexcept>

namespace Slicefall {
namespace {

void RequestContext(bool es) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    // Only what the renderer uses: colour and depth, no stencil and no multisampling (a software
    // driver keeps every extra sample in memory). No alpha channel either: the screen is opaque, and
    // a compositor could show the desktop through pixels that blending left translucent.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
}

}  // namespace

Window::Window(const WindowDef& def) {
    if (def.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start video: ") + SDL_GetError());

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (def.offscreen) flags |= SDL_WINDOW_HIDDEN;
    std::string lastError;
    for (bool es : {false, true}) {
        RequestContext(es);
        window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width, def.height,
                                   flags);
        if (!window_) {
            lastError = SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            description_ = std::string(es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " (" +
                           reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ")";
            break;
        }
        lastError = SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open an OpenGL 3.3 or ES 3.0 window: " + lastError);
    }
    SDL_GL_MakeCurrent(window_, context_);
    // The interface's smallest layout (480 by 960 canvas units) still reads at half size.
    SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
    // Adaptive vsync where offered, plain vsync otherwise.
    if (def.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!def.vsync) SDL_GL_SetSwapInterval(0);
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

float Window::PixelScale() const {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    DrawableSize(dw, dh);
    return w > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f;
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

void Window::ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) {
        // Remembered, since leaving the desktop full screen does not give every window manager the
        // window's size back.
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    if (windowedWidth_ > 0 && windowedHeight_ > 0) {
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    }
}

void Window::Hide() { SDL_HideWindow(window_); }

}  // namespace Slicefall
