/*
 * Describes the physics components to the type registry, tying each name used by content to a
 * member pointer or a getter and setter pair. Plain settings structs become records, and a
 * component then exposes its struct as a single field. Registration runs from the parts to the
 * whole: a record or enum comes before the type whose field holds it, and Collider before the
 * types that name it as base.
 */
#include "engine/physics/PhysicsRegistration.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

// Content sets settings through the components' own getters and setters. It does so before a component
// first activates, when the setters keep what they are given: the component checks it as it activates.
void RegisterPhysicsTypes(TypeRegistry& r) {
    constexpr FieldRange kPositive = FieldRange::Positive();
    // Zero is a real setting for these fields: a drag of 0, for instance, gives a damping of 0 in
    // PhysicsWorld::ApplyPending.
    constexpr FieldRange kNonNegative = FieldRange::NonNegative();
    // Mass excludes zero because Bullet takes a zero mass as immovable, which
    // PhysicsWorld::Refresh reserves for kinematic bodies. The constraints are a mask of freeze
    // bits, so they carry no range.
    r.Record<RigidbodyDef>("Engine.RigidbodyDef")
        .Field("mass", &RigidbodyDef::mass, kPositive)
        .Field("drag", &RigidbodyDef::drag, kNonNegative)
        .Field("angularDrag", &RigidbodyDef::angularDrag, kNonNegative)
        .Field("useGravity", &RigidbodyDef::useGravity)
        .Field("isKinematic", &RigidbodyDef::isKinematic)
        .Field("constraints", &RigidbodyDef::constraints);
    r.Component<Rigidbody>("Engine.Rigidbody")
        .Field("settings", &Rigidbody::Settings, &Rigidbody::SetSettings)
        .Operation("SetKinematic", &Rigidbody::SetKinematic)
        .Operation("SetUseGravity", &Rigidbody::SetUseGravity);

    // The center is in the entity's local space; ShapePose puts it through the transform.
    r.Abstract<Collider>("Engine.Collider")
        .Base<Component>()
        .Field("isTrigger", &Collider::IsTrigger, &Collider::SetTrigger)
        .Field("center", &Collider::Center, &Collider::SetCenter);
    r.Component<BoxCollider>("Engine.BoxCollider").Base<Collider>().Field("size", &BoxCollider::Size, &BoxCollider::SetSize, kPositive);
    r.Component<SphereCollider>("Engine.SphereCollider")
        .Base<Collider>()
        .Field("radius", &SphereCollider::Radius, &SphereCollider::SetRadius, kPositive);

    r.Enum<CapsuleAxis>("Engine.CapsuleAxis")
        .Value("X", CapsuleAxis::X)
        .Value("Y", CapsuleAxis::Y)
        .Value("Z", CapsuleAxis::Z);
    r.Record<CapsuleColliderDef>("Engine.CapsuleColliderDef")
        .Field("radius", &CapsuleColliderDef::radius, kPositive)
        .Field("height", &CapsuleColliderDef::height, kPositive)
        .Field("axis", &CapsuleColliderDef::axis);
    r.Component<CapsuleCollider>("Engine.CapsuleCollider")
        .Base<Collider>()
        .Field("shape", &CapsuleCollider::Shape, &CapsuleCollider::SetShape);
    // A non-convex mesh on a dynamic body meets only convex shapes, and SyncCollider logs a
    // warning.
    r.Component<MeshCollider>("Engine.MeshCollider").Base<Collider>().Field("convex", &MeshCollider::Convex, &MeshCollider::SetConvex);

    // Height may be zero here, unlike the capsule collider's.
    r.Record<CharacterControllerDef>("Engine.CharacterControllerDef")
        .Field("radius", &CharacterControllerDef::radius, kPositive)
        .Field("height", &CharacterControllerDef::height, kNonNegative)
        .Field("skinWidth", &CharacterControllerDef::skinWidth, kNonNegative)
        .Field("slopeLimit", &CharacterControllerDef::slopeLimit);
    r.Component<CharacterController>("Engine.CharacterController")
        .Base<Collider>()
        .Field("shape", &CharacterController::Settings, &CharacterController::SetSettings);
}

}  // namespace Engine
