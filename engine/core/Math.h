#pragma once
// Value types shared by the whole engine: vectors, quaternions, colours, rectangles.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;  // stored (w, x, y, z); identity is Quaternion(1, 0, 0, 0)
using Matrix4 = glm::mat4;

/// A colour of four floats (red, green, blue, alpha).
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    static Color White() { return {1, 1, 1, 1}; }
    static Color Black() { return {0, 0, 0, 1}; }
};

/// A rectangle of four floats: position of its minimum corner and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Euler angles in degrees to a rotation, applied about Z, then X, then Y (the engine's convention).
Quaternion EulerToQuaternion(const Vector3& degrees);
/// The inverse of EulerToQuaternion, each angle in [0, 360).
Vector3 QuaternionToEuler(const Quaternion& q);
/// A rotation whose forward (+Z) looks along `forward` with `up` as close to up as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));

std::string ToString(const Vector3& v);

}  // namespace Engine
