/*
 * Runs one roll while the knife cuts through it. A blade entering the trigger parents the player
 * to the roll, and OnPhysicsStep takes that parenting as its sign to work: the knife's local
 * height then drives both bend deformers. When the height falls to the threshold, Release turns
 * the right half into a free body and isCompleted ends the per-step work. Activation and the first
 * frame reserve room for this in advance.
 */
#include "game/gameplay/Roll.h"

#include <algorithm>

#include "engine/core/Errors.h"
#include "engine/core/Remake.h"
#include "engine/core/Runtime.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConvexHull.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/services/Haptics.h"
#include "game/services/HapticController.h"

namespace {
constexpr const char* kBladeTag = "Slicer";
}

void Roll::OnActivated() {
    player = Engine::Runtime::Current().Scenes().FindFirstActive<Player>();
    // The knife rides the roll while it cuts: room for it among the children now, not in play.
    GetEntity().ReserveChildren(GetEntity().ChildCount() + 1);
}

void Roll::OnFirstFrame() {
    // The released half gets its collider and convex hull in play: their room now (its mesh is there
    // by the first frame).
    if (isCompleted || releasedCollider) return;
    releasedCollider = std::make_unique<Engine::MeshCollider>(Engine::MeshColliderDef{.convex = true});
    releasedCollider->ReleaseSlot();  // storage only until the release
    // Room for one hull, sized by the mesh's vertex count, as a convex hull has no more corners
    // than the points it encloses.
    const auto* filter = bendRight->GetEntity().GetComponent<Engine::MeshFilter>();
    if (filter && filter->GetMesh())
        Engine::PhysicsWorld::Current().ConvexHulls().Reserve(1, filter->GetMesh()->positions.size());
}

Player& Roll::RequirePlayer() const {
    if (Player* p = player.Get()) return *p;
    throw Engine::MissingReferenceError("Roll '" + GetEntity().Name() +
                                        "': field 'player': no active Player was found in the scene when activated");
}

void Roll::OnTriggerBegin(Engine::Collider& other) {
    if (!other.GetEntity().CompareTag(kBladeTag)) return;
    RequirePlayer().GetTransform().SetParent(&GetTransform(), true);
}

void Roll::OnTriggerEnd(Engine::Collider& other) {
    if (!other.GetEntity().CompareTag(kBladeTag)) return;
    // Leaves the player without a parent, whatever it had before the blade entered.
    RequirePlayer().GetTransform().SetParent(nullptr, true);
}

void Roll::OnPhysicsStep() {
    if (isCompleted) return;
    const Engine::Transform& knife = RequirePlayer().GetTransform();
    // Among several rolls, only the one the player is attached to goes on.
    if (knife.Parent() != &GetTransform()) return;

    const float y = knife.LocalPosition().y;
    // Only a step in which the blade went down ticks.
    if (y < offsetXValue) GameAssets::Scripts::HapticController::Instance()->Haptic(Engine::HapticKind::SoftImpact);
    // Stored after the comparison, which needs the previous step's value; set earlier, a height
    // within the limits would never count as lower.
    offsetXValue = std::clamp(y, kOffsetMin, kOffsetMax);
    for (Engine::BendDeformer* bend : {&*bendRight, &*bendLeft}) {
        Engine::Vector3 offset = bend->CenterOffset();
        // The knife's local height becomes the x of both bend centres, so the two halves bend at
        // the same place; y and z are kept.
        offset.x = offsetXValue;
        bend->SetCenterOffset(offset);
    }
    // The clamp stops at kOffsetMin, so a threshold below that would never be reached.
    if (offsetXValue <= kReleaseThreshold) Release();
}

void Roll::Release() {
    // Release must run once, as it moves releasedCollider away. The player stays attached until
    // OnTriggerEnd.
    isCompleted = true;
    Engine::Entity& half = bendRight->GetEntity();
    half.AddComponent(Engine::Remake(std::move(releasedCollider), Engine::MeshColliderDef{.convex = true}));
    Engine::Rigidbody& body = *bendRightRigidbody;
    // Made dynamic before the push and the spin, which a kinematic body would not take up.
    body.SetKinematic(false);
    // The default 200 gives a force of 100 along world X.
    body.AddForce(Engine::Vector3(1, 0, 0) * (gameConfigs->SliceForce() / 2), Engine::ForceMode::Force);
    body.AddRelativeTorque(Engine::Vector3(0, 0, -gameConfigs->RelativeTorque()), Engine::ForceMode::Impulse);
}

void Roll::Register(Engine::TypeRegistry& r) {
    r.Component<Roll>("Roll")
        .Base<Engine::Behaviour>()
        .Field("bendRight", &Roll::bendRight)
        .Field("bendLeft", &Roll::bendLeft)
        .Field("bendRightRigidbody", &Roll::bendRightRigidbody)
        .Field("gameConfigs", &Roll::gameConfigs);
}
