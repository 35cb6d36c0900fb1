/*
 * Gives access to one shared settings asset through a replaceable lookup function, and converts
 * between quaternions and four-component vectors. Instance keeps a handle to the asset it finds,
 * so a lookup has to be set before the first call. SetResourceLookup swaps the function and drops
 * that handle.
 */
#include "game/events/Settings.h"

#include <filesystem>

#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentRoot.h"
#include "engine/core/Errors.h"

namespace Relay {

namespace {
// A function-local static is constructed on first use, so it is ready even during static
// initialisation. It starts empty, which Instance treats like a missing asset.
Relay_Settings::ResourceLookup& Lookup() {
    static Relay_Settings::ResourceLookup lookup;
    return lookup;
}
}  // namespace

Engine::Handle<Relay_Settings> Relay_Settings::_instance;

Relay_Settings& Relay_Settings::Instance() {
    if (Relay_Settings* cached = _instance.Get()) return *cached;
    Relay_Settings* found = Lookup() ? Lookup()("Relay_Settings") : nullptr;
    if (!found)
        throw Engine::MissingReferenceError(
            "Relay_Settings.Instance: the content has no settings asset named \"Relay_Settings\"");
    _instance = found;
    return *found;
}

void Relay_Settings::SetResourceLookup(ResourceLookup lookup) {
    Lookup() = std::move(lookup);
    // Without the reset, Instance would go on returning the asset found through the previous
    // lookup.
    _instance.Reset();
}

Relay_Settings::ResourceLookup Relay_Settings::LookupIn(Engine::AssetDatabase& assets) {
    return [&assets](std::string_view name) -> Relay_Settings* {
        std::filesystem::path file;
        const std::string relative = "assets/" + std::string(name) + ".json";
        // Locating the path first, such as assets/Relay_Settings.json, turns an absent file into
        // null, so Load is reached only for a file that was found.
        if (assets.Root().Locate(relative, file) != Engine::ContentRoot::Lookup::Found) return nullptr;
        return &assets.Load<Relay_Settings>(name);
    };
}

namespace QuaternionExtensions {
Engine::Vector4 ToVector4(const Engine::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
}  // namespace QuaternionExtensions

namespace Vector4Extensions {
// The constructor takes w first: the vector (0, 0, 0, 1) becomes Quaternion(1, 0, 0, 0).
Engine::Quaternion ToQuaternion(const Engine::Vector4& v) { return Engine::Quaternion(v.w, v.x, v.y, v.z); }
}  // namespace Vector4Extensions

}  // namespace Relay

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {

void RegisterSettingsTypes(Engine::TypeRegistry& r) {
    r.Asset<Relay_Settings>("Relay.Relay_Settings")
        .Field("_drawEventGizmos", &Relay_Settings::_drawEventGizmos)
        .Field("_codeGenerationTargetDirectory", &Relay_Settings::_codeGenerationTargetDirectory)
        .Field("_codeGenerationAllowOverwrite", &Relay_Settings::_codeGenerationAllowOverwrite)
        .Field("_defualtCreateAssetMenuOrder", &Relay_Settings::_defualtCreateAssetMenuOrder)
        .Field("_enableDebug", &Relay_Settings::_enableDebug);
}

}  // namespace Relay
