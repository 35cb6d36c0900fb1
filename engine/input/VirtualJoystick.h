#pragma once
// VirtualJoystick: the on-screen stick's two axes, each from -1 to 1. Headless it is scripted; the
// window drives it from a drag (drawn and wired by the app).
namespace Engine::Input {

class VirtualJoystick {
public:
    /// Left -1 to right 1.
    float Horizontal() const { return horizontal_; }
    /// Down -1 to up 1.
    float Vertical() const { return vertical_; }
    /// Sets both axes, each clamped to -1..1; a value that is not a number counts as 0.
    void SetAxes(float horizontal, float vertical);
    /// Sets the axes from a drag of `dx`, `dy` pixels away from the stick's centre, `radius` pixels
    /// being a full deflection; a longer drag is cut to the circle.
    void SetFromDrag(float dx, float dy, float radius);
    /// Back to the centre.
    void Release() { horizontal_ = vertical_ = 0; }

private:
    float horizontal_ = 0;
    float vertical_ = 0;
};

}  // namespace Engine::Input
