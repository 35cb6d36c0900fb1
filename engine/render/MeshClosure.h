#pragma once
// Whether a mesh's surface is closed, and which way its triangles wind seen from outside. The faces of
// a closed opaque mesh that turn away from the viewer lie behind its near side, so a renderer may skip
// them; an open mesh shows its inside, so it may not.
#include "engine/mesh/Mesh.h"

namespace Engine {

enum class MeshClosure { Open, ClosedCounterClockwise, ClosedClockwise };

/// Closed: with vertices matched by exact position, the triangles walk every edge once in each
/// direction (triangles with two matching corners are left out) and enclose a volume; its sign gives
/// the winding seen from outside. Anything else, a bad index or a position that is not finite
/// included, is Open.
MeshClosure ClosureOf(const Mesh& mesh);

}  // namespace Engine
