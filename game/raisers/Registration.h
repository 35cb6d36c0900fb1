#pragma once
// Registration of the raisers (contact, lifecycle, scene, timed, click, random and destroyer
// behaviours) with the type registry, so content can attach and wire them.
namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::EventRaisers {

/// Registers every raiser type. Relay's types must be registered first.
void RegisterTypes(Engine::TypeRegistry& registry);

}  // namespace TarnFramework::EventRaisers
