#include "game/events/Listeners.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {
namespace {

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

void RegisterListenerTypes(Engine::TypeRegistry& r) {
    r.Abstract<DebuggableGameEventListener>("Relay.DebuggableGameEventListener")
        .Base<RelayBaseBehaviour>()
        .Field("_enableGizmoDebugging", &DebuggableGameEventListener::_enableGizmoDebugging)
        .Field("_debugColor", &DebuggableGameEventListener::_debugColor);
    r.Component<GameEventListener>("Relay.GameEventListener")
        .Base<DebuggableGameEventListener>()
        .Field("startDuration", &GameEventListener::startDuration)
        .Field("_event", &GameEventListener::_event)
        .Field("_response", &GameEventListener::_response);
    RegisterTypedListener<BoolGameEventListener>(r, "BoolGameEventListener");
    RegisterTypedListener<ByteGameEventListener>(r, "ByteGameEventListener");
    RegisterTypedListener<SByteGameEventListener>(r, "SByteGameEventListener");
    RegisterTypedListener<CharGameEventListener>(r, "CharGameEventListener");
    RegisterTypedListener<ShortGameEventListener>(r, "ShortGameEventListener");
    RegisterTypedListener<UShortGameEventListener>(r, "UShortGameEventListener");
    RegisterTypedListener<IntGameEventListener>(r, "IntGameEventListener");
    RegisterTypedListener<UIntGameEventListener>(r, "UIntGameEventListener");
    RegisterTypedListener<LongGameEventListener>(r, "LongGameEventListener");
    RegisterTypedListener<ULongGameEventListener>(r, "ULongGameEventListener");
    RegisterTypedListener<FloatGameEventListener>(r, "FloatGameEventListener");
    RegisterTypedListener<DoubleGameEventListener>(r, "DoubleGameEventListener");
    RegisterTypedListener<StringGameEventListener>(r, "StringGameEventListener");
    RegisterTypedListener<Vector2GameEventListener>(r, "Vector2GameEventListener");
    RegisterTypedListener<Vector3GameEventListener>(r, "Vector3GameEventListener");
    RegisterTypedListener<Vector4GameEventListener>(r, "Vector4GameEventListener");
    RegisterTypedListener<QuaternionGameEventListener>(r, "QuaternionGameEventListener");
    RegisterTypedListener<EntityGameEventListener>(r, "EntityGameEventListener");
    RegisterTypedListener<TransformGameEventListener>(r, "TransformGameEventListener");
    RegisterTypedListener<ObjectGameEventListener>(r, "ObjectGameEventListener");
}

}  // namespace Relay
