#pragma once
// Raisers that invoke a list at a moment of their own life, and SceneLoaded for additive scene loads.
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneManager.h"
#include "engine/reflect/CallbackList.h"
#include "game/raisers/EventRaiser.h"

namespace Engine {
class Scene;
class TypeRegistry;
}  // namespace Engine

namespace TarnFramework::EventRaisers {

/// Invokes `onHappened` when the behaviour is created.
class AwakeRaiser : public Engine::Behaviour {
public:
    /// The callbacks of the moment.
    Engine::CallbackList<> onHappened;

    /// Registers the four lifecycle raisers.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnCreated() override { onHappened.Invoke(); }
};

/// Invokes `onHappened` at the behaviour's first frame.
class StartRaiser : public Engine::Behaviour {
public:
    /// The callbacks of the moment.
    Engine::CallbackList<> onHappened;
    void OnFirstFrame() override { onHappened.Invoke(); }
};

/// Invokes `onHappened` every time the behaviour is activated.
class OnEnableRaiser : public Engine::Behaviour {
public:
    /// The callbacks of the moment.
    Engine::CallbackList<> onHappened;

protected:
    void OnActivated() override { onHappened.Invoke(); }
};

/// Invokes `onHappened` every time the behaviour is deactivated, also when its active entity is destroyed.
class OnDisableRaiser : public Engine::Behaviour {
public:
    /// The callbacks of the moment.
    Engine::CallbackList<> onHappened;

protected:
    void OnDeactivated() override { onHappened.Invoke(); }
};

}  // namespace TarnFramework::EventRaisers

namespace TarnFramework::EventRaisers::SceneEventRaisers {

/// While active, invokes `onHappened` with the scene and the mode of every additive scene load.
class SceneLoaded : public EventRaiser {
public:
    /// The callbacks of an additive load: the loaded scene and the load mode.
    class Event : public Engine::CallbackList<Engine::Scene&, Engine::LoadSceneMode> {};

    /// Invoked after each additive load.
    Event onHappened;

    /// Registers SceneLoaded.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    void OnSceneLoaded(Engine::Scene& scene, Engine::LoadSceneMode mode);

    std::uint64_t handler_ = 0;  // 0 while not registered
};

}  // namespace TarnFramework::EventRaisers::SceneEventRaisers
