#pragma once
// DestroyEverything: a kill zone; every entity whose collider enters its trigger is destroyed.
#include "engine/core/Behaviour.h"

namespace Engine {
class TypeRegistry;
}

class DestroyEverything : public Engine::Behaviour {
public:
    /// Destroys the entering collider's entity at the end of the frame, whatever its tag.
    void OnTriggerBegin(Engine::Collider& other) override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);
};
