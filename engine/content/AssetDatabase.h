#pragma once
// AssetDatabase: owns the run's data assets. An asset is loaded from assets/<path>.json the first time it
// is referenced, its fields are set, its activation moment runs once, and it stays for the rest of the run.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Errors.h"

namespace Engine {

class ContentRoot;
class ReadContext;
class TypeRegistry;

class AssetDatabase {
public:
    /// Both must outlive the database.
    AssetDatabase(const TypeRegistry& registry, const ContentRoot& root);
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    /// The asset at `path` ("events/GameWon" is content/assets/events/GameWon.json), loaded on first use.
    /// Throws ContentError for a missing or malformed file.
    DataAsset& Load(std::string_view path);
    template <class T>
    T& Load(std::string_view path) {
        DataAsset& asset = Load(path);
        if (auto* t = dynamic_cast<T*>(&asset)) return *t;
        ThrowWrongType(asset, typeid(T));
    }
    /// Same, for a reference met while reading content: errors name the referring file and field.
    DataAsset& LoadReferenced(std::string_view path, ReadContext& referrer);

    /// Sets one field of a live object from JSON; asset references resolve through this database.
    /// Throws ContentError naming the object and the field.
    void SetField(Object& object, std::string_view field, const nlohmann::json& value);

    /// An asset already loaded, or null.
    DataAsset* Find(std::string_view path) const;
    std::size_t LoadedCount() const { return assets_.size(); }

    const TypeRegistry& Registry() const { return registry_; }
    const ContentRoot& Root() const { return root_; }

private:
    DataAsset& LoadFile(const std::string& path);
    [[noreturn]] void ThrowWrongType(const DataAsset& asset, const std::type_info& wanted) const;

    const TypeRegistry& registry_;
    const ContentRoot& root_;
    std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> assets_;
};

}  // namespace Engine
