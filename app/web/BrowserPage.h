#pragma once
// What the browser build asks of its page: the screen's safe area, the phone's vibration motor, and
// saving the data folder to IndexedDB.
#include <string>

#include "engine/render/Screen.h"

namespace Slicefall {

/// The safe area's insets (CSS env(safe-area-inset-*), read from the page's #safe element) in CSS pixels.
Engine::ScreenInsets PageSafeAreaInsets();
/// Vibrates for `milliseconds` where the phone can (navigator.vibrate); elsewhere nothing happens.
void PageVibrate(int milliseconds);
/// Asks the page to copy the data folder to IndexedDB now (the page's slicefallSaveProgress); the copy
/// completes a few milliseconds later, after this frame.
void PageSaveProgress();
/// Why the page's latest copy to IndexedDB failed (its slicefallProgress.problem); empty while all is well.
std::string PageSaveProblem();

}  // namespace Slicefall
