/*
 * Flips one entity's active flag on request; Toggle is also registered as a named operation beside
 * the field it acts on.
 */
#include "game/ui/ActiveToggle.h"

#include "engine/reflect/TypeRegistry.h"

namespace GameAssets::Scripts::UI {

void ActiveToggle::Toggle() {
    Engine::Entity& e = *target;
    e.SetActive(!e.ActiveSelf());
}

void ActiveToggle::Register(Engine::TypeRegistry& r) {
    r.Component<ActiveToggle>("GameAssets.Scripts.UI.ActiveToggle")
        .Base<Engine::Behaviour>()
        .Field("target", &ActiveToggle::target)
        .Operation("Toggle", &ActiveToggle::Toggle);
}

}  // namespace GameAssets::Scripts::UI
