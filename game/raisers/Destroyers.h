#pragma once
// Behaviours that destroy things: their own entity after a delay or on request, or a named component.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::Game::Utilities {

/// Destroys its own entity `delay` seconds of game time after its first frame.
class DestroyAfter : public Engine::Behaviour {
public:
    /// Lifetime of the entity in seconds of game time, counted from the first frame.
    float delay = 0;

    void OnFirstFrame() override;

    /// Registers the three destroyers.
    static void Register(Engine::TypeRegistry& registry);
};

/// Destroys `componentToDestroy` when told to.
class DestroyComponent : public Engine::Behaviour {
public:
    /// What Destroy() removes: any component of any entity.
    Engine::Ref<Engine::Component> componentToDestroy{this, "componentToDestroy"};

    /// Destroys `componentToDestroy` at the end of the frame; unset or gone is a missing-reference error.
    void Destroy();
};

/// Destroys its own entity when told to.
class DestroyEntity : public Engine::Behaviour {
public:
    /// Destroys this behaviour's entity at the end of the frame.
    void Destroy();
};

}  // namespace TarnFramework::Game::Utilities
