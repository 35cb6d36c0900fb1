#pragma once
// Builders for closed primitive meshes centred on the origin, with normals and UVs.
// Hard edges and UV seams duplicate vertices; welding by position gives a closed surface.
#include "engine/mesh/Mesh.h"

namespace Engine {

/// An axis-aligned box of the given size (24 vertices, 12 triangles).
Mesh MakeBox(const Vector3& size = {1, 1, 1});
/// A cylinder along Y with flat caps; `segments` around (at least 3).
Mesh MakeCylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
/// A UV sphere; `segments` around (at least 3) and `rings` from pole to pole (at least 2).
Mesh MakeSphere(float radius = 0.5f, int segments = 24, int rings = 16);
/// A capsule along Y: total `height` including both hemispheres; `rings` per hemisphere (at least 1).
Mesh MakeCapsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);
/// A torus in the XZ plane around Y: `major` ring radius, `minor` tube radius.
Mesh MakeTorus(float major = 1.0f, float minor = 0.25f, int segments = 32, int sides = 16);

}  // namespace Engine
