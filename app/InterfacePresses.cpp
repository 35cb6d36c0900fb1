#include "app/InterfacePresses.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Ui.h"

namespace Slicefall {
namespace {

// Whether the finger at `pixel` is still over the button it pressed (and nothing drawn above it). The
// button's own rectangle counts, not its dip while held: a finger near its edge stays on it.
bool StillOn(const Engine::SceneManager& scenes, const Engine::Handle<Engine::Button>& pressed, const Engine::Vector2& pixel) {
    Engine::Button* button = pressed.Get();
    if (!button) return false;
    const bool held = button->IsHeldDown();
    button->SetHeldDown(false);
    const bool on = Engine::HitTestButtons(scenes, pixel) == button;
    button->SetHeldDown(held);
    return on;
}

}  // namespace

Engine::Input::InputModule::HandlerId RouteFingerPressesToButtons(Engine::Input::InputModule& input,
                                                                   const Engine::SceneManager& scenes,
                                                                   std::function<float()> pixelsPerUnit) {
    return input.AddFingerDown([&input, &scenes, pixelsPerUnit = std::move(pixelsPerUnit)](const Engine::Input::Finger& finger) {
        if (finger.id == Engine::Input::kKeyboardFinger) return;
        const auto toPixel = [pixelsPerUnit](const Engine::Vector2& at) { return at * (pixelsPerUnit ? pixelsPerUnit() : 1.0f); };
        const Engine::Vector2 pixel = toPixel(finger.screenPosition);
        // The interface lies over the world: a finger on a button is the button's alone, so it neither
        // starts the game nor drops the knife. The button dips while held and fires when the finger is
        // lifted on it; slid off, the press is cancelled.
        if (Engine::Button* button = Engine::HitTestButtons(scenes, pixel)) {
            const Engine::Handle<Engine::Button> pressed(button);
            button->SetHeldDown(true);
            const auto release = [pressed] {
                if (Engine::Button* b = pressed.Get()) b->SetHeldDown(false);
            };
            input.ClaimFinger(finger.id, {
                .moved = [&scenes, pressed, toPixel, release](const Engine::Input::Finger& f) {
                    if (!StillOn(scenes, pressed, toPixel(f.screenPosition))) release();
                },
                .lifted = [&scenes, pressed, toPixel, release](const Engine::Input::Finger& f) {
                    Engine::Button* b = pressed.Get();
                    const bool fires = b && b->IsHeldDown() && StillOn(scenes, pressed, toPixel(f.screenPosition));
                    release();
                    if (fires) b->Press();
                }});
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
