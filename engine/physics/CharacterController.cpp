/*
 * Moves a capsule through the physics world by sweeping it, stopping a skin short of each solid
 * hit and sliding the rest of the offset along the surface. Move syncs the world, sweeps the
 * collider's own built shape through a filtering callback, then stores flags, grounded state and
 * velocity for the getters. One settings check serves the constructor, SetSettings while in a
 * world, and activation through CheckSettings.
 */
#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Time.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SettingChecks.h"

namespace Engine {
namespace {
constexpr int kMaxSlides = 4;
// A rest no longer than this ends the slide loop, which also keeps the division by its length away
// from zero.
constexpr float kMinMove = 1e-6f;

// The closest solid hit of a sweep, ignoring the mover itself, triggers, layers it does not collide
// with, and surfaces it is already leaving (so it can always step out of a touch).
class SweepCallback : public btCollisionWorld::ClosestConvexResultCallback {
public:
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self, int layer,
                  const PhysicsWorld& world)
        : ClosestConvexResultCallback(from, to), self_(self), layer_(layer), world_(world), dir_((to - from).normalized()) {}

    // Replaces Bullet's own group and mask test. The user index must be read before the user
    // pointer is cast, since it tells which record type the pointer holds; objects of any other
    // kind are passed through.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self_) return false;
        if (o->getUserIndex() == detail::kColliderObject) {
            const Collider& c = *static_cast<const detail::ColliderRecord*>(o->getUserPointer())->owner;
            if (c.IsTrigger()) return false;
            return world_.LayersCollide(layer_, c.GetEntity().Layer());
        }
        if (o->getUserIndex() == detail::kBodyObject) {
            const auto& rb = *static_cast<const detail::BodyRecord*>(o->getUserPointer());
            // A body without solids has nothing to stop the capsule. Otherwise the layer of the
            // body's own entity decides, not those of the colliders joined to it.
            if (rb.solids.empty()) return false;
            return world_.LayersCollide(layer_, rb.owner->GetEntity().Layer());
        }
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Returning the current closest fraction leaves the best hit as it was, so the sweep goes
        // on looking. On a floor with normal (0, 1, 0), a move straight up gives 1 and a level
        // move gives 0; both ignore the floor.
        if (n.dot(dir_) >= 0) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }

private:
    const btCollisionObject* self_;
    int layer_;
    const PhysicsWorld& world_;
    btVector3 dir_;
};
}  // namespace

namespace {
// What is wrong with the mover's settings, as (field, problem), or nothing; the same rules for code and content.
std::optional<std::pair<const char*, std::string>> FindProblem(const CharacterControllerDef& d) {
    // The comparisons are written as !(x > 0) so that NaN fails them too. The centre is not
    // covered here because the Collider base checks it.
    const char* kRule = "radius must be positive, height and skin width non-negative, all finite";
    if (!std::isfinite(d.radius) || !(d.radius > 0)) return std::pair{"shape.radius", std::string(kRule)};
    if (!std::isfinite(d.height) || !(d.height >= 0)) return std::pair{"shape.height", std::string(kRule)};
    if (!std::isfinite(d.skinWidth) || !(d.skinWidth >= 0)) return std::pair{"shape.skinWidth", std::string(kRule)};
    if (auto problem = detail::FiniteProblem(d.slopeLimit, "slope limit")) return std::pair{"shape.slopeLimit", *problem};
    return std::nullopt;
}
}  // namespace

CharacterController::CharacterController(CharacterControllerDef def) : Collider(false, def.center), def_(def) {
    if (auto problem = FindProblem(def)) throw EngineError("character controller: " + problem->second);
}

// Checks before assigning, so a refused definition leaves the old settings whole. Outside a world
// nothing is checked until activation.
void CharacterController::SetSettings(const CharacterControllerDef& def) {
    if (InWorld())
        if (auto problem = FindProblem(def)) throw EngineError("character controller: " + problem->second);
    // The incoming centre is dropped: the live one belongs to the base class and changes through
    // SetCenter.
    const Vector3 center = def_.center;
    def_ = def;
    def_.center = center;
    ShapeChanged();
}

void CharacterController::CheckSettings() const {
    Collider::CheckSettings();
    if (auto problem = FindProblem(def_)) detail::ThrowBadSetting(*this, problem->first, problem->second);
}

