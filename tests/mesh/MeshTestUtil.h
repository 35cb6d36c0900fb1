#pragma once
// Small shapes and checks shared by the mesh tests.
#include <vector>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/PlaneSlicer.h"

namespace MeshTest {

/// A prism: the counter-clockwise polygon in XY extruded along +Z from 0 to `depth`.
Engine::Mesh Extrude(const std::vector<Engine::Vector2>& polygon, float depth);
/// The same with holes: outer loops counter-clockwise, holes clockwise.
Engine::Mesh Extrude(const std::vector<std::vector<Engine::Vector2>>& loops, float depth);

/// Sum of the parts' volumes.
double Volume(const std::vector<Engine::Mesh>& parts);

/// The most negative signed distance (times `sign`) of any vertex of the parts: 0 or more when all
/// vertices are on their side.
float WorstSide(const std::vector<Engine::Mesh>& parts, const Engine::Plane& plane, float sign);

/// Signed areas, seen along `normal`, of the triangles of each part's last (cap) submesh.
std::vector<double> CapTriangleAreas(const Engine::Mesh& part, const Engine::Vector3& normal);

}  // namespace MeshTest
