/*
 * Takes the light's direction from its transform and asks the scene manager for the first active
 * light.
 */
#include "engine/render/Light.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

namespace Engine {

Vector3 Light::Direction() const { return glm::normalize(GetTransform().Forward()); }

Light* Light::FirstIn(const SceneManager& scenes) { return scenes.FindFirstActive<Light>(); }

}  // namespace Engine
