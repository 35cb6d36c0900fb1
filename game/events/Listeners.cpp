/*
 * Describes the listener behaviours to the type registry, so that content can wire them to events
 * by field name. The no-argument listener and the typed family share one abstract base, which is
 * registered first and carries the gizmo fields for them.
 */
#include "game/events/Listeners.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {
namespace {

// The field "response" is the list OnResponse invokes. The inherited optional `_response` gets no
// field, so content cannot fill it.
template <class L>
void RegisterTypedListener(Engine::TypeRegistry& r, const char* name) {
    r.Component<L>(std::string("Relay.") + name)
        .template Base<DebuggableGameEventListener>()
        .Field("startDuration", &L::startDuration)
        .Field("_event", &L::_event)
        .Field("_debugValue", &L::_debugValue)
        .Field("response", &L::response);
}

}  // namespace

// Registers one row of the value type list.
#define RELAY_TYPED_LISTENER(Prefix, T, Name) \
    RegisterTypedListener<Prefix##GameEventListener>(r, #Prefix "GameEventListener");
void RegisterListenerTypes(Engine::TypeRegistry& r) {
    r.Abstract<DebuggableGameEventListener>("Relay.DebuggableGameEventListener")
        .Base<RelayBaseBehaviour>()
        .Field("_enableGizmoDebugging", &DebuggableGameEventListener::_enableGizmoDebugging)
        .Field("_debugColor", &DebuggableGameEventListener::_debugColor);
    // Unlike in the typed family, `_response` is the list itself here.
    r.Component<GameEventListener>("Relay.GameEventListener")
        .Base<DebuggableGameEventListener>()
        .Field("startDuration", &GameEventListener::startDuration)
        .Field("_event", &GameEventListener::_event)
        .Field("_response", &GameEventListener::_response);
    RELAY_VALUE_TYPES(RELAY_NO_ROW, RELAY_TYPED_LISTENER)
}
#undef RELAY_TYPED_LISTENER

}  // namespace Relay
