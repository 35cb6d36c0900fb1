#pragma once
// FinishCut: at the finish, a held finger chops the knife root in an endless loop and slides the
// finish cylinder; lifting it tilts the knife back and stops the cylinder.
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/input/Finger.h"
#include "engine/input/InputModule.h"
#include "engine/tween/Tween.h"
#include "game/gameplay/Finish.h"
#include "game/gameplay/GameConfigs.h"
#include "game/gameplay/PlayerMovement.h"

namespace Engine {
class TypeRegistry;
}

class FinishCut : public Engine::Behaviour {
public:
    /// Physics step length at a time scale of 1, set when activated.
    static constexpr float kPhysicsStep = 0.02f;

    /// Finger-down handler: at the finish, restarts the chop and the slide.
    void OnFingerDown(const Engine::Input::Finger& finger);
    /// Finger-up handler: at the finish, tilts the knife back and stops the slide.
    void OnFingerUp(const Engine::Input::Finger& finger);

    /// The Finish found when activated; null before.
    Finish* FoundFinish() const { return finish.Get(); }

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    // Editor-set fields, in declaration order.
    /// Read for IsReachedFinish.
    Engine::Ref<PlayerMovement> playerMovement{this, "playerMovement"};
    /// The transform that chops.
    Engine::Ref<Engine::Entity> knifeRoot{this, "knifeRoot"};
    /// Source of FinishCutKnifeSpeed.
    Engine::Ref<GameAssets::Scripts::GameConfigs> gameConfigs{this, "gameConfigs"};
    /// The knife's current chop or tilt, if any.
    Engine::Tweening::Tween cutTween;

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    Finish& RequireFinish();

    Engine::Handle<Finish> finish;
    Engine::Input::InputModule::HandlerId fingerDown_ = 0;
    Engine::Input::InputModule::HandlerId fingerUp_ = 0;
};
