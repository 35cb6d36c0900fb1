#include "engine/content/EntityReader.h"

#include <array>
#include <typeindex>
#include <typeinfo>

#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentRoot.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine::content_detail {
namespace {

using nlohmann::json;

const char* const kReferenceShape = "expected a reference: {\"ref\": id}, {\"ref\": id, \"component\": type} or {\"asset\": path}";

bool IsReserved(const std::string& key) { return key == "type" || key == "id" || key == "enabled"; }

// The members of `object` named in `allowed`, by position in it (null where absent), found in one
// pass over the object; any other key is an error.
template <std::size_t N>
std::array<const json*, N> Members(const json& object, const char* const (&allowed)[N], const char* what,
                                   ReadContext& context) {
    std::array<const json*, N> found{};
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        std::size_t i = 0;
        while (i < N && key != allowed[i]) ++i;
        if (i == N) {
            ReadContext::Scope scope(context, key);
            std::string list;
            for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
            context.Fail(std::string("unknown key (") + what + " has " + list + ")");
        }
        found[i] = &*it;
    }
    return found;
}

std::string ReadString(const json& value, const char* key, ReadContext& context) {
    ReadContext::Scope scope(context, key);
    std::string out;
    ReadValue(value, out, context);
    return out;
}

// Reads one field as TypeRegistry::SetField does, with `info` when known; `type` is looked up on first
// use and kept. Returns the field's registration.
const FieldInfo* ReadField(Object& object, const std::string& key, const json& value, const FieldInfo* info,
                           const TypeInfo*& type, ReadContext& context) {
    ReadContext::Scope scope(context, key);
    if (!info) {
        if (!type) type = &context.Registry().RequireTypeOf(object, context);
        info = type->FindField(key);
        if (!info) context.Fail("unknown field on " + type->Name());
    }
    TypeRegistry::ReadField(object, *info, value, context);
    return info;
}

Component* AsComponent(std::unique_ptr<Object>& made, const TypeInfo& type, ReadContext& context) {
    // Component types are registered only for classes derived from Component, so an object of exactly
    // the registered class needs no search of its bases; any other factory result does.
    auto* raw = made && std::type_index(typeid(*made)) == type.Type() ? static_cast<Component*>(made.get())
                                                                       : dynamic_cast<Component*>(made.get());
    if (!raw) context.Fail("type " + type.Name() + " did not make a component");
    made.release();
    return raw;
}

class Builder {
public:
    Builder(Scene& scene, ContentReadContext& context, BuildOptions options)
        : scene_(scene), context_(context), registry_(context.Registry()), options_(options),
          record_(options.follow && options.follow->recorded ? nullptr : options.record) {
        if (record_) *record_ = BuildPlan{};
    }

    BuiltRoot One(const json& def, Engine::Entity* parent) {
        static const char* const kKeys[] = {"name", "id", "tag", "layer", "active", "transform", "components", "children"};
        if (!def.is_object()) context_.Fail("expected an object");
        const auto [nameValue, idValue, tagValue, layerValue, activeValue, transformValue, componentsValue,
                    childrenValue] = Members(def, kKeys, "an entity", context_);
        // Recorded by index: the children recorded below move the list.
        const std::size_t planned = record_ ? record_->entities.size() : 0;
        if (record_) record_->entities.emplace_back();
        const auto plan = [&]() -> BuildPlan::Entity& { return record_->entities[planned]; };
        std::string name = nameValue ? ReadString(*nameValue, "name", context_) : std::string("Entity");
        if (record_) plan().name = name;
        Engine::Entity& entity = scene_.CreateEntity(std::move(name), parent);
        const bool hold = !parent && options_.holdRootsInactive;
        if (hold) entity.SetActive(false);
        if (idValue) {
            const std::string id = AddId(*idValue, entity);
            if (record_) plan().id = id;
        }
        if (tagValue) {
            std::string tag = ReadString(*tagValue, "tag", context_);
            if (record_) plan().tag = tag;
            entity.SetTag(std::move(tag));
        }
        if (layerValue) {
            ReadContext::Scope scope(context_, "layer");
            int layer = 0;
            ReadValue(*layerValue, layer, context_);
            if (layer < 0 || layer > 31) context_.Fail("layer " + std::to_string(layer) + " is outside 0..31");
            entity.SetLayer(layer);
            if (record_) plan().layer = layer;
        }
        if (transformValue) Pose(*transformValue, entity, record_ ? &plan() : nullptr);
        bool active = true;
        if (activeValue) {
            ReadContext::Scope scope(context_, "active");
            ReadValue(*activeValue, active, context_);
        }
        if (record_) plan().active = active;
        if (!hold) entity.SetActive(active);
        if (record_) plan().firstComponent = record_->components.size();
        if (componentsValue) Components(*componentsValue, entity);
        if (record_) plan().componentCount = record_->components.size() - plan().firstComponent;
        if (childrenValue) {
            ReadContext::Scope scope(context_, "children");
            const json& children = *childrenValue;
            if (!children.is_array()) context_.Fail("expected an array");
            for (std::size_t i = 0; i < children.size(); ++i) {
                ReadContext::Scope item(context_, i);
                One(children[i], &entity);
            }
            if (record_) plan().childCount = children.size();
        }
        if (record_ && !parent) ++record_->roots;
        return {&entity, active};
    }

