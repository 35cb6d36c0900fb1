#pragma once
// Relay's settings asset, its editor menu constants and the quaternion/vector conversions.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {
class AssetDatabase;
}

namespace Relay {

/// Settings of the event and variable tooling; nothing in the game reads them at run time.
class Relay_Settings : public Engine::DataAsset {
public:
    /// Finds a settings asset by resource name; null when the content has none.
    using ResourceLookup = std::function<Relay_Settings*(std::string_view name)>;

    /// The settings asset named "Relay_Settings" in the content, found on first use. Throws
    /// MissingReferenceError when the content has none (a run cannot make one).
    static Relay_Settings& Instance();
    /// Sets how Instance finds the resource and forgets the cached one.
    static void SetResourceLookup(ResourceLookup lookup);
    /// A lookup finding the asset file "<name>" of `assets` when the content has one; the database must
    /// outlive every use of the lookup (replace it before the database goes).
    static ResourceLookup LookupIn(Engine::AssetDatabase& assets);

    bool DrawEventGizmos() const { return _drawEventGizmos; }
    const std::string& CodeGenerationTargetDirectory() const { return _codeGenerationTargetDirectory; }
    bool CodeGenerationAllowOverwrite() const { return _codeGenerationAllowOverwrite; }
    int DefaultCreateAssetMenuOrder() const { return _defualtCreateAssetMenuOrder; }
    bool EnableDebug() const { return _enableDebug; }

    bool _drawEventGizmos = true;
    std::string _codeGenerationTargetDirectory = "CODE_GENERATION";
    bool _codeGenerationAllowOverwrite = false;
    int _defualtCreateAssetMenuOrder = 120;
    bool _enableDebug = true;

private:
    static Engine::Handle<Relay_Settings> _instance;
};

/// Constants grouping Relay's asset and behaviour menus in the editor.
struct Architecture_Utility {
    static constexpr int ASSET_MENU_ORDER_VARIABLES = 121;
    static constexpr int ASSET_MENU_ORDER_EVENTS = 122;
    static constexpr int ASSET_MENU_ORDER_COLLECTIONS = 123;
    static constexpr std::string_view BASE_MENU = "Framework/";
    static constexpr std::string_view RAISER = "Framework/Raiser/";
    static constexpr std::string_view EXTRAS = "Framework/Extras/";
    static constexpr std::string_view VARIABLE_SUBMENU = "Framework/Variables/";
    static constexpr std::string_view COLLECTION_SUBMENU = "Framework/Collections/";
    static constexpr std::string_view GAME_EVENT = "Framework/Game Events/";
    static constexpr std::string_view ADVANCED_GAME_EVENT = "Framework/Framework/Game Events/";
    static constexpr std::string_view ADVANCED_VARIABLE_SUBMENU = "Framework/Framework/Variables/";
    static constexpr std::string_view ADVANCED_VARIABLE_COLLECTION = "Framework/Framework/Collections/";
    static constexpr std::string_view ADD_COMPONENT_ROOT_MENU = "Framework/";
    static constexpr std::string_view EVENT_LISTENER_SUBMENU = "Framework/Event Listeners/";
};

namespace QuaternionExtensions {
/// The vector with the quaternion's x, y, z, w, component for component.
Engine::Vector4 ToVector4(const Engine::Quaternion& q);
}  // namespace QuaternionExtensions

namespace Vector4Extensions {
/// The quaternion with the vector's x, y, z, w, component for component, not normalised.
Engine::Quaternion ToQuaternion(const Engine::Vector4& v);
}  // namespace Vector4Extensions

}  // namespace Relay
