// The peer of the windowed memory figure: the program's own window and GL context (the same SDL
// window, the same context attributes, so the same driver), cleared and swapped, nothing else.
// Whatever the driver and SDL cost is in its peak RSS; the game's own share is what lies above it.
// Usage: bench_empty_window [--frames N]
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/Window.h"

int main(int argc, char** argv) {
    int frames = 120;
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) frames = std::atoi(argv[2]);
    if (frames < 1) {
        std::fprintf(stderr, "usage: bench_empty_window [--frames N]\n");
        return 2;
    }
    try {
        Slicefall::Window window({});
        for (int i = 0; i < frames; ++i) {
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
            }
            int w = 0, h = 0;
            window.DrawableSize(w, h);
            glViewport(0, 0, w, h);
            glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            window.Swap();
        }
        std::printf("bench_empty_window: %d frames, %s\n", frames, window.Description().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_empty_window: %s\n", e.what());
        return 1;
    }
    return 0;
}
