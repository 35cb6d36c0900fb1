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

}  // namespace

namespace Slicefall {

Engine::ScreenInsets PageSafeAreaInsets() {
    return {.left = static_cast<float>(SafeAreaSide(0)), .right = static_cast<float>(SafeAreaSide(1)),
            .top = static_cast<float>(SafeAreaSide(2)), .bottom = static_cast<float>(SafeAreaSide(3))};
}

void PageVibrate(int milliseconds) { VibrateFor(milliseconds); }

void PageSaveProgress() { SaveProgressNow(); }

}  // namespace Slicefall
