#pragma once
// Internal to the content module: builds entities from scene-format definitions and resolves references.
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/reflect/ReadContext.h"

namespace Engine {

class AssetDatabase;
class Entity;
class Scene;
class TypeInfo;
struct FieldInfo;

namespace content_detail {

/// Resolves {"asset": path} through the database and, when ids are allowed, {"ref": id(, "component": type)}.
class ContentReadContext : public ReadContext {
public:
    ContentReadContext(AssetDatabase& database, std::string file, bool allowIds);
    Object* ResolveReference(const nlohmann::json& value) override;
    std::string ResolveFile(std::string_view relative) override;
    /// Records an object under its id; fails for a duplicate.
    void AddId(const std::string& id, Object& object);

private:
    AssetDatabase& database_;
    bool allowIds_;
    std::unordered_map<std::string, Object*> ids_;
};

/// What one successful build of a definition (an array of entities, or one) read: names, poses,
/// component types, each field's registered reader. A later build of the same parsed data replays it
/// and only makes objects and reads field values, which refer to that build's own objects. Points into
/// the parsed data it was recorded from, so it must not outlive it.
struct BuildPlan {
    struct Field {
        const std::string* key;  // the key in the parsed data
        const FieldInfo* info;   // looked up by the recording build
        const nlohmann::json* value;
    };
    struct Component {
        const TypeInfo* type;
        std::type_index made{typeid(void)};  // the class its factory made when recorded
        std::optional<bool> enabled;
        std::optional<std::string> id;
        std::string path;  // for messages from its field readers
        std::vector<Field> fields;
    };
    struct Entity {
        std::string name = "Entity";
        std::optional<std::string> id, tag;
        std::optional<int> layer;
        std::optional<Vector3> position, scale;
        std::optional<Quaternion> rotation;
        bool active = true;
        std::size_t firstComponent = 0, componentCount = 0;
        std::size_t childCount = 0;  // its children follow it in `entities`, each with its subtree
    };
    std::vector<Entity> entities;  // depth first, roots in order
    std::vector<Component> components;
    std::size_t roots = 0;
    /// Set once a build has recorded the whole plan.
    bool recorded = false;
};

struct BuildOptions {
    /// Root entities start inactive whatever their file says, and are returned with their wanted state.
    bool holdRootsInactive = false;
    /// The record of the parsed definitions: replayed once complete, else recorded by this build (and
    /// left unrecorded when the build fails). Null: the build reads the definitions and keeps nothing.
    BuildPlan* plan = nullptr;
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
