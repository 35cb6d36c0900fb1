#pragma once
// The listener behaviours the editor places, and their response lists.
#include <cstdint>

#include "engine/reflect/CallbackList.h"
#include "game/events/GameEvents.h"
#include "game/events/ListenerBase.h"

namespace Relay {

/// Listens to any no-argument event, typed event or variable.
class GameEventListener final : public BaseGameEventListener<GameEventBase, Engine::CallbackList<>> {};

// The typed listener family, one per typed event (IntGameEventListener, ...), and their response
// lists (IntResponse, ...), each taking the raised value. The responses are the engine's callback
// lists themselves, so content reads and describes them as such.
#define RELAY_TYPED_LISTENER(Prefix, T, Name)                                    \
    using Prefix##Response = Engine::CallbackList<T>;                            \
    class Prefix##GameEventListener final                                        \
        : public GameEventListenerOf<T, Prefix##GameEvent, Prefix##Response> {};
RELAY_VALUE_TYPES(RELAY_NO_ROW, RELAY_TYPED_LISTENER)
#undef RELAY_TYPED_LISTENER

}  // namespace Relay
