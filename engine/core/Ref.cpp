/*
 * Builds the MissingReferenceError message from the owner, the field and the target's type, with
 * one wording for a reference never assigned and another for a target since destroyed.
 */
#include "engine/core/Ref.h"

namespace Engine::detail {

void ThrowMissingReference(const Object* owner, std::string_view field, std::string_view type, bool wasSet) {
    std::string who = owner ? owner->TypeName() : std::string("<no owner>");
    if (owner && !owner->Name().empty()) who += " '" + owner->Name() + "'";
    std::string what = wasSet ? "the referenced " + std::string(type) + " has been destroyed"
                              : "no " + std::string(type) + " is assigned";
    throw MissingReferenceError(who + ": field '" + std::string(field) + "': " + what);
}

}  // namespace Engine::detail
