#pragma once
// StartAfter: invokes its list once, `delay` seconds of game time after its first frame.
#include "engine/core/Behaviour.h"
#include "engine/reflect/CallbackList.h"
#include "game/raisers/KeptList.h"

namespace Engine {
class TypeRegistry;
}

namespace Game::Utilities {

class StartAfter : public Engine::Behaviour {
public:
    /// Seconds between the first frame and the invocation.
    float delay = 0;
    /// Invoked once when the delay has run out, even if this behaviour is gone by then.
    Engine::CallbackList<> callbackList;

    void OnFirstFrame() override;

    /// Registers StartAfter.
    static void Register(Engine::TypeRegistry& registry);

private:
    TarnFramework::EventRaisers::detail::KeptList<Engine::CallbackList<>> keptCallbackList_{callbackList};
};

}  // namespace Game::Utilities
