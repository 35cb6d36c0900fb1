/*
 * Starts a delayed mesh cut when a collider tagged Slicer touches the food. The contact handler
 * does the immediate work itself and leaves the cut to the Slice routine, which resumes in a later
 * frame. Both rely on references looked up on the first frame, so OnFirstFrame has to run before a
 * contact.
 */
#include "game/gameplay/KnifeSliceableAsync.h"

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/services/Haptics.h"
#include "game/services/HapticController.h"

void KnifeSliceableAsync::OnFirstFrame() {
    rigidbody = GetEntity().GetComponent<Engine::Rigidbody>();
    // Looked up before a contact can detach the food: after SetParent(nullptr) the former parents
    // can no longer be searched from here.
    _sliceableAsync = GetEntity().GetComponentInParent<Engine::SliceableAsync>();
    knife = Engine::Runtime::Current().Scenes().FindFirstActive<SliceKnife>();
}

void KnifeSliceableAsync::OnTriggerBegin(Engine::Collider& other) {
    if (!other.GetEntity().CompareTag("Slicer")) return;
    GameAssets::Scripts::HapticController::Instance()->Haptic(Engine::HapticKind::LightImpact);
    if (nullParentAfterCut) {
        GetTransform().SetParent(nullptr, true);
        rigidbody->SetKinematic(false);
    }
    // Passes a handle, because the knife may be gone by the time the routine resumes; Slice
    // resolves it again after the wait.
    StartRoutine(Slice(knife.GetHandle()));
    // The win does not wait for the cut.
    if (isFinish) gameManager->WinGame();
}

Engine::Vector3 KnifeSliceableAsync::GetCollisionPoint(const SliceKnife& blade) const {
    const Engine::Vector3 o = blade.Origin();
    const Engine::Vector3 p = GetTransform().Position();
    const Engine::Vector3 up(0, 1, 0);
    // The dot product is p.y - o.y, so only the height changes: o = (1, 5, 2) and p = (4, 3, 0)
    // give (1, 3, 2).
    return o + up * glm::dot(p - o, up);
}

Engine::Routine KnifeSliceableAsync::Slice(Engine::Handle<SliceKnife> blade) {
    // A routine started in a physics step resumes in that same frame's update; the cut belongs to
    // the frame after the contact, so wait until the frame count has moved on.
    const std::uint64_t contactFrame = Engine::Time::FrameCount();
    do co_await Engine::NextFrame{};
    while (Engine::Time::FrameCount() == contactFrame);
    SliceKnife& k = Engine::Require(blade.Get(), this, "knife (the scene's SliceKnife)");
    const Engine::Vector3 point = GetCollisionPoint(k);
    // This is (-1, 0, 0), so the cut is the world plane x = point.x, however the knife or the food
    // is turned.
    const Engine::Vector3 normal = glm::cross(Engine::Vector3(0, 0, 1), Engine::Vector3(0, 1, 0));
    // Without a SliceableAsync the routine ends with no cut, though the tap, the detaching and the
    // win have already happened.
    if (Engine::SliceableAsync* slicer = _sliceableAsync.Get())
        slicer->Cut(Engine::Plane::FromNormalAndPoint(normal, point), k.SliceID());
}

void KnifeSliceableAsync::Register(Engine::TypeRegistry& r) {
    r.Component<KnifeSliceableAsync>("KnifeSliceableAsync")
        .Base<Engine::Behaviour>()
        .Field("isFinish", &KnifeSliceableAsync::isFinish)
        .Field("gameManager", &KnifeSliceableAsync::gameManager)
        .Field("nullParentAfterCut", &KnifeSliceableAsync::nullParentAfterCut);
}
