#include "game/events/References.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {
namespace {

// References are plain records nested in the behaviours and assets that declare them.
template <class R>
void RegisterReference(Engine::TypeRegistry& r, const char* name) {
    r.Record<R>(std::string("Relay.") + name)
        .Field("_useConstant", &R::_useConstant)
        .Field("_constantValue", &R::_constantValue)
        .Field("_variable", &R::_variable);
}

}  // namespace

// Registers one row of the value type list.
#define RELAY_REFERENCE(Prefix, T, Name) RegisterReference<Prefix##Reference>(r, #Prefix "Reference");
void RegisterReferenceTypes(Engine::TypeRegistry& r) {
    RELAY_VALUE_TYPES(RELAY_REFERENCE, RELAY_REFERENCE)
}
#undef RELAY_REFERENCE

}  // namespace Relay
