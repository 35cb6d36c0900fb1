#pragma once
// Camera: a perspective view from its entity (looking along the entity's +Z, up along +Y).
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class SceneManager;
class TypeRegistry;

/// A half-line in world space; `direction` has unit length.
struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};
};

class Camera : public Component {
public:
    /// Tag that marks the main camera.
    static constexpr const char* kMainCameraTag = "MainCamera";

    /// Vertical field of view in degrees.
    float fieldOfView = 60.0f;
    float nearClip = 0.1f;
    float farClip = 200.0f;
    /// Colour the view is cleared to.
    Color backgroundColor{0.12f, 0.14f, 0.2f, 1};

    /// Width divided by height: the value set, or the screen's while none is set.
    float Aspect() const;
    /// Fixes the aspect ratio; a value that is not finite and positive is ignored.
    void SetAspect(float aspect);
    /// Returns to following the screen's aspect ratio.
    void ResetAspect() { aspect_.reset(); }
    bool HasFixedAspect() const { return aspect_.has_value(); }

    Matrix4 ProjectionMatrix() const;
    /// World to camera space: the camera looks down -Z in view space, as GL expects, with its own
    /// right (+X of its entity) to the right of the screen.
    Matrix4 ViewMatrix() const;
    /// The ray from the near plane through a screen point (pixels from the bottom-left corner).
    Ray ScreenPointToRay(const Vector2& pixel) const;

    /// The first active camera tagged "MainCamera" in the current runtime's scenes, else the first
    /// active camera; null when there is none.
    static Camera* Main();
    /// The same search over a given set of scenes.
    static Camera* MainIn(const SceneManager& scenes);
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);

private:
    std::optional<float> aspect_;
};

}  // namespace Engine
