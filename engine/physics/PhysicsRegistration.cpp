#include "engine/physics/PhysicsRegistration.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

// Settings live in private members; content sets them before the component first activates, when no
// Bullet object exists yet, so writing them directly is the same as passing them to the constructor.
struct PhysicsTypeAccess {
    static RigidbodyDef Rigidbody::*Body() { return &Rigidbody::def_; }
    static bool Collider::*IsTrigger() { return &Collider::isTrigger_; }
    static Vector3 Collider::*Center() { return &Collider::center_; }
    static Vector3 BoxCollider::*BoxSize() { return &BoxCollider::size_; }
    static float SphereCollider::*SphereRadius() { return &SphereCollider::radius_; }
    static CapsuleColliderDef CapsuleCollider::*Capsule() { return &CapsuleCollider::def_; }
    static bool MeshCollider::*Convex() { return &MeshCollider::convex_; }
    static CharacterControllerDef CharacterController::*Character() { return &CharacterController::def_; }
};

void RegisterPhysicsTypes(TypeRegistry& r) {
    using A = PhysicsTypeAccess;
    constexpr FieldRange kPositive = FieldRange::Positive();
    constexpr FieldRange kNonNegative = FieldRange::NonNegative();
    r.Record<RigidbodyDef>("Engine.RigidbodyDef")
        .Field("mass", &RigidbodyDef::mass, kPositive)
        .Field("drag", &RigidbodyDef::drag, kNonNegative)
        .Field("angularDrag", &RigidbodyDef::angularDrag, kNonNegative)
        .Field("useGravity", &RigidbodyDef::useGravity)
        .Field("isKinematic", &RigidbodyDef::isKinematic)
        .Field("constraints", &RigidbodyDef::constraints);
    r.Component<Rigidbody>("Engine.Rigidbody")
        .Field("settings", A::Body())
        .Operation("SetKinematic", &Rigidbody::SetKinematic)
        .Operation("SetUseGravity", &Rigidbody::SetUseGravity);

    r.Abstract<Collider>("Engine.Collider").Base<Component>().Field("isTrigger", A::IsTrigger()).Field("center", A::Center());
    r.Component<BoxCollider>("Engine.BoxCollider").Base<Collider>().Field("size", A::BoxSize(), kPositive);
    r.Component<SphereCollider>("Engine.SphereCollider").Base<Collider>().Field("radius", A::SphereRadius(), kPositive);

    r.Enum<CapsuleAxis>("Engine.CapsuleAxis")
        .Value("X", CapsuleAxis::X)
        .Value("Y", CapsuleAxis::Y)
        .Value("Z", CapsuleAxis::Z);
    r.Record<CapsuleColliderDef>("Engine.CapsuleColliderDef")
        .Field("radius", &CapsuleColliderDef::radius, kPositive)
        .Field("height", &CapsuleColliderDef::height, kPositive)
        .Field("axis", &CapsuleColliderDef::axis);
    r.Component<CapsuleCollider>("Engine.CapsuleCollider").Base<Collider>().Field("shape", A::Capsule());
    r.Component<MeshCollider>("Engine.MeshCollider").Base<Collider>().Field("convex", A::Convex());

    r.Record<CharacterControllerDef>("Engine.CharacterControllerDef")
        .Field("radius", &CharacterControllerDef::radius, kPositive)
        .Field("height", &CharacterControllerDef::height, kNonNegative)
        .Field("skinWidth", &CharacterControllerDef::skinWidth, kNonNegative)
        .Field("slopeLimit", &CharacterControllerDef::slopeLimit);
    r.Component<CharacterController>("Engine.CharacterController").Base<Collider>().Field("shape", A::Character());
}

}  // namespace Engine
