#pragma once
// CharacterController: a capsule moved by offsets, sliding along what it hits, that knows whether it
// stands on ground. Other bodies collide with it as with a static collider that follows its transform.
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {

struct CharacterControllerDef {
    float radius = 0.5f;
    float height = 2;          ///< total height including both caps
    Vector3 center{0, 0, 0};   ///< capsule centre in the entity's local space
    float skinWidth = 0.02f;   ///< gap kept between the capsule and what it touches
    float slopeLimit = 45;     ///< degrees; steeper surfaces count as walls, not ground
};

class CharacterController : public Collider {
public:
    explicit CharacterController(CharacterControllerDef def = {});

    /// Moves the entity by `offset` in world units, stopping at and sliding along solid colliders.
    /// Returns which sides touched something.
    unsigned Move(const Vector3& offset);
    /// Whether the last move touched ground below.
    bool IsGrounded() const { return grounded_; }
    /// Flags of the last move.
    unsigned LastFlags() const { return flags_; }
    /// Velocity of the last move (offset travelled / frame time).
    const Vector3& Velocity() const { return velocity_; }

    float Radius() const { return def_.radius; }
    float Height() const { return def_.height; }
    /// The settings as a whole; the centre is the collider's (Center, SetCenter).
    const CharacterControllerDef& Settings() const { return def_; }
    /// Replaces radius, height, skin width and slope limit, checked as the setters of colliders are.
    void SetSettings(const CharacterControllerDef& def);

    BuiltShape BuildShape(const Vector3& scale) const override;
    bool JoinsBodies() const override { return false; }

private:
    void CheckSettings() const override;

    CharacterControllerDef def_;
    bool grounded_ = false;
    unsigned flags_ = kCollidedNone;
    Vector3 velocity_{0, 0, 0};
};

}  // namespace Engine
