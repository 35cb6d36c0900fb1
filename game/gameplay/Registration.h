#pragma once
// Registration of the knife game's types (state, tuning, knife, rolls, finish, food) with the type registry.
namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::Gameplay {

/// Registers every gameplay type. Relay's and the levels' types must be registered first.
void RegisterTypes(Engine::TypeRegistry& registry);

}  // namespace GameAssets::Scripts::Gameplay
