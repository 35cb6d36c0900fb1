#pragma once
// Lets finger presses reach interface buttons: each finger that goes down (touch or mouse, not the
// space bar, which has no place on screen) presses the topmost button under it.
#include <functional>

#include "engine/input/InputModule.h"

namespace Engine {
class SceneManager;
}

namespace Slicefall {

/// Registers the press handler on `input`. `pixelsPerUnit` converts finger positions to drawable
/// pixels (the window's high-DPI scale; 1 headless). The scene manager must outlive the handler.
Engine::Input::InputModule::HandlerId RouteFingerPressesToButtons(Engine::Input::InputModule& input,
                                                                   const Engine::SceneManager& scenes,
                                                                   std::function<float()> pixelsPerUnit);

}  // namespace Slicefall