    // The same build from a recorded plan: the same objects made in the same order with the same
    // values, without reading the definitions' structure again. `next` walks the plan's entities.
    BuiltRoot Follow(const BuildPlan& plan, std::size_t& next, Engine::Entity* parent) {
        const BuildPlan::Entity& p = plan.entities[next++];
        Engine::Entity& entity = scene_.CreateEntity(p.name, parent);
        const bool hold = !parent && options_.holdRootsInactive;
        if (hold) entity.SetActive(false);
        if (p.id) context_.AddId(*p.id, entity);
        if (p.tag) entity.SetTag(*p.tag);
        if (p.layer) entity.SetLayer(*p.layer);
        Transform& t = entity.GetTransform();
        if (p.position) t.SetLocalPosition(*p.position);
        if (p.rotation) t.SetLocalRotation(*p.rotation);
        if (p.scale) t.SetLocalScale(*p.scale);
        if (!hold) entity.SetActive(p.active);
        for (std::size_t c = p.firstComponent; c < p.firstComponent + p.componentCount; ++c) {
            const BuildPlan::Component& planned = plan.components[c];
            std::unique_ptr<Object> made = planned.type->Create();
            // A factory that made another class than when recorded has its fields looked up again.
            const bool sameClass = made && std::type_index(typeid(*made)) == planned.made;
            std::unique_ptr<Component> component(AsComponent(made, *planned.type, context_));
            if (planned.enabled) component->SetEnabled(*planned.enabled);
            Component& attached = entity.AddComponent(std::move(component));
            if (planned.id) context_.AddId(*planned.id, attached);
            followed_.push_back({&attached, &planned, sameClass});
        }
        for (std::size_t i = 0; i < p.childCount; ++i) Follow(plan, next, &entity);
        return {&entity, p.active};
    }

    // Second pass: every id of the file is known now, so references may point forwards. Runs once.
    void Fields() {
        for (Pending& p : pending_) {
            ReadContext::At at(context_, std::move(p.path));
            const TypeInfo* type = nullptr;
            BuildPlan::Component* planned = record_ ? &record_->components[p.planned] : nullptr;
            for (auto it = p.definition->begin(); it != p.definition->end(); ++it) {
                const std::string& key = it.key();
                if (IsReserved(key)) continue;
                const FieldInfo* info = ReadField(*p.component, key, *it, nullptr, type, context_);
                if (planned) planned->fields.push_back({&key, info, &*it});
            }
        }
        for (const Followed& f : followed_) {
            ReadContext::At at(context_, f.planned->path);
            const TypeInfo* type = nullptr;
            for (const BuildPlan::Field& field : f.planned->fields)
                ReadField(*f.component, *field.key, *field.value, f.sameClass ? field.info : nullptr, type, context_);
        }
    }

