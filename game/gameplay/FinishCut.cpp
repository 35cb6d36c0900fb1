/*
 * Lets the player chop with the knife by finger once PlayerMovement reports that the finish is
 * reached. Activation looks up the Finish and adds the two finger handlers; deactivation removes
 * them by their ids. Both handlers share cutTween: each one kills the running tween before it
 * starts its own, so chop and tilt do not turn knifeRoot at the same time.
 */
#include "game/gameplay/FinishCut.h"

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"

namespace {
constexpr Engine::Vector3 kChopTarget{0, 0, 0};
constexpr Engine::Vector3 kReleaseTilt{30, 0, 0};
}  // namespace

void FinishCut::OnActivated() {
    // The step follows the time scale as it is now: at a scale of 0.5 it becomes 0.01.
    Engine::Time::SetFixedDeltaTime(kPhysicsStep * Engine::Time::TimeScale());
    finish = Engine::Runtime::Current().Scenes().FindFirstActive<Finish>();
    fingerDown_ = Engine::Input::AddFingerDown(*this, [this](const Engine::Input::Finger& f) { OnFingerDown(f); });
    fingerUp_ = Engine::Input::AddFingerUp(*this, [this](const Engine::Input::Finger& f) { OnFingerUp(f); });
}

void FinishCut::OnDeactivated() {
    Engine::Input::RemoveFingerDown(fingerDown_);
    Engine::Input::RemoveFingerUp(fingerUp_);
    fingerDown_ = fingerUp_ = 0;
}

Finish& FinishCut::RequireFinish() {
    // Checked on use and not in OnActivated, so a scene without a Finish fails only at a press or
    // release after the finish is reached.
    if (Finish* f = finish.Get()) return *f;
    throw Engine::MissingReferenceError("FinishCut '" + GetEntity().Name() +
                                        "': field 'finish': no active Finish was found in the scene when activated");
}

void FinishCut::OnFingerDown(const Engine::Input::Finger&) {
    if (!playerMovement->IsReachedFinish()) return;
    cutTween.Kill();
    Engine::Tweening::TweenDef def;
    // Makes the number given to RotateTo a speed instead of a duration: at the default 10 degrees
    // per second, going from the 30 degree tilt to 0 takes 3 seconds.
    def.speedBased = true;
    def.update = Engine::Tweening::UpdateMode::PhysicsStep;
    // Endless, so it has to be killed: a press at 30 degrees swings 30, 0, 30 and so on.
    def.loops = -1;
    def.loopType = Engine::Tweening::LoopType::Yoyo;
    cutTween = Engine::Tweening::RotateTo(knifeRoot->GetTransform(), kChopTarget, gameConfigs->FinishCutKnifeSpeed(), def);
    RequireFinish().MoveCylinder();
}

void FinishCut::OnFingerUp(const Engine::Input::Finger&) {
    if (!playerMovement->IsReachedFinish()) return;
    cutTween.Kill();
    Engine::Tweening::TweenDef def;
    def.speedBased = true;
    def.update = Engine::Tweening::UpdateMode::PhysicsStep;
    cutTween = Engine::Tweening::RotateTo(knifeRoot->GetTransform(), kReleaseTilt, gameConfigs->FinishCutKnifeSpeed(), def);
    RequireFinish().moveTween.Kill();
}

void FinishCut::Register(Engine::TypeRegistry& r) {
    r.Component<FinishCut>("FinishCut")
        .Base<Engine::Behaviour>()
        .Field("playerMovement", &FinishCut::playerMovement)
        .Field("knifeRoot", &FinishCut::knifeRoot)
        .Field("gameConfigs", &FinishCut::gameConfigs);
}
