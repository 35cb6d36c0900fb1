/*
 * Registers the raisers that fire at moments of their own life, and keeps a scene-load
 * subscription for exactly as long as its raiser is active. Activation stores the handler id,
 * deactivation gives it back, and each notification in between passes a mode filter before the
 * callbacks run.
 */
#include "game/raisers/LifecycleRaisers.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::EventRaisers {

void AwakeRaiser::Register(Engine::TypeRegistry& r) {
    // No base is named for these four, as they derive directly from Behaviour and not from
    // EventRaiser.
    r.Component<AwakeRaiser>("TarnFramework.EventRaisers.AwakeRaiser").Field("onHappened", &AwakeRaiser::onHappened);
    r.Component<StartRaiser>("TarnFramework.EventRaisers.StartRaiser").Field("onHappened", &StartRaiser::onHappened);
    r.Component<OnEnableRaiser>("TarnFramework.EventRaisers.OnEnableRaiser")
        .Field("onHappened", &OnEnableRaiser::onHappened);
    r.Component<OnDisableRaiser>("TarnFramework.EventRaisers.OnDisableRaiser")
        .Field("onHappened", &OnDisableRaiser::onHappened);
}

}  // namespace TarnFramework::EventRaisers

namespace TarnFramework::EventRaisers::SceneEventRaisers {

void SceneLoaded::OnActivated() {
    // By handle: the scene manager may notify after this behaviour is gone but before it unregistered.
    const Engine::Handle<SceneLoaded> self(this);
    handler_ = Engine::Runtime::Current().Scenes().AddSceneLoadedHandler(
        [self](Engine::Scene& scene, Engine::LoadSceneMode mode) {
            if (SceneLoaded* raiser = self.Get()) raiser->OnSceneLoaded(scene, mode);
        });
}

void SceneLoaded::OnDeactivated() {
    // Deactivation may come when no runtime is current, and then there is no scene manager to
    // unregister from. Zeroing the id afterwards makes a repeated call do nothing.
    if (handler_ != 0 && Engine::Runtime::HasCurrent()) Engine::Runtime::Current().Scenes().RemoveSceneLoadedHandler(handler_);
    handler_ = 0;
}

void SceneLoaded::OnSceneLoaded(Engine::Scene& scene, Engine::LoadSceneMode mode) {
    // Loads in any other mode are dropped here, so callbacks never see them.
    if (mode != Engine::LoadSceneMode::Additive) return;
    onHappened.Invoke(scene, mode);
}

void SceneLoaded::Register(Engine::TypeRegistry& r) {
    r.Component<SceneLoaded>("TarnFramework.EventRaisers.SceneEventRaisers.SceneLoaded")
        .Base<EventRaiser>()
        .Field("onHappened", &SceneLoaded::onHappened);
}

}  // namespace TarnFramework::EventRaisers::SceneEventRaisers
