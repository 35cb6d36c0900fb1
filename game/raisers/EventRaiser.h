#pragma once
// EventRaiser: the common base of the raisers. GameEventRaiser: invokes its list when told to.
#include "engine/core/Behaviour.h"
#include "engine/reflect/CallbackList.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::EventRaisers {

/// Groups the raisers; it has no state and no operations of its own.
class EventRaiser : public Engine::Behaviour {
public:
    /// Registers EventRaiser and GameEventRaiser.
    static void Register(Engine::TypeRegistry& registry);
};

/// Invokes `onHappened` when Raise() is called, usually from another callback list.
class GameEventRaiser : public EventRaiser {
public:
    /// The callbacks Raise() invokes.
    Engine::CallbackList<> onHappened;

    /// Invokes `onHappened`.
    void Raise();
};

}  // namespace TarnFramework::EventRaisers
