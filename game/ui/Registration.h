#pragma once
// Registration of the wallet, the coin counter and stock, the HUD and the screen-fitting behaviours.
namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

/// Registers every class of the interface folder.
void RegisterTypes(Engine::TypeRegistry& registry);

}  // namespace GameAssets::Scripts::UI
