#include "engine/render/JoystickPad.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/input/InputModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"

namespace Engine {
namespace {

// Size of the knob against the ring.
constexpr float kKnobShare = 0.45f;

const Input::Finger* FindFinger(int id) {
    for (const Input::Finger& f : Input::InputModule::Current().Fingers())
        if (f.id == id) return &f;
    return nullptr;
}

// Puts `rect` as a square of half-size `half` (pixels) around `centre` (screen pixels), in its parent.
void PlaceSquare(RectTransform& rect, const Vector2& centre, float half) {
    const Entity& e = rect.GetEntity();
    const float scale = std::max(CanvasScaleOf(e), 1e-6f);
    Rect parent{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    if (const Transform* p = e.GetTransform().Parent())
        if (const auto* pr = p->GetEntity().GetComponent<RectTransform>()) parent = pr->ScreenRect();
    rect.anchorMin = rect.anchorMax = {0, 0};
    const Vector2 local{(centre.x - parent.x) / scale, (centre.y - parent.y) / scale};
    rect.offsetMin = local - Vector2(half / scale);
    rect.offsetMax = local + Vector2(half / scale);
}

}  // namespace

float JoystickPad::Horizontal() const {
    return Input::Joystick().Horizontal();
}
float JoystickPad::Vertical() const {
    return Input::Joystick().Vertical();
}

Vector2 JoystickPad::Centre() const {
    if (finger_) return centre_;
    return {restAnchor.x * static_cast<float>(Screen::Width()),
            restAnchor.y * static_cast<float>(Screen::Height())};
}

float JoystickPad::RadiusInPixels() const {
    const RectTransform* ring = base.Get();
    return radius * (ring ? CanvasScaleOf(ring->GetEntity()) : 1.0f);
}

void JoystickPad::OnActivated() {
    Place();
}

void JoystickPad::OnDeactivated() {
    // A stick that is no longer on screen must not keep the character walking.
    if (finger_) Input::Joystick().Release();
    finger_.reset();
}

void JoystickPad::OnFrame() {
    if (finger_) {
        const Input::Finger* f = FindFinger(*finger_);
        if (!f) {
            Input::Joystick().Release();
            finger_.reset();
        } else if (f->screenPosition != last_) {
            last_ = f->screenPosition;
            const Vector2 drag = last_ - centre_;
            Input::Joystick().SetFromDrag(drag.x, drag.y, RadiusInPixels());
        }
    }
    if (!finger_) {
        // The space bar is a finger without a place on screen: it cannot hold the stick.
        for (const Input::Finger& f : Input::InputModule::Current().Fingers()) {
            if (f.id == Input::kKeyboardFinger) continue;
            finger_ = f.id;
            centre_ = f.startScreenPosition;
            last_ = f.screenPosition;
            if (last_ != centre_) {
                const Vector2 drag = last_ - centre_;
                Input::Joystick().SetFromDrag(drag.x, drag.y, RadiusInPixels());
            }
            break;
        }
    }
    Place();
}

void JoystickPad::Place() const {
    const bool shown = finger_.has_value() || !hideWhenIdle;
    const float r = RadiusInPixels();
    const Vector2 centre = Centre();
    if (RectTransform* ring = base.Get()) {
        ring->GetEntity().SetActive(shown);
        PlaceSquare(*ring, centre, r);
    }
    if (RectTransform* k = knob.Get()) {
        k->GetEntity().SetActive(shown);
        const Vector2 at = centre + Vector2(Horizontal(), Vertical()) * r;
        PlaceSquare(*k, at, r * kKnobShare);
    }
}

void JoystickPad::Register(TypeRegistry& r) {
    r.Component<JoystickPad>("Engine.JoystickPad")
        .Field("radius", &JoystickPad::radius, FieldRange::Positive())
        .Field("restAnchor", &JoystickPad::restAnchor)
        .Field("hideWhenIdle", &JoystickPad::hideWhenIdle)
        .Field("base", &JoystickPad::base)
        .Field("knob", &JoystickPad::knob);
}

}  // namespace Engine
