/*
 * Connects C++ to the web page through EM_JS functions, whose bodies run as JavaScript. Each one
 * first checks for the element, browser feature or hook it needs, and without it does nothing or
 * returns 0.
 */
#include "app/web/BrowserPage.h"

#include <emscripten.h>

namespace {

// side: 0 left, 1 right, 2 top, 3 bottom.
EM_JS(double, SafeAreaSide, (int side), {
    const box = document.getElementById('safe');
    if (!box) return 0;
    const style = getComputedStyle(box);
    return parseFloat([style.left, style.right, style.top, style.bottom][side]) || 0;
});

EM_JS(void, VibrateFor, (int milliseconds), {
    if (navigator.vibrate) navigator.vibrate(milliseconds);
});

EM_JS(void, SaveProgressNow, (), {
    if (Module.slicefallSaveProgress) Module.slicefallSaveProgress();
});

// Copies the page's save problem into `out` (at most capacity bytes with the terminating zero).
EM_JS(int, SaveProblemText, (char* out, int capacity), {
    var progress = Module.slicefallProgress;
    if (!progress || !progress.problem) return 0;
    return stringToUTF8(progress.problem, out, capacity);
});

}  // namespace

namespace Slicefall {

Engine::ScreenInsets PageSafeAreaInsets() {
    // parseFloat drops the unit, so a computed "34px" arrives as 34; text such as "auto" gives
    // NaN, which becomes 0.
    return {.left = static_cast<float>(SafeAreaSide(0)), .right = static_cast<float>(SafeAreaSide(1)),
            .top = static_cast<float>(SafeAreaSide(2)), .bottom = static_cast<float>(SafeAreaSide(3))};
}

void PageVibrate(int milliseconds) { VibrateFor(milliseconds); }

void PageSaveProgress() { SaveProgressNow(); }

std::string PageSaveProblem() {
    char text[256];
    const int length = SaveProblemText(text, sizeof text);
    // The count from stringToUTF8 leaves out the terminating zero, so it is at most 255 here. With
    // no problem the buffer stays unwritten, and length 0 keeps it from being read.
    return std::string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

}  // namespace Slicefall
