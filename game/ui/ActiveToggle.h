#pragma once
// ActiveToggle: shows a hidden entity and hides a shown one, for content that opens and closes a
// panel from one button.
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class ActiveToggle : public Engine::Behaviour {
public:
    /// Editor-set entity whose own active flag is flipped.
    Engine::Ref<Engine::Entity> target{this, "target"};

    /// Flips the target's own active flag.
    void Toggle();

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);
};

}  // namespace GameAssets::Scripts::UI
