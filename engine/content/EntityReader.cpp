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

// Builds entities from a record of what their definitions say. The first build of a definition reads
// each entity's keys into the record just before making it; later builds take the same entries from
// the record without reading the definitions' structure again. Every object is made from a record entry
// by the same code, so a new entity key is read in ReadEntity and applied in MakeEntity, once for both.
class Builder {
public:
    Builder(Scene& scene, ContentReadContext& context, BuildOptions options)
        : scene_(scene), context_(context), registry_(context.Registry()), options_(options),
          plan_(options.plan ? *options.plan : scratch_), replaying_(plan_.recorded) {
        if (!replaying_) plan_ = BuildPlan{};
    }

    bool Replaying() const { return replaying_; }
    std::size_t RecordedRoots() const { return plan_.roots; }

    /// Builds one root entity and its subtree: from `def` when recording, from the record's next entry
    /// when replaying (`def` unused).
    BuiltRoot Root(const json* def) {
        const BuiltRoot root = Entity(def, nullptr);
        if (!replaying_) ++plan_.roots;
        return root;
    }

    // Second pass: every id of the file is known now, so references may point forwards. Runs once.
    void Fields() {
        for (const Built& b : built_) {
            BuildPlan::Component& planned = plan_.components[b.planned];
            ReadContext::At at(context_, planned.path);
            const TypeInfo* type = nullptr;
            // The recorded readers serve an object of the class they were looked up for.
            const bool known = replaying_ && b.sameClass;
            for (BuildPlan::Field& field : planned.fields) {
                const FieldInfo* info = ReadField(*b.component, *field.key, *field.value, known ? field.info : nullptr, type, context_);
                if (!replaying_) field.info = info;
            }
        }
    }

    /// Marks the record as complete; call once the build has succeeded.
    void Finish() { plan_.recorded = true; }

private:
    struct Built {
        Object* component;
        std::size_t planned;  // its entry in plan_.components
        bool sameClass;       // its factory made the class the record was made with
    };

    BuiltRoot Entity(const json* def, Engine::Entity* parent) {
        // By index: the children recorded below move the list.
        const std::size_t index = replaying_ ? next_++ : plan_.entities.size();
        const json* componentsValue = nullptr;
        const json* childrenValue = nullptr;
        if (!replaying_) {
            plan_.entities.emplace_back();
            ReadEntity(*def, plan_.entities[index], componentsValue, childrenValue);
        }
        Engine::Entity& entity = MakeEntity(plan_.entities[index], parent);
        if (!replaying_) {
            plan_.entities[index].firstComponent = plan_.components.size();
            if (componentsValue) ReadComponents(*componentsValue);
            plan_.entities[index].componentCount = plan_.components.size() - plan_.entities[index].firstComponent;
        }
        const std::size_t first = plan_.entities[index].firstComponent;
        for (std::size_t c = first; c < first + plan_.entities[index].componentCount; ++c) MakeComponent(c, entity);
        if (replaying_) {
            for (std::size_t i = 0, n = plan_.entities[index].childCount; i < n; ++i) Entity(nullptr, &entity);
        } else if (childrenValue) {
            ReadContext::Scope scope(context_, "children");
            const json& children = *childrenValue;
            if (!children.is_array()) context_.Fail("expected an array");
            plan_.entities[index].childCount = children.size();
            for (std::size_t i = 0; i < children.size(); ++i) {
                ReadContext::Scope item(context_, i);
                Entity(&children[i], &entity);
            }
        }
        return {&entity, plan_.entities[index].active};
    }

    // Reads an entity's own keys into its record entry; its components and children are read later,
    // each in turn, and handed back here.
    void ReadEntity(const json& def, BuildPlan::Entity& plan, const json*& components, const json*& children) {
        static const char* const kKeys[] = {"name", "id", "tag", "layer", "active", "transform", "components", "children"};
        if (!def.is_object()) context_.Fail("expected an object");
        const auto [name, id, tag, layer, active, transform, componentsValue, childrenValue] =
            Members(def, kKeys, "an entity", context_);
        if (name) plan.name = ReadString(*name, "name", context_);
        if (id) plan.id = ReadId(*id);
        if (tag) plan.tag = ReadString(*tag, "tag", context_);
        if (layer) {
            ReadContext::Scope scope(context_, "layer");
            ReadValue(*layer, plan.layer.emplace(), context_);
            if (*plan.layer < 0 || *plan.layer > 31) context_.Fail("layer " + std::to_string(*plan.layer) + " is outside 0..31");
        }
        if (transform) ReadPose(*transform, plan);
        if (active) {
            ReadContext::Scope scope(context_, "active");
            ReadValue(*active, plan.active, context_);
        }
        components = componentsValue;
        children = childrenValue;
    }

    void ReadPose(const json& transform, BuildPlan::Entity& plan) {
        static const char* const kKeys[] = {"position", "rotation", "scale"};
        ReadContext::Scope scope(context_, "transform");
        if (!transform.is_object()) context_.Fail("expected an object");
        const auto [position, rotation, scale] = Members(transform, kKeys, "a transform", context_);
        if (position) {
            ReadContext::Scope s(context_, "position");
            ReadValue(*position, plan.position.emplace(), context_);
        }
        if (rotation) {
            ReadContext::Scope s(context_, "rotation");
            ReadValue(*rotation, plan.rotation.emplace(), context_);
        }
        if (scale) {
            ReadContext::Scope s(context_, "scale");
            ReadValue(*scale, plan.scale.emplace(), context_);
        }
    }

