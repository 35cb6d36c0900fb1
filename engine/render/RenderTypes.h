#pragma once
// Makes the renderer's components known to content: cameras, lights, interface elements, particles.
// Names are "Engine.<Class>"; content may use the short class name where it is unambiguous.
namespace Engine {

class TypeRegistry;

void RegisterRenderTypes(TypeRegistry& registry);

}  // namespace Engine
