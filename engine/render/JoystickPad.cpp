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
// Share of the radius a finger moves before it counts as a drag (a press alone shows no stick).
constexpr float kDragShare = 0.12f;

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
    Vector2 at = finger_ ? centre_
                         : Vector2{restAnchor.x * static_cast<float>(Screen::Width()), restAnchor.y * static_cast<float>(Screen::Height())};
    if (const auto* own = GetEntity().GetComponent<RectTransform>()) {
        const Rect area = own->ScreenRect();
        const float r = RadiusInPixels();
        if (area.width >= 2 * r) at.x = std::clamp(at.x, area.x + r, area.x + area.width - r);
        if (area.height >= 2 * r) at.y = std::clamp(at.y, area.y + r, area.y + area.height - r);
    }
    return at;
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
    dragged_ = false;
}

void JoystickPad::OnFrame() {
    if (finger_) {
        const Input::Finger* f = FindFinger(*finger_);
        if (!f) {
            Input::Joystick().Release();
            finger_.reset();
            dragged_ = false;
        } else if (f->screenPosition != last_) {
            last_ = f->screenPosition;
            const Vector2 drag = last_ - Centre();
            Input::Joystick().SetFromDrag(drag.x, drag.y, RadiusInPixels());
        }
    }
    if (!finger_) {
        // The space bar is a finger without a place on screen: it cannot hold the stick.
        for (const Input::Finger& f : Input::InputModule::Current().Fingers()) {
            // Nor can a finger the interface took (a button press).
            if (f.id == Input::kKeyboardFinger || f.claimed) continue;
            finger_ = f.id;
            centre_ = f.startScreenPosition;
            last_ = f.screenPosition;
            if (last_ != centre_) {
                const Vector2 drag = last_ - Centre();
                Input::Joystick().SetFromDrag(drag.x, drag.y, RadiusInPixels());
            }
            break;
        }
    }
    Place();
}

void JoystickPad::Place() {
    const float r = RadiusInPixels();
    if (finger_ && glm::length(last_ - centre_) > r * kDragShare) dragged_ = true;
    const bool shown = (finger_ && dragged_) || !hideWhenIdle;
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
