#pragma once
// Internal: conversions between engine math and Bullet, and what a Bullet object stands for.
#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"

namespace Engine::detail {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

/// Tag kept in a Bullet object's user index: which engine object its user pointer is.
enum ObjectKind : int { kNoKind = 0, kColliderObject = 1, kBodyObject = 2 };

}  // namespace Engine::detail
