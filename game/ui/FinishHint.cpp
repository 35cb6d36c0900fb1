#include "game/ui/FinishHint.h"

#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/PanelMotion.h"

namespace GameAssets::Scripts::UI {

void FinishHint::OnActivated() {
    waited_ = 0;
    pressedAtFinish_ = false;
    Show(false, false);
    fingerDown_ = Engine::Input::AddFingerDown(*this, [this](const Engine::Input::Finger&) {
        if (playerMovement->IsReachedFinish()) pressedAtFinish_ = true;
    });
}

void FinishHint::OnDeactivated() { Engine::Input::RemoveFingerDown(fingerDown_); }

void FinishHint::OnFrame() {
    bool show = false;
    if (!playerMovement->IsReachedFinish()) {
        // A knife that starts a new descent (a restarted level in the same scene) starts a new wait.
        waited_ = 0;
        pressedAtFinish_ = false;
    } else if (!pressedAtFinish_ && !gameManager->IsGameEnded()) {
        waited_ += Engine::Time::DeltaTime();
        show = waited_ >= delay;
    }
    const bool held = Engine::Input::PointerHeld();
    Show(show && !held, show && held);
}

void FinishHint::Show(bool lifted, bool held) {
    // With their motion, when they have one: hints come and go often here.
    Engine::PanelMotion::SetShown(*content, lifted);
    Engine::PanelMotion::SetShown(*heldContent, held);
}

void FinishHint::Register(Engine::TypeRegistry& r) {
    r.Component<FinishHint>("GameAssets.Scripts.UI.FinishHint")
        .Base<Engine::Behaviour>()
        .Field("delay", &FinishHint::delay)
        .Field("playerMovement", &FinishHint::playerMovement)
        .Field("gameManager", &FinishHint::gameManager)
        .Field("content", &FinishHint::content)
        .Field("heldContent", &FinishHint::heldContent);
}

}  // namespace GameAssets::Scripts::UI
