#include "app/InterfacePresses.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Ui.h"

namespace Slicefall {

Engine::Input::InputModule::HandlerId RouteFingerPressesToButtons(Engine::Input::InputModule& input,
                                                                   const Engine::SceneManager& scenes,
                                                                   std::function<float()> pixelsPerUnit) {
    return input.AddFingerDown([&input, &scenes, pixelsPerUnit = std::move(pixelsPerUnit)](const Engine::Input::Finger& finger) {
        if (finger.id == Engine::Input::kKeyboardFinger) return;
        const float scale = pixelsPerUnit ? pixelsPerUnit() : 1.0f;
        const Engine::Vector2 pixel = finger.screenPosition * scale;
        // The interface lies over the world: a finger on a button is the button's alone, so it neither
        // starts the game nor drops the knife.
        if (Engine::Button* button = Engine::HitTestButtons(scenes, pixel)) {
            input.ClaimFinger(finger.id);
            button->Press();
            return;
        }
        auto* world = Engine::Runtime::Current().FindModule<Engine::PhysicsWorld>();
        const Engine::Camera* camera = Engine::Camera::MainIn(scenes);
        if (!world || !camera) return;
        const Engine::Ray ray = camera->ScreenPointToRay(pixel);
        world->PointerPress(ray.origin, ray.direction, camera->farClip);
    });
}

}  // namespace Slicefall
