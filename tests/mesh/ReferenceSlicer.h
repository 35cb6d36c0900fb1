#pragma once
// A plain reference for the plane slicer: every triangle clipped on its own in double precision, no
// welding, no tables. It gives what a cut must come to (volumes, cross-section areas, pieces), so the
// fast slicer is compared with it, not with itself.
#include <vector>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/PlaneSlicer.h"

namespace MeshTest {

struct ReferenceSide {
    double volume = 0;        // enclosed by the side's clipped surface closed by its cap
    double capArea = 0;       // area of the side's cross-section (its open border on the plane)
    std::vector<double> pieceVolumes;  // per piece, sorted; pieces join along edges and caps, not points
};

struct ReferenceCut {
    ReferenceSide positive, negative;
};

/// Cuts a closed mesh by `plane` with the slicer's classification (a vertex at most `planeEpsilon`
/// from the plane lies on it).
ReferenceCut ReferenceSlice(const Engine::Mesh& mesh, const Engine::Plane& plane, float planeEpsilon);

/// What the fast slicer's side promises, checked: closed and two-manifold by exact position, no
/// triangle with coincident corners or an area below `minArea`, every piece of positive volume, cap
/// triangles facing out. Returns the faults found, empty when there are none.
std::vector<std::string> SideFaults(const std::vector<Engine::Mesh>& parts, const Engine::Plane& plane, bool positiveSide,
                                    double minArea);

/// The cap's area: the triangles of each part's last submesh, signed along the side's outward normal.
double CapArea(const std::vector<Engine::Mesh>& parts, const Engine::Plane& plane, bool positiveSide);

}  // namespace MeshTest
