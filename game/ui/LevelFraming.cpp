/*
 * Moves a camera until the eight corners of a world box project into a screen rectangle. OnFrame
 * compares the knife height, the rectangle and the screen size with those the last Fit recorded,
 * and calls Fit when one differs. Fit finds the distance by bisection; at each distance tried it
 * slides the camera to centre the picture, as measured by Project.
 */
#include "game/ui/LevelFraming.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Screen.h"
#include "game/levels/Level.h"

namespace GameAssets::Scripts::UI {
namespace {

struct Extent {
    float x0, y0, x1, y1;  // normalised device coordinates
    bool inFront;
};

Extent Project(const Engine::Camera& camera, const std::array<Engine::Vector3, 8>& corners) {
    const Engine::Matrix4 viewProj = camera.ProjectionMatrix() * camera.ViewMatrix();
    // The bounds start inside out, so the first corner sets all four sides.
    Extent e{1e9f, 1e9f, -1e9f, -1e9f, true};
    for (const Engine::Vector3& c : corners) {
        const Engine::Vector4 clip = viewProj * Engine::Vector4(c, 1);
        // One corner at or before the near plane is enough to reject the whole placement.
        if (clip.w <= camera.nearClip) e.inFront = false;
        // Keeps the divisor positive for a corner level with the camera or behind it, so the
        // centring in Fit still gets finite numbers.
        const float w = std::max(clip.w, 1e-4f);
        e.x0 = std::min(e.x0, clip.x / w), e.x1 = std::max(e.x1, clip.x / w);
        e.y0 = std::min(e.y0, clip.y / w), e.y1 = std::max(e.y1, clip.y / w);
    }
    return e;
}

}  // namespace

Engine::Vector3 LevelFraming::BoxMin() const { return {-halfWidth, bottom, -halfDepth}; }

// With the default sizes and a knife at 14, the box runs from y = -0.4 up to 15.8.
Engine::Vector3 LevelFraming::BoxMax(float knifeY) const { return {halfWidth, knifeY + aboveKnife, halfDepth}; }

void LevelFraming::OnActivated() { Fit(); }

void LevelFraming::OnFrame() {
    const auto* level = dynamic_cast<const GameAssets::Scripts::Level::GameLevel*>(&gameLevelSystem->Current());
    // Fit uses the same fallback of 14. The two must agree, or the comparison below would differ
    // on every frame and refit each time.
    const float knifeY = level ? level->KnifeYValue() : 14.0f;
    if (knifeY != knifeY_ || view->ScreenRect() != fittedView_ || Engine::Screen::Width() != fittedWidth_ ||
        Engine::Screen::Height() != fittedHeight_)
        Fit();
}

void LevelFraming::Fit() {
    Engine::Camera& camera = Engine::Require(GetEntity().GetComponent<Engine::Camera>(), this, "camera");
    const auto* level = dynamic_cast<const GameAssets::Scripts::Level::GameLevel*>(&gameLevelSystem->Current());
    // These four are recorded before the size check, so an empty window or view does not bring Fit
    // back on each frame; it is tried again once one of them changes.
    knifeY_ = level ? level->KnifeYValue() : 14.0f;
    fittedView_ = view->ScreenRect();
    fittedWidth_ = Engine::Screen::Width();
    fittedHeight_ = Engine::Screen::Height();
    if (fittedWidth_ <= 0 || fittedHeight_ <= 0 || fittedView_.width <= 0 || fittedView_.height <= 0) return;
    camera.ResetAspect();  // a fixed aspect would stretch the picture on any other window shape

    const Engine::Vector3 lo = BoxMin(), hi = BoxMax(knifeY_);
    std::array<Engine::Vector3, 8> corners;
    // Bits 0, 1 and 2 of i pick the x, y and z side: i = 5 gives (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i) corners[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    const Engine::Vector3 centre = (lo + hi) * 0.5f;
    // The target rectangle in normalised device coordinates.
    const float w = static_cast<float>(fittedWidth_), h = static_cast<float>(fittedHeight_);
    // Maps 0..w to -1..1: a view from x = 480 to 1440 on a screen 1920 wide gives -0.5 to 0.5. The
    // y axis is mapped the same way, without a flip.
    const float tx0 = 2 * fittedView_.x / w - 1, tx1 = 2 * (fittedView_.x + fittedView_.width) / w - 1;
    const float ty0 = 2 * fittedView_.y / h - 1, ty1 = 2 * (fittedView_.y + fittedView_.height) / h - 1;

    Engine::Transform& t = GetTransform();
    const Engine::Vector3 forward = t.Forward(), right = t.Right(), up = t.Up();
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float aspect = camera.Aspect();
    // For a distance, slide the camera sideways and up until the box's picture is centred on the
    // target; the distance is then the smallest at which the picture fits.
    const auto place = [&](float distance) {
        Engine::Vector2 shift{0, 0};
        Extent e{};
        // One slide is not exact, because the corners lie at different depths and shift by
        // different amounts; repeating it shrinks the remainder.
        for (int i = 0; i < 6; ++i) {
            t.SetPosition(centre - forward * distance + right * shift.x + up * shift.y);
            e = Project(camera, corners);
            const float dx = (e.x0 + e.x1) * 0.5f - (tx0 + tx1) * 0.5f;
            const float dy = (e.y0 + e.y1) * 0.5f - (ty0 + ty1) * 0.5f;
            // At this distance, half the picture's height spans distance * tanHalf world units,
            // and half its width that times aspect. Moving the camera right moves the picture
            // left, so a positive error is added.
            shift.x += dx * distance * tanHalf * aspect;
            shift.y += dy * distance * tanHalf;
        }
        return e.inFront && e.x1 - e.x0 <= tx1 - tx0 && e.y1 - e.y0 <= ty1 - ty0;
    };
    float near = 1, far = 400;
    // A distance that fits becomes far, one that does not becomes near. Thirty halvings shrink the
    // 399 units between them to about the limit of float precision. If no distance tried fits, far
    // stays at 400.
    for (int i = 0; i < 30; ++i) {
        const float mid = (near + far) * 0.5f;
        (place(mid) ? far : near) = mid;
    }
    // Testing a distance moves the camera, and the last one tested may not have fitted, so the
    // chosen one is placed again.
    place(far);
}

void LevelFraming::Register(Engine::TypeRegistry& r) {
    r.Component<LevelFraming>("GameAssets.Scripts.UI.LevelFraming")
        .Base<Engine::Behaviour>()
        .Field("gameLevelSystem", &LevelFraming::gameLevelSystem)
        .Field("view", &LevelFraming::view)
        .Field("halfWidth", &LevelFraming::halfWidth)
        .Field("halfDepth", &LevelFraming::halfDepth)
        .Field("aboveKnife", &LevelFraming::aboveKnife)
        .Field("bottom", &LevelFraming::bottom)
        .Operation("Fit", &LevelFraming::Fit);
}

}  // namespace GameAssets::Scripts::UI
