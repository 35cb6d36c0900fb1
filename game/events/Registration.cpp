/*
 * Registers the Relay types family by family and reads JSON into the value types their fields
 * hold. The readers check the shape of the JSON first and report a mismatch through the read
 * context.
 */
#include "game/events/Registration.h"

#include <nlohmann/json.hpp>

#include "engine/reflect/TypeRegistry.h"

namespace Engine {

// Null clears any earlier text, while "" leaves text that is present but empty. The overload sits
// in Engine because lookup through the ReadContext argument finds it there.
void ReadValue(const nlohmann::json& value, std::optional<std::string>& out, ReadContext& context) {
    if (value.is_null()) {
        out.reset();
        return;
    }
    if (!value.is_string()) context.Fail("expected a string or null");
    out = value.get<std::string>();
}

}  // namespace Engine

namespace Relay {

void RegisterTypes(Engine::TypeRegistry& registry) {
    // Order matters: variables build on the event classes, and references hold handles to
    // variables.
    RegisterBaseTypes(registry);
    RegisterGameEventTypes(registry);
    RegisterVariableTypes(registry);
    RegisterReferenceTypes(registry);
    RegisterCollectionTypes(registry);
    RegisterListenerTypes(registry);
    RegisterSettingsTypes(registry);
}

void ReadValue(const nlohmann::json& value, DeveloperDescription& out, Engine::ReadContext& context) {
    if (!value.is_string()) context.Fail("expected a string");
    out = DeveloperDescription(value.get<std::string>());
}

void ReadValue(const nlohmann::json& value, Color32& out, Engine::ReadContext& context) {
    static const char* const keys[] = {"r", "g", "b", "a"};
    std::uint8_t* channels[] = {&out.r, &out.g, &out.b, &out.a};
    if (value.is_array()) {
        // Fail must not return here, as indexing a const JSON array past its end is unchecked.
        if (value.size() != 4) context.Fail("expected [r, g, b, a]");
        for (std::size_t i = 0; i < 4; ++i) {
            Engine::ReadContext::Scope scope(context, i);
            Engine::ReadValue(value[i], *channels[i], context);
        }
        return;
    }
    if (!value.is_object()) context.Fail("expected [r, g, b, a] or {\"r\", \"g\", \"b\", \"a\"}");
    // All four keys are required, alpha included, and other keys are ignored. Channels are written
    // in place, so a failure at "b" comes after r and g have changed.
    for (std::size_t i = 0; i < 4; ++i) {
        Engine::ReadContext::Scope scope(context, keys[i]);
        if (!value.contains(keys[i])) context.Fail("missing");
        Engine::ReadValue(value.at(keys[i]), *channels[i], context);
    }
}

// A component is replaced by its entity, so a reference to either gives a handle made from the
// same entity.
void ReadValue(const nlohmann::json& value, TransformHandle& out, Engine::ReadContext& context) {
    Engine::Object* found = context.ResolveReference(value);
    if (!found) {
        out = TransformHandle();
    } else if (auto* entity = dynamic_cast<Engine::Entity*>(found)) {
        out = TransformHandle(*entity);
    } else if (auto* component = dynamic_cast<Engine::Component*>(found)) {
        out = TransformHandle(component->GetEntity());
    } else {
        context.Fail("expected a reference to an entity or one of its components, found " + found->TypeName() +
                     " '" + found->Name() + "'");
    }
}

}  // namespace Relay
