#include "app/InterfacePresses.h"

#include "engine/core/SceneManager.h"
#include "engine/render/Ui.h"

namespace Slicefall {

Engine::Input::InputModule::HandlerId RouteFingerPressesToButtons(Engine::Input::InputModule& input,
                                                                   const Engine::SceneManager& scenes,
                                                                   std::function<float()> pixelsPerUnit) {
    return input.AddFingerDown([&scenes, pixelsPerUnit = std::move(pixelsPerUnit)](const Engine::Input::Finger& finger) {
        if (finger.id == Engine::Input::kKeyboardFinger) return;
        const float scale = pixelsPerUnit ? pixelsPerUnit() : 1.0f;
        Engine::PressButtonAt(scenes, finger.screenPosition * scale);
    });
}

}  // namespace Slicefall
