#pragma once
// Makes the renderer's types known to content: cameras, lights, interface elements, particles,
// material assets and the component that hands them to a mesh renderer.
// Names are "Engine.<Class>"; content may use the short class name where it is unambiguous.
namespace Engine {

class TypeRegistry;

void RegisterRenderTypes(TypeRegistry& registry);

}  // namespace Engine
