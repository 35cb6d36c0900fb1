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
    const Transform& t = GetTransform();
    const Vector3 eye = t.Position();
    return glm::lookAt(eye, eye + t.Forward(), t.Up());
}

Camera* Camera::MainIn(const SceneManager& scenes) {
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    scenes.ForEachComponent([&](Component& c) {
        auto* cam = dynamic_cast<Camera*>(&c);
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
