#pragma once
// Managers: an editor-set list of shared data assets, kept together in one asset.
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Object.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::Game {

class Managers : public Engine::DataAsset {
public:
    /// The shared assets, editor-set.
    std::vector<Engine::Handle<Engine::DataAsset>> managers;

    /// The list itself, not a copy.
    std::vector<Engine::Handle<Engine::DataAsset>>& GetManagers() { return managers; }

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);
};

}  // namespace TarnFramework::Game