    // Records each component's type, switch and id, and its fields for the second pass.
    void ReadComponents(const json& list) {
        ReadContext::Scope scope(context_, "components");
        if (!list.is_array()) context_.Fail("expected an array");
        for (std::size_t i = 0; i < list.size(); ++i) {
            ReadContext::Scope item(context_, i);
            const json& def = list[i];
            if (!def.is_object()) context_.Fail("expected an object");
            // The reserved keys in one look each; the rest are fields, read in the second pass.
            const auto typeValue = def.find("type");
            if (typeValue == def.end()) context_.Fail("missing \"type\"");
            BuildPlan::Component planned{nullptr, typeid(void), std::nullopt, std::nullopt, {}, {}};
            {
                ReadContext::Scope s(context_, "type");
                if (!typeValue->is_string()) context_.Fail("expected a string");
                const std::string& name = typeValue->get_ref<const std::string&>();
                planned.type = registry_.Find(name);
                if (!planned.type) context_.Fail("unknown type \"" + name + "\"");
                if (planned.type->Kind() != TypeKind::Component || !planned.type->CanCreate())
                    context_.Fail("type " + planned.type->Name() + " is not a component type");
            }
            if (const auto enabledValue = def.find("enabled"); enabledValue != def.end()) {
                ReadContext::Scope s(context_, "enabled");
                ReadValue(*enabledValue, planned.enabled.emplace(true), context_);
            }
            if (const auto idValue = def.find("id"); idValue != def.end()) planned.id = ReadId(*idValue);
            planned.path = context_.Path();
            for (auto it = def.begin(); it != def.end(); ++it)
                if (!IsReserved(it.key())) planned.fields.push_back({&it.key(), nullptr, &*it});
            plan_.components.push_back(std::move(planned));
        }
    }

    // Makes an entity from its record entry, at the root of the scene or under `parent`.
    Engine::Entity& MakeEntity(const BuildPlan::Entity& p, Engine::Entity* parent) {
        Engine::Entity& entity = scene_.CreateEntity(p.name, parent);
        const bool hold = !parent && options_.holdRootsInactive;
        if (hold) entity.SetActive(false);
        if (p.id) AddId(*p.id, entity);
        if (p.tag) entity.SetTag(*p.tag);
        if (p.layer) entity.SetLayer(*p.layer);
        Transform& t = entity.GetTransform();
        if (p.position) t.SetLocalPosition(*p.position);
        if (p.rotation) t.SetLocalRotation(*p.rotation);
        if (p.scale) t.SetLocalScale(*p.scale);
        if (!hold) entity.SetActive(p.active);
        return entity;
    }

    // Makes the component of record entry `index` and attaches it; its fields follow in Fields().
    void MakeComponent(std::size_t index, Engine::Entity& entity) {
        BuildPlan::Component& planned = plan_.components[index];
        // A recording build reports at the component's own place; a replay of a good record has no
        // faults of its own to report, and saves the copy of the path.
        std::optional<ReadContext::At> at;
        if (!replaying_) at.emplace(context_, planned.path);
        std::unique_ptr<Object> made = planned.type->Create();
        const std::type_index madeClass = made ? std::type_index(typeid(*made)) : std::type_index(typeid(void));
        if (!replaying_) planned.made = madeClass;
        std::unique_ptr<Component> component(AsComponent(made, *planned.type, context_));
        if (planned.enabled) component->SetEnabled(*planned.enabled);
        Component& attached = entity.AddComponent(std::move(component));
        if (planned.id) AddId(*planned.id, attached);
        built_.push_back({&attached, index, madeClass == planned.made});
    }

    std::string ReadId(const json& value) {
        ReadContext::Scope scope(context_, "id");
        std::string id;
        ReadValue(value, id, context_);
        if (id.empty()) context_.Fail("an id cannot be empty");
        return id;
    }

    void AddId(const std::string& id, Object& object) {
        if (replaying_) {
            context_.AddId(id, object);
            return;
        }
        ReadContext::Scope scope(context_, "id");
        context_.AddId(id, object);
    }

    Scene& scene_;
    ContentReadContext& context_;
    const TypeRegistry& registry_;
    BuildOptions options_;
    BuildPlan scratch_;  // the record of a build that keeps none
    BuildPlan& plan_;
    const bool replaying_;
    std::size_t next_ = 0;  // the next entity entry a replay makes
    std::vector<Built> built_;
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
    if (builder.Replaying()) {
        roots.reserve(builder.RecordedRoots());
        for (std::size_t i = 0; i < builder.RecordedRoots(); ++i) roots.push_back(builder.Root(nullptr));
    } else {
        if (!definitions.is_array()) context.Fail("expected an array");
        roots.reserve(definitions.size());
        for (std::size_t i = 0; i < definitions.size(); ++i) {
            ReadContext::Scope scope(context, i);
            roots.push_back(builder.Root(&definitions[i]));
        }
    }
    builder.Fields();
    builder.Finish();
    return roots;
}

BuiltRoot BuildEntity(const json& definition, Scene& scene, ContentReadContext& context, BuildOptions options) {
    Builder builder(scene, context, options);
    const BuiltRoot root = builder.Root(&definition);
    builder.Fields();
    builder.Finish();
    return root;
}

}  // namespace Engine::content_detail
