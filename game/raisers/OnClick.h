#pragma once
// OnClick: invokes its list on every pointer press on one of its entity's own colliders.
#include "engine/core/Behaviour.h"
#include "engine/reflect/CallbackList.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::Game::Input {

class OnClick : public Engine::Behaviour {
public:
    /// Invoked on every press.
    Engine::CallbackList<> onClicked;

    void OnPointerPress() override { onClicked.Invoke(); }

    /// Registers OnClick.
    static void Register(Engine::TypeRegistry& registry);
};

}  // namespace TarnFramework::Game::Input
