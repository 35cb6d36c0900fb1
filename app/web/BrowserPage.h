#pragma once
// What the browser build asks of its page: the screen's safe area and the phone's vibration motor.
#include "engine/render/Screen.h"

namespace Slicefall {

/// The safe area's insets (CSS env(safe-area-inset-*), read from the page's #safe element) in CSS pixels.
Engine::ScreenInsets PageSafeAreaInsets();
/// Vibrates for `milliseconds` where the phone can (navigator.vibrate); elsewhere nothing happens.
void PageVibrate(int milliseconds);

}  // namespace Slicefall