    /// Marks the plan being recorded as complete; call once the build has succeeded.
    void FinishRecording() {
        if (record_) record_->recorded = true;
    }

private:
    struct Pending {
        Object* component;
        const json* definition;
        std::string path;
        std::size_t planned;  // its entry in the plan being recorded
    };
    struct Followed {
        Object* component;
        const BuildPlan::Component* planned;
        bool sameClass;
    };

    std::string AddId(const json& value, Object& object) {
        ReadContext::Scope scope(context_, "id");
        std::string id;
        ReadValue(value, id, context_);
        if (id.empty()) context_.Fail("an id cannot be empty");
        context_.AddId(id, object);
        return id;
    }

    void Pose(const json& transform, Engine::Entity& entity, BuildPlan::Entity* plan) {
        static const char* const kKeys[] = {"position", "rotation", "scale"};
        ReadContext::Scope scope(context_, "transform");
        if (!transform.is_object()) context_.Fail("expected an object");
        const auto [position, rotation, scale] = Members(transform, kKeys, "a transform", context_);
        Transform& t = entity.GetTransform();
        if (position) {
            ReadContext::Scope s(context_, "position");
            Vector3 p;
            ReadValue(*position, p, context_);
            t.SetLocalPosition(p);
            if (plan) plan->position = p;
        }
        if (rotation) {
            ReadContext::Scope s(context_, "rotation");
            Quaternion q;
            ReadValue(*rotation, q, context_);
            t.SetLocalRotation(q);
            if (plan) plan->rotation = q;
        }
        if (scale) {
            ReadContext::Scope s(context_, "scale");
            Vector3 v;
            ReadValue(*scale, v, context_);
            t.SetLocalScale(v);
            if (plan) plan->scale = v;
        }
    }

    void Components(const json& list, Engine::Entity& entity) {
        ReadContext::Scope scope(context_, "components");
        if (!list.is_array()) context_.Fail("expected an array");
        for (std::size_t i = 0; i < list.size(); ++i) {
            ReadContext::Scope item(context_, i);
            const json& def = list[i];
            if (!def.is_object()) context_.Fail("expected an object");
            // The reserved keys in one look each; the rest are fields, read in the second pass.
            const auto typeValue = def.find("type");
            if (typeValue == def.end()) context_.Fail("missing \"type\"");
            const TypeInfo* type = nullptr;
            {
                ReadContext::Scope s(context_, "type");
                if (!typeValue->is_string()) context_.Fail("expected a string");
                const std::string& name = typeValue->get_ref<const std::string&>();
                type = registry_.Find(name);
                if (!type) context_.Fail("unknown type \"" + name + "\"");
                if (type->Kind() != TypeKind::Component || !type->CanCreate())
                    context_.Fail("type " + type->Name() + " is not a component type");
            }
            std::unique_ptr<Object> made = type->Create();
            const std::type_index madeClass = made ? std::type_index(typeid(*made)) : std::type_index(typeid(void));
            std::unique_ptr<Component> component(AsComponent(made, *type, context_));
            std::optional<bool> enabled;
            if (const auto enabledValue = def.find("enabled"); enabledValue != def.end()) {
                ReadContext::Scope s(context_, "enabled");
                ReadValue(*enabledValue, enabled.emplace(true), context_);
                component->SetEnabled(*enabled);
            }
            Component& attached = entity.AddComponent(std::move(component));
            std::optional<std::string> id;
            if (const auto idValue = def.find("id"); idValue != def.end()) id = AddId(*idValue, attached);
            const std::size_t planned = record_ ? record_->components.size() : 0;
            if (record_) record_->components.push_back({type, madeClass, enabled, std::move(id), context_.Path(), {}});
            pending_.push_back({&attached, &def, context_.Path(), planned});
        }
    }

    Scene& scene_;
    ContentReadContext& context_;
    const TypeRegistry& registry_;
    BuildOptions options_;
    BuildPlan* record_;
    std::vector<Pending> pending_;
    std::vector<Followed> followed_;
};

}  // namespace

