#pragma once
// Registration of the analytics reporter and the shared-asset list with the type registry.
namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::Services {

/// Registers MallowReporter and Managers.
void RegisterReportingTypes(Engine::TypeRegistry& registry);

}  // namespace GameAssets::Scripts::Services
