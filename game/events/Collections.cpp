/*
 * Registers the abstract collection base, then one asset type for each row the value type list
 * expands to. Each shares the same field and operations, taken from its Collection<T> base.
 */
#include "game/events/Collections.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {
namespace {

template <class C>
void RegisterCollection(Engine::TypeRegistry& r, const char* name) {
    using Col = Collection<typename C::ValueType>;
    r.Asset<C>(std::string("Relay.") + name)
        .template Base<BaseCollection>()
        .Field("_list", &Col::_list)
        .Operation("Add", &Col::Add)
        .Operation("Remove", &Col::Remove)
        .Operation("RemoveAt", &Col::RemoveAt)
        .Operation("Insert", &Col::Insert)
        .Operation("Clear", &Col::Clear);
}

}  // namespace

// Registers one row of the value type list.
#define RELAY_COLLECTION(Prefix, T, Name) RegisterCollection<Prefix##Collection>(r, #Prefix "Collection");
void RegisterCollectionTypes(Engine::TypeRegistry& r) {
    r.Abstract<BaseCollection>("Relay.BaseCollection").Base<RelayBaseObject>();
    // Prefix Int, for example, registers IntCollection as "Relay.IntCollection". The macro is
    // passed for both row kinds, so neither is left out.
    RELAY_VALUE_TYPES(RELAY_COLLECTION, RELAY_COLLECTION)
}
#undef RELAY_COLLECTION

}  // namespace Relay
