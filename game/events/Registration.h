#pragma once
// Registration of every Relay type with the type registry, and the content readers of Relay's own
// value types, so content files can declare and wire events, listeners, variables and collections.
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

#include "engine/reflect/ReadContext.h"
#include "game/events/RelayBase.h"
#include "game/events/Values.h"

namespace Engine {
class TypeRegistry;
/// Text that may be absent: a JSON string, or null for none.
void ReadValue(const nlohmann::json& value, std::optional<std::string>& out, ReadContext& context);
}  // namespace Engine

namespace Relay {

/// Registers every Relay type (bases first). Safe to call once per registry.
void RegisterTypes(Engine::TypeRegistry& registry);

// One block per family, beside its classes; RegisterTypes calls them in dependency order.
void RegisterBaseTypes(Engine::TypeRegistry& registry);
void RegisterGameEventTypes(Engine::TypeRegistry& registry);
void RegisterListenerTypes(Engine::TypeRegistry& registry);
void RegisterVariableTypes(Engine::TypeRegistry& registry);
void RegisterReferenceTypes(Engine::TypeRegistry& registry);
void RegisterCollectionTypes(Engine::TypeRegistry& registry);
void RegisterSettingsTypes(Engine::TypeRegistry& registry);

/// An editor note: a JSON string.
void ReadValue(const nlohmann::json& value, DeveloperDescription& out, Engine::ReadContext& context);
/// [r, g, b, a] or {"r", "g", "b", "a"}, each 0 to 255.
void ReadValue(const nlohmann::json& value, Color32& out, Engine::ReadContext& context);
/// A reference to an entity, or to a component standing for its entity; null for none.
void ReadValue(const nlohmann::json& value, TransformHandle& out, Engine::ReadContext& context);

}  // namespace Relay
