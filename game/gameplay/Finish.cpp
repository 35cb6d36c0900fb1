/*
 * Slides the finish cylinder to a fixed x and wins the game when it arrives. MoveCylinder starts
 * the tween and StopCylinder kills it, both through moveTween, so at most one slide is kept at a
 * time.
 */
#include "game/gameplay/Finish.h"

#include "engine/reflect/TypeRegistry.h"

void Finish::MoveCylinder() {
    holdTutorial->SetActive(true);
    // A slide still running would otherwise compete with the new one for the same x.
    moveTween.Kill();
    // The callback holds a handle instead of this, so a completion after the behaviour is
    // destroyed does nothing.
    const Engine::Handle<Finish> self(this);
    Engine::Tweening::TweenDef def;
    // Makes the number passed to MoveX a speed, so a restart nearer the end takes less time.
    def.speedBased = true;
    def.update = Engine::Tweening::UpdateMode::PhysicsStep;
    def.ease = Engine::Tweening::Ease::Linear;
    def.onComplete = [self] {
        if (Finish* f = self.Get()) f->gameManager->WinGame();
    };
    moveTween = Engine::Tweening::MoveX(finishCylinder->GetTransform(), kCylinderEndX,
                                        gameConfigs->FinishCylinderMoveSpeed(), std::move(def));
}

void Finish::StopCylinder() { moveTween.Kill(); }

void Finish::Register(Engine::TypeRegistry& r) {
    r.Component<Finish>("Finish")
        .Base<Engine::Behaviour>()
        .Field("finishCylinder", &Finish::finishCylinder)
        .Field("gameConfigs", &Finish::gameConfigs)
        .Field("gameManager", &Finish::gameManager)
        .Field("holdTutorial", &Finish::holdTutorial)
        .Operation("MoveCylinder", &Finish::MoveCylinder)
        .Operation("StopCylinder", &Finish::StopCylinder);
}
