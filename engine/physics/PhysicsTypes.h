#pragma once
// Value types of the physics bridge: force modes, contact points, the collision record, ray hits,
// record handles and built shapes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class btCollisionShape;
class btTriangleMesh;

namespace Engine {

class Collider;
class Entity;
class Rigidbody;

/// How AddForce and AddTorque treat their argument.
enum class ForceMode {
    Force,           ///< acts over one physics step: velocity change = value * step / mass
    Impulse,         ///< velocity change = value / mass, at once
    Acceleration,    ///< velocity change = value * step, mass ignored
    VelocityChange,  ///< velocity change = value, mass ignored
};

/// Every layer bit set: a ray or query that looks at all layers.
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

/// One point of a solid contact, seen from the side that receives the record.
struct ContactPoint {
    Vector3 point{0, 0, 0};   ///< world position, midway between the two surfaces
    Vector3 normal{0, 1, 0};  ///< unit normal pointing from the other collider towards this one
    float separation = 0;     ///< distance between the surfaces; negative while they overlap
};

/// The contact points of one collision record, held inline so that records copy without touching the
/// heap. Bullet keeps at most four points for a touching pair; should more arrive, the deepest are kept.
class ContactPoints {
public:
    static constexpr std::size_t kCapacity = 4;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    /// The point at `index`; throws EngineError past the end.
    const ContactPoint& operator[](std::size_t index) const;
    const ContactPoint* begin() const { return points_.data(); }
    const ContactPoint* end() const { return points_.data() + count_; }
    /// Adds a point; when full, it takes the place of the shallowest point if it lies deeper.
    void Add(const ContactPoint& point) {
        if (count_ < kCapacity) points_[count_++] = point;
        else Replace(point);
    }
    void clear() { count_ = 0; }

private:
    /// Add when full: the point takes the shallowest one's place if it lies deeper.
    void Replace(const ContactPoint& point);
    std::array<ContactPoint, kCapacity> points_{};
    std::size_t count_ = 0;
};

/// The record handed to collision begin, stay and end. It holds handles, so it can be kept and read
/// later; the accessors fail with a clear error once the object is gone.
struct Collision {
    Handle<Collider> collider;     ///< the other collider
    Handle<Rigidbody> rigidbody;   ///< the other collider's body; empty when it has none
    Handle<Entity> entity;         ///< the entity of that body, or of the other collider when it has none
    ContactPoints contacts;             ///< where the surfaces touch, as the step began
    Vector3 relativeVelocity{0, 0, 0};  ///< velocity of this side minus the other's as they met (when the step began)
    Vector3 impulse{0, 0, 0};           ///< total impulse the solver applied to this side in the step

    /// The other collider; throws MissingReferenceError when it has been destroyed.
    Collider& GetCollider() const;
    /// The entity the record names; throws MissingReferenceError when it has been destroyed.
    Entity& GetEntity() const;
    /// The other body, or null when it has none or it has been destroyed.
    Rigidbody* GetRigidbody() const;
};

/// What a ray found.
struct RaycastHit {
    Collider* collider = nullptr;  ///< the collider hit; valid until the world changes
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 1, 0};
    float distance = 0;
};

/// A body's or collider's place in the world's records: slot and generation, so a stale handle is
/// told apart from the record that took its slot later. The default one names no record.
struct PhysicsHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  // 0: none
    explicit operator bool() const { return generation != 0; }
};

/// A collider's shape as built for one world scale, with the storage a triangle mesh points into.
struct BuiltShape {
    std::unique_ptr<btTriangleMesh> triangles;  // declared first, so it outlives the shape built from it
    std::unique_ptr<btCollisionShape> shape;
};

/// Which sides of a character mover touched something during a move.
enum CollisionFlags : unsigned {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4,
};

}  // namespace Engine
