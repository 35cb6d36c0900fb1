/*
 * Carries out the destruction requests of three small behaviours and registers them together. One
 * counts down from its first frame by itself; the other two wait for a call to their Destroy
 * operation.
 */
#include "game/raisers/Destroyers.h"

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::Game::Utilities {

// Counted in game time, so a stopped clock keeps the entity.
void DestroyAfter::OnFirstFrame() { Engine::Destroy(GetEntity(), delay); }

void DestroyComponent::Destroy() { Engine::Destroy(componentToDestroy.Get()); }

void DestroyEntity::Destroy() { Engine::Destroy(GetEntity()); }

void DestroyAfter::Register(Engine::TypeRegistry& r) {
    r.Component<DestroyAfter>("TarnFramework.Game.Utilities.DestroyAfter").Field("delay", &DestroyAfter::delay);
    r.Component<DestroyComponent>("TarnFramework.Game.Utilities.DestroyComponent")
        .Field("componentToDestroy", &DestroyComponent::componentToDestroy)
        .Operation("Destroy", &DestroyComponent::Destroy);
    // Destroy is an operation, so content can call it by name; DestroyAfter has none because its
    // first frame starts it.
    r.Component<DestroyEntity>("TarnFramework.Game.Utilities.DestroyEntity").Operation("Destroy", &DestroyEntity::Destroy);
}

}  // namespace TarnFramework::Game::Utilities
