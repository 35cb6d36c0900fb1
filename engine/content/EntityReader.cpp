#include "engine/content/EntityReader.h"

#include <array>
#include <typeindex>
#include <typeinfo>

#include "engine/content/AssetDatabase.h"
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

class Builder {
public:
    Builder(Scene& scene, ContentReadContext& context, BuildOptions options)
        : scene_(scene), context_(context), registry_(context.Registry()), options_(options) {}

    BuiltRoot One(const json& def, Engine::Entity* parent) {
        static const char* const kKeys[] = {"name", "id", "tag", "layer", "active", "transform", "components", "children"};
        if (!def.is_object()) context_.Fail("expected an object");
        const auto [nameValue, idValue, tagValue, layerValue, activeValue, transformValue, componentsValue,
                    childrenValue] = Members(def, kKeys, "an entity", context_);
        Engine::Entity& entity =
            scene_.CreateEntity(nameValue ? ReadString(*nameValue, "name", context_) : std::string("Entity"), parent);
        const bool hold = !parent && options_.holdRootsInactive;
        if (hold) entity.SetActive(false);
        if (idValue) AddId(*idValue, entity);
        if (tagValue) entity.SetTag(ReadString(*tagValue, "tag", context_));
        if (layerValue) {
            ReadContext::Scope scope(context_, "layer");
            int layer = 0;
            ReadValue(*layerValue, layer, context_);
            if (layer < 0 || layer > 31) context_.Fail("layer " + std::to_string(layer) + " is outside 0..31");
            entity.SetLayer(layer);
        }
        if (transformValue) Pose(*transformValue, entity);
        bool active = true;
        if (activeValue) {
            ReadContext::Scope scope(context_, "active");
            ReadValue(*activeValue, active, context_);
        }
        if (!hold) entity.SetActive(active);
        if (componentsValue) Components(*componentsValue, entity);
        if (childrenValue) {
            ReadContext::Scope scope(context_, "children");
            const json& children = *childrenValue;
            if (!children.is_array()) context_.Fail("expected an array");
            for (std::size_t i = 0; i < children.size(); ++i) {
                ReadContext::Scope item(context_, i);
                One(children[i], &entity);
            }
        }
        return {&entity, active};
    }

    // Second pass: every id of the file is known now, so references may point forwards. Runs once.
    // As TypeRegistry::SetField, with the component's type looked up once rather than per field.
    void Fields() {
        for (Pending& p : pending_) {
            ReadContext::At at(context_, std::move(p.path));
            const TypeInfo* type = nullptr;
            for (auto it = p.definition->begin(); it != p.definition->end(); ++it) {
                const std::string& key = it.key();
                if (IsReserved(key)) continue;
                if (!type) type = &registry_.RequireTypeOf(*p.component, context_);
                ReadContext::Scope scope(context_, key);
                const FieldInfo* info = type->FindField(key);
                if (!info) context_.Fail("unknown field on " + type->Name());
                try {
                    info->read(static_cast<void*>(p.component), *it, context_);
                } catch (const ContentError&) {
                    throw;
                } catch (const EngineError& e) {
                    context_.Fail(e.what());
                }
            }
        }
    }

private:
    struct Pending {
        Object* component;
        const json* definition;
        std::string path;
    };

    void AddId(const json& value, Object& object) {
        ReadContext::Scope scope(context_, "id");
        std::string id;
        ReadValue(value, id, context_);
        if (id.empty()) context_.Fail("an id cannot be empty");
        context_.AddId(id, object);
    }

    void Pose(const json& transform, Engine::Entity& entity) {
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
        }
        if (rotation) {
            ReadContext::Scope s(context_, "rotation");
            Quaternion q;
            ReadValue(*rotation, q, context_);
            t.SetLocalRotation(q);
        }
        if (scale) {
            ReadContext::Scope s(context_, "scale");
            Vector3 v;
            ReadValue(*scale, v, context_);
            t.SetLocalScale(v);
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
            // Component types are registered only for classes derived from Component, so an object of
            // exactly the registered class needs no search of its bases; any other factory result does.
            auto* raw = made && std::type_index(typeid(*made)) == type->Type() ? static_cast<Component*>(made.get())
                                                                                 : dynamic_cast<Component*>(made.get());
            if (!raw) context_.Fail("type " + type->Name() + " did not make a component");
            made.release();
            std::unique_ptr<Component> component(raw);
            if (const auto enabledValue = def.find("enabled"); enabledValue != def.end()) {
                ReadContext::Scope s(context_, "enabled");
                bool enabled = true;
                ReadValue(*enabledValue, enabled, context_);
                component->SetEnabled(enabled);
            }
            Component& attached = entity.AddComponent(std::move(component));
            if (const auto idValue = def.find("id"); idValue != def.end()) AddId(*idValue, attached);
            pending_.push_back({&attached, &def, context_.Path()});
        }
    }

    Scene& scene_;
    ContentReadContext& context_;
    const TypeRegistry& registry_;
    BuildOptions options_;
    std::vector<Pending> pending_;
};

}  // namespace

ContentReadContext::ContentReadContext(AssetDatabase& database, std::string file, bool allowIds)
    : ReadContext(database.Registry(), std::move(file)), database_(database), allowIds_(allowIds) {}

void ContentReadContext::AddId(const std::string& id, Object& object) {
    if (!ids_.emplace(id, &object).second) Fail("duplicate id \"" + id + "\"");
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
    if (!definitions.is_array()) context.Fail("expected an array");
    Builder builder(scene, context, options);
    std::vector<BuiltRoot> roots;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        ReadContext::Scope scope(context, i);
        roots.push_back(builder.One(definitions[i], nullptr));
    }
    builder.Fields();
    return roots;
}

BuiltRoot BuildEntity(const json& definition, Scene& scene, ContentReadContext& context, BuildOptions options) {
    Builder builder(scene, context, options);
    const BuiltRoot root = builder.One(definition, nullptr);
    builder.Fields();
    return root;
}

}  // namespace Engine::content_detail
