#pragma once
// EntityTemplate: an entity kept outside every scene, as data, from which copies are made at run time
// (pooled effects, coin stocks). A file assets/<path>.json holds {"type": "EntityTemplate", "entity": {...}}
// with one entity definition in the scene format; ids inside it are local to each copy.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"

namespace Engine {

class AssetDatabase;
class Entity;
class Scene;
class Transform;
class TypeRegistry;
namespace content_detail {
struct BuildPlan;
}

class EntityTemplate : public DataAsset {
public:
    EntityTemplate();
    ~EntityTemplate() override;

    /// Makes a copy at the template's own placement, at the root of `scene`. The whole copy is built
    /// inactive and then activated, so every component exists before any of their moments run.
    /// The copy stays inactive when the template's entity is marked inactive.
    Entity& Instantiate(Scene& scene) const;
    /// Makes a copy as a child of `parent` (in the parent's scene), keeping the template's world placement.
    Entity& Instantiate(Transform& parent) const;

    /// A template made in code (tools and tests): each copy is a root entity named `name`, held inactive
    /// while `build` fills it (components, children, pose), then activated unless `active` is false.
    static std::unique_ptr<EntityTemplate> FromBuilder(std::string name, std::function<void(Entity& root)> build,
                                                       bool active = true);

    /// The template entity's definition, as read from its file.
    const nlohmann::json& Definition() const;

    static void Register(TypeRegistry& registry);

private:
    friend class AssetDatabase;
    /// Takes and checks the definition; called once by the database that loads the template. Taken by
    /// value so the parsed file moves in: copying a deeply nested value recurses once per level.
    void Load(nlohmann::json definition, AssetDatabase& database, std::string file);
    /// Builds a copy; the first (the trial build) records what it read, for the copies after it.
    Entity& Build(Scene& scene, Transform* parent) const;

    std::unique_ptr<nlohmann::json> definition_;
    std::unique_ptr<content_detail::BuildPlan> plan_;  // points into definition_
    std::function<void(Entity&)> builder_;
    bool builderActive_ = true;
    AssetDatabase* database_ = nullptr;
    std::string file_;
};

}  // namespace Engine
