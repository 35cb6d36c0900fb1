#pragma once
// Lets finger presses reach what is under them: each finger that goes down (touch or mouse, not the
// space bar, which has no place on screen) on an interface button holds the topmost one down and is
// then the button's alone (claimed: later finger handlers, the held pointer and its release never see
// it); lifted on that button it presses it once, slid off it the press is cancelled;
// when no button is there, a ray from the main camera delivers the pointer-press moment to the
// behaviours of the first collider it meets (when the runtime has a physics world).
#include <functional>

#include "engine/input/InputModule.h"

namespace Engine {
class SceneManager;
}

namespace Slicefall {

/// Registers the press handler on `input`; register it before any game handler, since a claimed finger
/// is still told to the handlers added before it. `pixelsPerUnit` converts finger positions to drawable
/// pixels (the window's high-DPI scale; 1 headless). The scene manager must outlive the handler.
Engine::Input::InputModule::HandlerId RouteFingerPressesToButtons(Engine::Input::InputModule& input,
                                                                   const Engine::SceneManager& scenes,
                                                                   std::function<float()> pixelsPerUnit);

}  // namespace Slicefall
