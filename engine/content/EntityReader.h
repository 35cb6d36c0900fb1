#pragma once
// Internal to the content module: builds entities from scene-format definitions and resolves references.
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/reflect/ReadContext.h"

namespace Engine {

class AssetDatabase;
class Entity;
class Scene;

namespace content_detail {

/// Resolves {"asset": path} through the database and, when ids are allowed, {"ref": id(, "component": type)}.
class ContentReadContext : public ReadContext {
public:
    ContentReadContext(AssetDatabase& database, std::string file, bool allowIds);
    Object* ResolveReference(const nlohmann::json& value) override;
    /// Records an object under its id; fails for a duplicate.
    void AddId(const std::string& id, Object& object);

private:
    AssetDatabase& database_;
    bool allowIds_;
    std::unordered_map<std::string, Object*> ids_;
};

struct BuildOptions {
    /// Root entities start inactive whatever their file says, and are returned with their wanted state.
    bool holdRootsInactive = false;
};

struct BuiltRoot {
    Entity* entity;
    bool wantActive;
};

/// Builds the entities of a JSON array (the context's path names the array) at the root of `scene`:
/// first every entity and component with its id, then every component's fields.
std::vector<BuiltRoot> BuildEntities(const nlohmann::json& definitions, Scene& scene, ContentReadContext& context,
                                     BuildOptions options = {});
/// Same, for one entity definition.
BuiltRoot BuildEntity(const nlohmann::json& definition, Scene& scene, ContentReadContext& context,
                      BuildOptions options = {});

}  // namespace content_detail
}  // namespace Engine