ContentReadContext::ContentReadContext(AssetDatabase& database, std::string file, bool allowIds)
    : ReadContext(database.Registry(), std::move(file)), database_(database), allowIds_(allowIds) {}

void ContentReadContext::AddId(const std::string& id, Object& object) {
    if (!ids_.emplace(id, &object).second) Fail("duplicate id \"" + id + "\"");
}

std::string ContentReadContext::ResolveFile(std::string_view relative) {
    // Only the path is ever quoted: what a refused file holds stays out of every message.
    const std::string quoted = "file \"" + std::string(relative) + "\"";
    std::filesystem::path file;
    switch (database_.Root().Locate(relative, file)) {
        case ContentRoot::Lookup::Found: return file.string();
        case ContentRoot::Lookup::Missing: Fail("no such " + quoted + " under the content root");
        case ContentRoot::Lookup::Invalid: Fail("invalid " + quoted);
        case ContentRoot::Lookup::Escapes: Fail(quoted + " escapes the content root");
    }
    Fail("invalid " + quoted);
}

Object* ContentReadContext::ResolveReference(const json& value) {
    if (value.is_null()) return nullptr;
    if (!value.is_object()) Fail(kReferenceShape);
    if (value.contains("asset")) {
        if (value.size() != 1 || !value.at("asset").is_string()) Fail(kReferenceShape);
        return &database_.LoadReferenced(value.at("asset").get_ref<const std::string&>(), *this);
    }
    if (!value.contains("ref")) Fail(kReferenceShape);
    for (const auto& [key, unused] : value.items())
        if (key != "ref" && key != "component") Fail(kReferenceShape);
    if (!allowIds_) Fail("an asset can only reference other assets");
    const json& ref = value.at("ref");
    if (!ref.is_string()) Fail(kReferenceShape);
    const auto found = ids_.find(ref.get_ref<const std::string&>());
    if (found == ids_.end()) Fail("no object with id \"" + ref.get<std::string>() + "\" in this file");
    Object* target = found->second;
    if (!value.contains("component")) return target;

    const json& componentName = value.at("component");
    if (!componentName.is_string()) Fail(kReferenceShape);
    auto* entity = dynamic_cast<Engine::Entity*>(target);
    if (!entity) Fail("\"" + ref.get<std::string>() + "\" is not an entity, so it has no components");
    const TypeInfo* wanted = Registry().Find(componentName.get_ref<const std::string&>());
    if (!wanted) Fail("unknown type \"" + componentName.get<std::string>() + "\"");
    for (const auto& component : entity->Components())
        if (const TypeInfo* type = Registry().TypeOf(*component); type && type->IsA(*wanted)) return component.get();
    Fail("entity '" + entity->Name() + "' has no " + wanted->Name() + " component");
}

std::vector<BuiltRoot> BuildEntities(const json& definitions, Scene& scene, ContentReadContext& context,
                                     BuildOptions options) {
    Builder builder(scene, context, options);
    std::vector<BuiltRoot> roots;
    if (options.follow && options.follow->recorded) {
        roots.reserve(options.follow->roots);
        for (std::size_t next = 0; next < options.follow->entities.size();)
            roots.push_back(builder.Follow(*options.follow, next, nullptr));
    } else {
        if (!definitions.is_array()) context.Fail("expected an array");
        roots.reserve(definitions.size());
        for (std::size_t i = 0; i < definitions.size(); ++i) {
            ReadContext::Scope scope(context, i);
            roots.push_back(builder.One(definitions[i], nullptr));
        }
    }
    builder.Fields();
    builder.FinishRecording();
    return roots;
}

BuiltRoot BuildEntity(const json& definition, Scene& scene, ContentReadContext& context, BuildOptions options) {
    Builder builder(scene, context, options);
    std::size_t next = 0;
    const BuiltRoot root = options.follow && options.follow->recorded ? builder.Follow(*options.follow, next, nullptr)
                                                                      : builder.One(definition, nullptr);
    builder.Fields();
    builder.FinishRecording();
    return root;
}

}  // namespace Engine::content_detail
