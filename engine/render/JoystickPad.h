#pragma once
// JoystickPad: the virtual joystick on screen. A finger that goes down while none is tracked becomes
// the stick: where it went down is the centre and its drag sets the input module's joystick axes;
// lifting it centres them. Scripted axes (headless runs) are left alone until a tracked finger moves.
// Optional base and knob rectangles show the stick; they are placed in their parents' rectangles, and
// the stick's centre is kept where its ring fits inside the pad's own rectangle, when it has one.
#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class RectTransform;
class TypeRegistry;

class JoystickPad : public Behaviour {
public:
    /// Full deflection in canvas units of the base's canvas (pixels without one).
    float radius = 90;
    /// Where the stick rests while no finger holds it, as fractions of the screen.
    Vector2 restAnchor{0.5f, 0.18f};
    /// Whether the base and knob are hidden while no finger drags the stick (held still, or not held).
    bool hideWhenIdle = false;
    /// The stick's ring and its knob; either may be left unset.
    Handle<RectTransform> base;
    Handle<RectTransform> knob;

    /// The joystick's axes (the input module's), each from -1 to 1.
    float Horizontal() const;
    float Vertical() const;
    /// Whether a finger holds the stick now.
    bool IsHeld() const { return finger_.has_value(); }
    /// The stick's centre in screen pixels: where the finger went down, else the rest position.
    Vector2 Centre() const;

    void OnFrame() override;
    /// Names its fields and operations for content.
    static void Register(TypeRegistry& registry);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    float RadiusInPixels() const;
    void Place();

    std::optional<int> finger_;
    bool dragged_ = false;  // the holding finger has moved off its centre
    Vector2 centre_{0, 0};
    Vector2 last_{0, 0};
};

}  // namespace Engine