// Bullet's capsule height excludes the caps, so the diameter is taken off. Radius 0.5 and height 2
// give a cylinder of 1 at unit scale; with scale (2, 1, 1) the radius is 1 and the cylinder 0, a
// sphere.
BuiltShape CharacterController::BuildShape(const Vector3& scale) const {
    const float r = def_.radius * std::max(scale.x, scale.z);
    const float cylinder = std::max(def_.height * scale.y - 2 * r, 0.0f);
    return {nullptr, std::make_unique<btCapsuleShape>(std::max(r, 1e-4f), cylinder)};
}

unsigned CharacterController::Move(const Vector3& offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z))
        throw EngineError("character controller on '" + GetEntity().Name() + "': move offset must be finite");
    Transform& t = GetTransform();
    flags_ = kCollidedNone;
    PhysicsWorld* world = World();
    if (!world || !IsActiveAndEnabled()) {
        // Not in the world: nothing to collide with.
        t.SetPosition(t.Position() + offset);
        grounded_ = false;
        return flags_;
    }
    // Must precede the shape lookup and the sweeps, which would otherwise work from stale state.
    world->SyncTransforms();
    const auto* capsule = dynamic_cast<const btConvexShape*>(world->ColliderShape(RecordHandle()));
    if (!capsule) throw EngineError("character controller on '" + GetEntity().Name() + "': no shape");

    // The slope limit becomes the least upward part a ground normal may have: 45 degrees gives
    // about 0.707. Clamping to 0 to 90 keeps the cosine from going meaningfully below zero.
    const float groundCos = std::cos(glm::radians(std::clamp(def_.slopeLimit, 0.0f, 90.0f)));
    const btQuaternion rot = detail::ToBt(t.Rotation());
    const Vector3 start = t.TransformPoint(Center());
    Vector3 centre = start;
    Vector3 remaining = offset;
    for (int i = 0; i < kMaxSlides && glm::length(remaining) > kMinMove; ++i) {
        const float length = glm::length(remaining);
        const Vector3 dir = remaining / length;
        const btVector3 from = detail::ToBt(centre), to = detail::ToBt(centre + remaining);
        // A new callback for each pass, because its closest fraction and direction belong to one
        // sweep.
        SweepCallback cb(from, to, world->ColliderObject(RecordHandle()), GetEntity().Layer(), *world);
        world->Bullet().convexSweepTest(capsule, btTransform(rot, from), btTransform(rot, to), cb);
        if (!cb.hasHit()) {
            centre += remaining;
            break;
        }
        const Vector3 n = glm::normalize(detail::FromBt(cb.m_hitNormalWorld));
        // Stop a skin short of the surface, measured along the normal.
        const float along = -glm::dot(dir, n);
        // Backing off along the path by skin / along leaves a gap of one skin along the normal.
        // With skin 0.02, a head-on hit backs off 0.02 and a hit with along 0.5 backs off 0.04.
        // Near-grazing hits skip the division, which would blow up.
        const float back = along > 1e-4f ? def_.skinWidth / along : 0.0f;
        // Clamped at zero so a capsule already within the skin stays put instead of moving
        // backwards.
        const float travel = std::max(cb.m_closestHitFraction * length - back, 0.0f);
        centre += dir * travel;
        // At the 45 degree limit a flat floor (n.y = 1) is below, a 60 degree slope (0.5) is a
        // side and a flat ceiling (-1) is above. Flags add up over the passes.
        if (n.y >= groundCos) flags_ |= kCollidedBelow;
        else if (n.y <= -groundCos) flags_ |= kCollidedAbove;
        else flags_ |= kCollidedSides;
        remaining -= dir * travel;
        // Slide: drop the part of the rest that pushes into the surface.
        const float into = glm::dot(remaining, n);
        // With (1, -1, 0) left over a floor of normal (0, 1, 0), into is -1 and (1, 0, 0) remains.
        if (into < 0) remaining -= n * into;
    }
    const Vector3 moved = centre - start;
    // Adds the centre's displacement rather than assigning the centre, since the entity's origin
    // may lie elsewhere.
    t.SetPosition(t.Position() + moved);
    // A level move over a flat floor does not set this, because the callback ignores surfaces the
    // motion runs along; the offset needs a downward part.
    grounded_ = (flags_ & kCollidedBelow) != 0;
    const float dt = Time::DeltaTime();
    velocity_ = dt > 0 ? moved / dt : Vector3(0);
    return flags_;
}

}  // namespace Engine
