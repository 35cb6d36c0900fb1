/*
 * Builds the view and projection of a perspective camera, casts rays through screen points and
 * picks the main camera. ScreenPointToRay inverts the product of ProjectionMatrix and ViewMatrix,
 * so a change to either moves the rays with the picture. Main applies MainIn to the current
 * runtime's scenes.
 */
#include "engine/render/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/render/Screen.h"

namespace Engine {

float Camera::Aspect() const {
    if (aspect_) return *aspect_;
    return static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
}

void Camera::SetAspect(float aspect) {
    if (std::isfinite(aspect) && aspect > 0) aspect_ = aspect;
}

Matrix4 Camera::ProjectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), Aspect(), nearClip, farClip);
}

Matrix4 Camera::ViewMatrix() const {
    // The engine's frames have +X right, +Y up, +Z forward; GL's view space looks down -Z. Flipping Z
    // after the inverse pose keeps the camera's own right (Transform::Right) on the screen's right.
    const Transform& t = GetTransform();
    const Matrix4 inversePose = glm::mat4_cast(glm::conjugate(glm::normalize(t.Rotation()))) *
                                glm::translate(Matrix4(1), -t.Position());
    return glm::scale(Matrix4(1), Vector3(1, 1, -1)) * inversePose;
}

Ray Camera::ScreenPointToRay(const Vector2& pixel) const {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    // Maps pixels to -1..1: at width 800, x = 600 gives 0.5.
    const Vector2 ndc{2 * pixel.x / w - 1, 2 * pixel.y / h - 1};
    const Matrix4 inverse = glm::inverse(ProjectionMatrix() * ViewMatrix());
    Vector4 nearPoint = inverse * Vector4(ndc, -1, 1);
    Vector4 farPoint = inverse * Vector4(ndc, 1, 1);
    // Undoing a perspective projection leaves w different from 1, so both points are divided
    // before they are subtracted.
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    return {Vector3(nearPoint), glm::normalize(Vector3(farPoint - nearPoint))};
}

Camera* Camera::MainIn(const SceneManager& scenes) {
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    scenes.ForEachComponent([&](Component& c) {
        auto* cam = dynamic_cast<Camera*>(&c);
        // Returning true continues the walk. The first usable camera is kept as the fallback,
        // while a tagged one ends the search at once.
        if (!cam || !cam->IsActiveAndEnabled()) return true;
        if (!first) first = cam;
        if (cam->GetEntity().CompareTag(kMainCameraTag)) {
            tagged = cam;
            return false;
        }
        return true;
    });
    return tagged ? tagged : first;
}

Camera* Camera::Main() {
    if (!Runtime::HasCurrent()) return nullptr;
    return MainIn(Runtime::Current().Scenes());
}

}  // namespace Engine
