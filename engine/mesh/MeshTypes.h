#pragma once
// Registration of the mesh toolkit's components and settings with the type registry, so that
// scenes can attach them as data.
namespace Engine {

class TypeRegistry;

/// Registers PrimitiveMesh, FoodMesh, MeshFilter, SliceableAsync, BendDeformer and MeshExploder with their settings.
void RegisterMeshTypes(TypeRegistry& registry);

}  // namespace Engine
