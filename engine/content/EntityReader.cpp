#include "engine/content/EntityReader.h"

#include "engine/content/AssetDatabase.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine::content_detail {
namespace {

using nlohmann::json;

const char* const kReferenceShape = "expected a reference: {\"ref\": id}, {\"ref\": id, \"component\": type} or {\"asset\": path}";

bool IsReserved(const std::string& key) { return key == "type" || key == "id" || key == "enabled"; }

template <std::size_t N>
void CheckKeys(const json& object, const char* const (&allowed)[N], const char* what, ReadContext& context) {
    for (const auto& [key, unused] : object.items()) {
        bool known = false;
        for (const char* a : allowed) known = known || key == a;
        if (!known) {
            ReadContext::Scope scope(context, key);
            std::string list;
            for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
            context.Fail(std::string("unknown key (") + what + " has " + list + ")");
        }
    }
}

std::string ReadString(const json& object, const char* key, ReadContext& context) {
    ReadContext::Scope scope(context, key);
    std::string out;
    ReadValue(object.at(key), out, context);
    return out;
}

class Builder {
public:
    Builder(Scene& scene, ContentReadContext& context, BuildOptions options)
        : scene_(scene), context_(context), registry_(context.Registry()), options_(options) {}

    BuiltRoot One(const json& def, Engine::Entity* parent) {
        static const char* const kKeys[] = {"name", "id", "tag", "layer", "active", "transform", "components", "children"};
        if (!def.is_object()) context_.Fail("expected an object");
        CheckKeys(def, kKeys, "an entity", context_);
        const std::string name = def.contains("name") ? ReadString(def, "name", context_) : std::string("Entity");
        Engine::Entity& entity = scene_.CreateEntity(name, parent);
        const bool hold = !parent && options_.holdRootsInactive;
        if (hold) entity.SetActive(false);
        if (def.contains("id")) AddId(def, entity);
        if (def.contains("tag")) entity.SetTag(ReadString(def, "tag", context_));
        if (def.contains("layer")) {
            ReadContext::Scope scope(context_, "layer");
            int layer = 0;
            ReadValue(def.at("layer"), layer, context_);
            if (layer < 0 || layer > 31) context_.Fail("layer " + std::to_string(layer) + " is outside 0..31");
            entity.SetLayer(layer);
        }
        if (def.contains("transform")) Pose(def.at("transform"), entity);
        bool active = true;
        if (def.contains("active")) {
            ReadContext::Scope scope(context_, "active");
            ReadValue(def.at("active"), active, context_);
        }
        if (!hold) entity.SetActive(active);
        if (def.contains("components")) Components(def.at("components"), entity);
        if (def.contains("children")) {
            ReadContext::Scope scope(context_, "children");
            const json& children = def.at("children");
            if (!children.is_array()) context_.Fail("expected an array");
            for (std::size_t i = 0; i < children.size(); ++i) {
                ReadContext::Scope item(context_, i);
                One(children[i], &entity);
            }
        }
        return {&entity, active};
    }

    // Second pass: every id of the file is known now, so references may point forwards.
    void Fields() {
        for (const Pending& p : pending_) {
            ReadContext::At at(context_, p.path);
            for (const auto& [key, value] : p.definition->items())
                if (!IsReserved(key)) registry_.SetField(*p.component, key, value, context_);
        }
    }

private:
    struct Pending {
        Component* component;
        const json* definition;
        std::string path;
    };

    void AddId(const json& def, Object& object) {
        ReadContext::Scope scope(context_, "id");
        std::string id;
        ReadValue(def.at("id"), id, context_);
        if (id.empty()) context_.Fail("an id cannot be empty");
        context_.AddId(id, object);
    }

    void Pose(const json& transform, Engine::Entity& entity) {
        static const char* const kKeys[] = {"position", "rotation", "scale"};
        ReadContext::Scope scope(context_, "transform");
        if (!transform.is_object()) context_.Fail("expected an object");
        CheckKeys(transform, kKeys, "a transform", context_);
        Transform& t = entity.GetTransform();
        if (transform.contains("position")) {
            ReadContext::Scope s(context_, "position");
            Vector3 p;
            ReadValue(transform.at("position"), p, context_);
            t.SetLocalPosition(p);
        }
        if (transform.contains("rotation")) {
            ReadContext::Scope s(context_, "rotation");
            Quaternion q;
            ReadValue(transform.at("rotation"), q, context_);
            t.SetLocalRotation(q);
        }
        if (transform.contains("scale")) {
            ReadContext::Scope s(context_, "scale");
            Vector3 v;
            ReadValue(transform.at("scale"), v, context_);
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
            if (!def.contains("type")) context_.Fail("missing \"type\"");
            const TypeInfo* type = nullptr;
            {
                ReadContext::Scope s(context_, "type");
                std::string name;
                ReadValue(def.at("type"), name, context_);
                type = registry_.Find(name);
                if (!type) context_.Fail("unknown type \"" + name + "\"");
                if (type->Kind() != TypeKind::Component || !type->CanCreate())
                    context_.Fail("type " + type->Name() + " is not a component type");
            }
            std::unique_ptr<Object> made = type->Create();
            auto* raw = dynamic_cast<Component*>(made.get());
            if (!raw) context_.Fail("type " + type->Name() + " did not make a component");
            made.release();
            std::unique_ptr<Component> component(raw);
            if (def.contains("enabled")) {
                ReadContext::Scope s(context_, "enabled");
                bool enabled = true;
                ReadValue(def.at("enabled"), enabled, context_);
                component->SetEnabled(enabled);
            }
            Component& attached = entity.AddComponent(std::move(component));
            if (def.contains("id")) AddId(def, attached);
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
