/*
 * Converts between Euler angles in degrees, quaternions and look directions. Both Euler
 * conversions rely on the same order, R = Ry * Rx * Rz, so they must change together. Radians are
 * used only internally.
 */
#include "engine/core/Math.h"

#include <cmath>
#include <cstdio>

namespace Engine {

Quaternion EulerToQuaternion(const Vector3& degrees) {
    const Vector3 r = glm::radians(degrees);
    const Quaternion qx = glm::angleAxis(r.x, Vector3(1, 0, 0));
    const Quaternion qy = glm::angleAxis(r.y, Vector3(0, 1, 0));
    const Quaternion qz = glm::angleAxis(r.z, Vector3(0, 0, 1));
    return qy * qx * qz;
}

namespace {
float Wrap360(float deg) {
    float d = std::fmod(deg, 360.0f);
    // fmod keeps the sign, so -90 becomes 270.
    if (d < 0) d += 360.0f;
    // Adding 360 to -0.00001 rounds to 360 itself, which must come out as 0.
    if (d >= 360.0f - 1e-4f) d = 0.0f;
    return d;
}
}  // namespace

Vector3 QuaternionToEuler(const Quaternion& qIn) {
    // Decompose R = Ry * Rx * Rz.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]; element (row 1, col 2) = -sin(x)
    const float sx = -m[2][1];
    float x, y, z;
    if (std::fabs(sx) < 0.99999f) {
        x = std::asin(glm::clamp(sx, -1.0f, 1.0f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near x = 90 or -90 degrees, Y and Z turn about the same axis, so z is fixed at 0 and y
        // takes the whole turn.
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    const float len = glm::length(forwardIn);
    if (len < 1e-6f) return Quaternion(1, 0, 0, 0);
    const Vector3 f = forwardIn / len;
    Vector3 r = glm::cross(upIn, f);
    // The cross product vanishes when up lies along forward; for forward (0, 1, 0) this gives r =
    // (0, 0, 1).
    if (glm::length(r) < 1e-6f) r = glm::cross(Vector3(1, 0, 0), f);
    if (glm::length(r) < 1e-6f) r = Vector3(1, 0, 0);
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

std::string ToString(const Vector3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

}  // namespace Engine
