#pragma once
// Light: a directional light shining along its entity's +Z, with the scene's ambient term.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class SceneManager;
class TypeRegistry;

class Light : public Component {
public:
    Color color = Color::White();
    float intensity = 1.0f;
    /// Light that reaches every surface whatever its facing.
    Color ambient{0.35f, 0.35f, 0.4f, 1};
    /// Whether the light casts shadows, and the largest world box its shadow map covers (the map is
    /// fitted to the shadow casters inside it, so things far away do not blur the shadows).
    bool shadows = true;
    Vector3 shadowAreaMin{-12, -4, -8};
    Vector3 shadowAreaMax{12, 22, 8};

    /// Unit direction the light travels in, world space.
    Vector3 Direction() const;

    /// The first active light in the scenes, or null.
    static Light* FirstIn(const SceneManager& scenes);
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);
};

}  // namespace Engine
