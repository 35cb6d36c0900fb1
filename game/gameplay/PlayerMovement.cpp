/*
 * Drives the knife's fall from the held pointer and its look from finger events. OnPhysicsStep
 * polls the pointer and makes the body dynamic or kinematic, until the bottom is reached or the
 * game has ended. The finger handlers only start rotations of knifeModel and leave the body alone.
 * The two paths meet at the bottom, where StartFall sets isReachedFinish_, the flag FinishCut
 * waits for, and tilts the model itself.
 */
#include "game/gameplay/PlayerMovement.h"

#include <algorithm>

#include "engine/reflect/TypeRegistry.h"
#include "engine/rx/Disposable.h"
#include "engine/tween/Tween.h"

namespace {
constexpr Engine::Vector3 kPressWindUp{45, 0, 0};
constexpr Engine::Vector3 kPressStrike{0, 0, 0};
constexpr Engine::Vector3 kReleaseTilt{30, 0, 0};
// Wind-up and strike take this long each, so a whole nod lasts 0.25 seconds, as long as the
// release tilt.
constexpr float kPressHalfSeconds = 0.125f;
constexpr float kReleaseSeconds = 0.25f;
}  // namespace

void PlayerMovement::OnActivated() {
    fingerDown_ = Engine::Input::AddFingerDown(*this, [this](const Engine::Input::Finger& f) { OnFingerDown(f); });
    fingerUp_ = Engine::Input::AddFingerUp(*this, [this](const Engine::Input::Finger& f) { OnFingerUp(f); });
    // Bound to the entity, not to activation: each activation adds one (harmless) subscription.
    const Engine::Handle<PlayerMovement> self(this);
    onGameEnded->Subscribe([self](const Engine::Rx::Unit& u) {
        if (PlayerMovement* p = self.Get()) p->OnGameEnded(u);
    }).AddTo(GetEntity());
}

void PlayerMovement::OnDeactivated() {
    Engine::Input::RemoveFingerDown(fingerDown_);
    Engine::Input::RemoveFingerUp(fingerUp_);
    fingerDown_ = fingerUp_ = 0;
}

void PlayerMovement::OnPhysicsStep() {
    // The game-ended check keeps OnGameEnded's freeze in force: without it, a pointer still held
    // would make the body dynamic again in the next step.
    if (isReachedFinish_ || gameManager->IsGameEnded()) return;
    if (Engine::Input::PointerHeld())
        StartFall();
    else
        StopFall();
}

void PlayerMovement::StartFall() {
    Engine::Rigidbody& body = *rigidbody;
    // StopFall leaves the body kinematic, so a falling step must first undo that.
    body.SetKinematic(false);
    // Clamped before the step integrates, so gravity acts on the capped speed.
    clampedVelocity_ = body.Velocity();
    // With the default maximum of 200, -250 becomes -200 and an upward 5 becomes 0; x and z are
    // kept. The maximum must not be negative, as std::clamp needs its lower bound no higher than
    // its upper.
    clampedVelocity_.y = std::clamp(clampedVelocity_.y, -gameConfigs->MAXVelocity(), 0.0f);
    body.SetVelocity(clampedVelocity_);

    Engine::Vector3 p = body.Position();
    p.y = std::clamp(p.y, kBottomHeight, kTopHeight);
    body.SetPosition(p);
    // After the clamp, p.y is exactly kBottomHeight for a body at or below it: 0.1 becomes 0.25
    // and passes.
    if (p.y <= kBottomHeight) {
        body.SetKinematic(true);
        isReachedFinish_ = true;
        // The pointer is still held at this moment, so the tilt cannot be left to OnFingerUp.
        ReleaseTilt();
    }
}

void PlayerMovement::StopFall() { rigidbody->SetKinematic(true); }

void PlayerMovement::OnFingerDown(const Engine::Input::Finger&) {
    Engine::Entity& model = *knifeModel;
    // The strike starts 0.125 seconds later, when the model may be gone, so the callback keeps a
    // handle and checks it.
    const Engine::Handle<Engine::Entity> target(&model);
    Engine::Tweening::TweenDef def;
    def.onComplete = [target] {
        if (Engine::Entity* m = target.Get())
            Engine::Tweening::RotateTo(m->GetTransform(), kPressStrike, kPressHalfSeconds);
    };
    Engine::Tweening::RotateTo(model.GetTransform(), kPressWindUp, kPressHalfSeconds, std::move(def));
}

void PlayerMovement::OnFingerUp(const Engine::Input::Finger&) { ReleaseTilt(); }

void PlayerMovement::ReleaseTilt() {
    Engine::Tweening::RotateTo(knifeModel->GetTransform(), kReleaseTilt, kReleaseSeconds);
}

void PlayerMovement::OnGameEnded(const Engine::Rx::Unit&) { rigidbody->SetKinematic(true); }

void PlayerMovement::Register(Engine::TypeRegistry& r) {
    r.Component<PlayerMovement>("PlayerMovement")
        .Base<Engine::Behaviour>()
        .Field("rigidbody", &PlayerMovement::rigidbody)
        .Field("gameConfigs", &PlayerMovement::gameConfigs)
        .Field("onGameEnded", &PlayerMovement::onGameEnded)
        .Field("knifeModel", &PlayerMovement::knifeModel)
        .Field("gameManager", &PlayerMovement::gameManager);
}
