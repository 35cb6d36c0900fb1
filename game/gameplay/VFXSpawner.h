#pragma once
// VFXSpawner: shows the slice effect by taking a copy from the object pool. Reached through the
// static Instance, published on every activation.
#include "engine/content/EntityTemplate.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace Engine {
class TypeRegistry;
}

class VFXSpawner : public Engine::Behaviour {
public:
    /// The most recently activated spawner; NotPublishedError when none is alive.
    static VFXSpawner* Instance();

    /// Activates one pooled slice effect at `origin`; nothing shows when the pool has none free.
    void SpawnSliceFX(const Engine::Vector3& origin);

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    /// Editor-set effect template; its name is the pool key.
    Engine::Ref<Engine::EntityTemplate> sliceFx{this, "sliceFx"};

protected:
    void OnActivated() override;
};
