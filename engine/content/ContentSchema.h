#pragma once
// A JSON Schema (draft 2020-12) of the content files for the types a registry knows, so level designers
// can validate scenes, assets and the build list in their editor.
#include <nlohmann/json_fwd.hpp>

namespace Engine {

class TypeRegistry;

/// One schema document; its top level accepts a scene file, an asset file or build.json.
/// Its $defs hold "scene", "asset", "build", and one entry per registered component, asset, record and enum.
nlohmann::json ContentSchema(const TypeRegistry& registry);

}  // namespace Engine
