/*
 * Makes entity copies from either a parsed JSON definition or a builder function, with both kinds
 * meeting in Build. Load keeps the definition with its database and file name, then runs one build
 * in a local scene, which fills the plan that later builds replay. FromBuilder sets a function
 * instead, and Build then returns before it looks at the definition. On both paths the root stays
 * inactive while it is filled, is parented next if a parent was given, and gets its wanted active
 * state last.
 */
#include "engine/content/EntityTemplate.h"

#include <nlohmann/json.hpp>

#include "engine/content/AssetDatabase.h"
#include "engine/content/EntityReader.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

// Both are defined here because the header only forward-declares BuildPlan and the JSON type, and
// the unique_ptr members need them complete to delete them.
EntityTemplate::EntityTemplate() = default;
EntityTemplate::~EntityTemplate() = default;

void EntityTemplate::Register(TypeRegistry& registry) { registry.Asset<EntityTemplate>("EntityTemplate").Base<DataAsset>(); }

const nlohmann::json& EntityTemplate::Definition() const {
    if (!definition_) throw EngineError("entity template '" + Name() + "' was not loaded from content");
    return *definition_;
}

void EntityTemplate::Load(nlohmann::json definition, AssetDatabase& database, std::string file) {
    // The definition must reach its final place before the trial build, since the plan keeps
    // pointers into it. Replacing it later without a new plan would leave those pointers dangling.
    definition_ = std::make_unique<nlohmann::json>(std::move(definition));
    database_ = &database;
    file_ = std::move(file);
    if (definition_->is_object() && definition_->contains("name") && definition_->at("name").is_string())
        SetName(definition_->at("name").get<std::string>());
    // A trial build in a scene that never goes live finds every fault now, not at the first copy, and
    // records what the copies will follow.
    plan_ = std::make_unique<content_detail::BuildPlan>();
    Scene trial("template check", -1);
    Build(trial, nullptr);
}

std::unique_ptr<EntityTemplate> EntityTemplate::FromBuilder(std::string name, std::function<void(Entity& root)> build,
                                                            bool active) {
    if (!build) throw EngineError("entity template '" + name + "': no builder");
    auto made = std::make_unique<EntityTemplate>();
    made->SetName(std::move(name));
    made->builder_ = std::move(build);
    made->builderActive_ = active;
    made->Activate();
    return made;
}

Entity& EntityTemplate::Instantiate(Scene& scene) const { return Build(scene, nullptr); }

Entity& EntityTemplate::Instantiate(Transform& parent) const {
    Scene* scene = parent.GetEntity().GetScene();
    if (!scene) throw EngineError("entity template '" + Name() + "': the parent entity is in no scene");
    return Build(*scene, &parent);
}

Entity& EntityTemplate::Build(Scene& scene, Transform* parent) const {
    if (builder_) {
        Entity& root = scene.CreateEntity(Name());
        root.SetActive(false);
        builder_(root);
        if (parent) root.GetTransform().SetParent(parent, true);
        root.SetActive(builderActive_);
        return root;
    }
    if (!database_ || !definition_) throw EngineError("entity template '" + Name() + "' was not loaded from content");
    content_detail::ContentReadContext context(*database_, file_, true);
    ReadContext::Scope scope(context, "entity");
    // Lets the catch block tell whether this build added a root. Without the count, a failure
    // before the first entity was made would destroy an unrelated root that happened to be last.
    const std::size_t rootsBefore = scene.RootCount();
    content_detail::BuiltRoot root{};
    try {
        root = content_detail::BuildEntity(
            *definition_, scene, context,
            content_detail::BuildOptions{.holdRootsInactive = true, .plan = plan_.get()});
    } catch (...) {
        // A half-built copy is still inactive; have it removed at the end of the frame.
        if (scene.RootCount() > rootsBefore && Runtime::HasCurrent() && scene.IsLoaded())
            Runtime::Current().Destroy(*scene.RootEntities().back());
        throw;
    }
    // Parent before activating, so components that wake on the next line already find the entity
    // in its place in the hierarchy.
    if (parent) root.entity->GetTransform().SetParent(parent, true);
    root.entity->SetActive(root.wantActive);
    return *root.entity;
}

}  // namespace Engine
