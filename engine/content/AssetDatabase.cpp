/*
 * Turns asset paths into live objects and keeps them in a map keyed by path, so repeated requests
 * share one object. A request first looks in the map, then checks the path against the content
 * root, then reads the JSON file, creates the type it names, sets the fields and activates the
 * result. Setting a field can lead back into this class when the value refers to another asset, so
 * loads nest.
 */
#include "engine/content/AssetDatabase.h"

#include <nlohmann/json.hpp>

#include "engine/content/ContentRoot.h"
#include "engine/content/EntityReader.h"
#include "engine/content/EntityTemplate.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

namespace {
// The asset path itself must stay inside the root before it is turned into a file name.
ContentRoot::Lookup LocateAsset(const ContentRoot& root, std::string_view path) {
    if (const auto check = ContentRoot::Check(path); check != ContentRoot::Lookup::Found) return check;
    // Locate needs somewhere to put the file name, but only its verdict matters here, as LoadFile
    // reads by the root-relative name.
    std::filesystem::path unused;
    return root.Locate("assets/" + std::string(path) + ".json", unused);
}
}  // namespace

AssetDatabase::AssetDatabase(const TypeRegistry& registry, const ContentRoot& root) : registry_(registry), root_(root) {}

AssetDatabase::~AssetDatabase() = default;

DataAsset* AssetDatabase::Find(std::string_view path) const {
    // The map's transparent comparator lets a string_view be looked up without building a string.
    const auto it = assets_.find(path);
    return it == assets_.end() ? nullptr : it->second.get();
}

DataAsset& AssetDatabase::Load(std::string_view path) {
    if (DataAsset* found = Find(path)) return *found;
    switch (LocateAsset(root_, path)) {
        case ContentRoot::Lookup::Found: break;
        case ContentRoot::Lookup::Missing: throw ContentError("no asset \"" + std::string(path) + "\"");
        case ContentRoot::Lookup::Invalid: throw ContentError("invalid asset path \"" + std::string(path) + "\"");
        case ContentRoot::Lookup::Escapes:
            throw ContentError("asset path \"" + std::string(path) + "\" escapes the content root");
    }
    return LoadFile(std::string(path));
}

DataAsset& AssetDatabase::LoadReferenced(std::string_view path, ReadContext& referrer) {
    if (DataAsset* found = Find(path)) return *found;
    // Same checks as Load, but reported through the referrer's context. The failing cases have no
    // break because they rely on Fail not returning.
    switch (LocateAsset(root_, path)) {
        case ContentRoot::Lookup::Found: break;
        case ContentRoot::Lookup::Missing: referrer.Fail("no asset \"" + std::string(path) + "\"");
        case ContentRoot::Lookup::Invalid: referrer.Fail("invalid asset path \"" + std::string(path) + "\"");
        case ContentRoot::Lookup::Escapes:
            referrer.Fail("asset path \"" + std::string(path) + "\" escapes the content root");
    }
    return LoadFile(std::string(path));
}

DataAsset& AssetDatabase::LoadFile(const std::string& path) {
    const std::string file = "assets/" + path + ".json";
    nlohmann::json data;
    root_.ReadJson(file, data);
    content_detail::ContentReadContext context(*this, ContentRoot::Display(file), false);
    if (!data.is_object()) context.Fail("expected an object");
    if (!data.contains("type")) context.Fail("missing \"type\"");

    const TypeInfo* type = nullptr;
    {
        // The scope lasts for this block only, so errors about the type name the "type" key and
        // later ones do not.
        ReadContext::Scope scope(context, "type");
        std::string name;
        ReadValue(data.at("type"), name, context);
        type = registry_.Find(name);
        if (!type) context.Fail("unknown type \"" + name + "\"");
        if (type->Kind() != TypeKind::Asset || !type->CanCreate())
            context.Fail("type " + type->Name() + " is not an asset type");
    }
    std::unique_ptr<Object> made = type->Create();
    // The map owns DataAsset pointers but the factory returns an Object, so the cast comes first.
    // made gives up ownership only after it succeeds; until then made still deletes the object.
    auto* raw = dynamic_cast<DataAsset*>(made.get());
    if (!raw) context.Fail("type " + type->Name() + " did not make a data asset");
    made.release();
    DataAsset& asset = *raw;
    // The name is the part after the last slash: "events/GameWon" has it at index 6, so substr(7)
    // gives "GameWon". A path without a slash is used whole.
    asset.SetName(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1));
    asset.SetAssetPath(path);
    // Kept before its fields are read, so assets that refer to each other find it.
    assets_.emplace(path, std::unique_ptr<DataAsset>(raw));
    try {
        auto* entityTemplate = dynamic_cast<EntityTemplate*>(&asset);
        for (const auto& [key, value] : data.items()) {
            if (key == "type") continue;
            // Left for the step after the loop, since the entity definition is not a registered
            // field of the template.
            if (entityTemplate && key == "entity") continue;
            registry_.SetField(asset, key, value, context);
        }
        if (entityTemplate) {
            if (!data.contains("entity")) context.Fail("missing \"entity\"");
            ReadContext::Scope scope(context, "entity");
            entityTemplate->Load(std::move(data.at("entity")), *this, ContentRoot::Display(file));
        }
        // Comes after the fields because activation may depend on them, as AudioClip checks synth.
        // When two assets refer to each other, the inner one is activated while the outer one is
        // still being read.
        asset.Activate();
    } catch (...) {
        // Drops the half-filled asset, so a later request reads the file again instead of finding
        // it in the map.
        assets_.erase(path);
        throw;
    }
    return asset;
}

void AssetDatabase::SetField(Object& object, std::string_view field, const nlohmann::json& value) {
    // An unregistered object has no TypeInfo, so its own TypeName labels the errors. A clip named
    // slice is reported as Engine.AudioClip 'slice'.
    const TypeInfo* type = registry_.TypeOf(object);
    content_detail::ContentReadContext context(
        *this, (type ? type->Name() : object.TypeName()) + " '" + object.Name() + "'", false);
    registry_.SetField(object, field, value, context);
}

// The asset stays loaded; only the requested type is refused.
void AssetDatabase::ThrowWrongType(const DataAsset& asset, const std::type_info& wanted) const {
    const TypeInfo* found = registry_.TypeOf(asset);
    throw ContentError("asset \"" + asset.AssetPath() + "\" is a " + (found ? found->Name() : asset.TypeName()) +
                       ", not a " + detail::DescribeType(wanted));
}

}  // namespace Engine
