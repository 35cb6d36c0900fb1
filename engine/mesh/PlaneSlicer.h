#pragma once
// PlaneSlicer: cuts a mesh by a plane into the parts on either side and caps the cut faces.
// Pure geometry: no entities, no threads; safe to run off the main thread on its own inputs.
//
// What a cut of a closed, consistently facing mesh promises (checked against a plain reference
// slicer over moved shapes and planes through, along and a hair from vertices, edges and faces):
// - each side's volume and cross-section area are the exact cut's to float rounding of the cut
//   points; the caps are a triangulation of the cross-section (outer loops with their holes, also
//   where a hole touches its outer loop or a loop touches itself), every cap triangle facing out;
// - every side and piece is closed and two-manifold (each edge run once each way, matched by exact
//   position), has no triangle with coincident corners and positive volume; triangles whose corners
//   weld into one point are left out and straight cap corners are never clipped, and the comparison
//   holds every made triangle to at least kSliceMinAreaRelative times the square of the mesh's
//   bounding-box diagonal (about the area float rounding leaves a sliver);
//   a side that would be empty or of no volume (the plane on a face, grazing by no more than the
//   plane tolerance, or only slivers that welding folds flat) comes back empty;
// - cut points closer than the weld tolerance are one point on both sides, so both caps meet the
//   sides edge for edge; pieces are split where they share only points, joined where they share edges;
// - cut points do not depend on how the vertices are numbered or shared.
#include <vector>

#include "engine/core/Math.h"
#include "engine/mesh/Mesh.h"

namespace Engine {

/// The points x with dot(normal, x) == distance; the positive side is where the dot is larger.
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;

    /// The plane through `point` with the given normal (normalised here). Throws EngineError for a
    /// zero or non-finite normal or point.
    static Plane FromNormalAndPoint(const Vector3& normal, const Vector3& point);
    /// The same plane with a unit normal; throws EngineError when it is not a usable plane.
    Plane Normalized() const;
    float SignedDistance(const Vector3& p) const { return glm::dot(normal, p) - distance; }
    /// The same plane expressed in another space: `toSpace` maps this plane's space into it (affine).
    Plane Transformed(const Matrix4& toSpace) const;
};

/// Every triangle the slicer makes has at least this area times the square of the mesh's bounding
/// box diagonal (triangles of the input that are smaller stay as they are).
inline constexpr double kSliceMinAreaRelative = 1e-13;

/// How a slice is made.
struct SliceDef {
    /// Close the cut faces; the caps go into one extra submesh after the input's submeshes.
    bool cap = true;
    /// Return each side's disjoint pieces as separate parts.
    bool splitDisjoint = false;
    /// Vertices at most this far from the plane (in mesh units, the distance as SignedDistance gives
    /// it) count as lying on it: at exactly the tolerance a vertex is on the plane, just past it on
    /// its side; with 0 only vertices exactly on the plane are. A vertex farther off but within the
    /// weld tolerance also lies on it when one of its edges crosses the plane within the weld
    /// tolerance of its foot (welded there, its crossings could fold the surface onto itself).
    float planeEpsilon = 1e-6f;
    /// Points on the cut closer than this are one point (so seams and rims share their crossings);
    /// 0 joins only equal points.
    float weldTolerance = 1e-5f;
    /// Cap UVs are plane coordinates times this.
    float capUvScale = 1.0f;
};

/// One side's result: every part's submeshes are the input's, then the cap submesh (possibly empty).
struct SliceSide {
    std::vector<Mesh> parts;
    bool Empty() const { return parts.empty(); }
};

struct SliceResult {
    SliceSide positive;  // where the plane's normal points
    SliceSide negative;
    /// True when the plane really divides the mesh (both sides hold something).
    bool Divided() const { return !positive.Empty() && !negative.Empty(); }
};

/// Cuts `mesh` (plane in the mesh's own space). Vertices on the plane are shared by both sides;
/// triangles lying in the plane go to the side they close. Closed input gives closed parts.
/// Throws EngineError for an unusable plane (see Plane::Normalized) or a negative or non-finite
/// tolerance or UV scale in `def`.
SliceResult SliceMesh(const Mesh& mesh, const Plane& plane, const SliceDef& def = {});
/// The same cut into `out`, which is overwritten: the arrays of the first part of each of its sides
/// are reused, so cutting again and again into one result allocates nothing once they are large enough.
void SliceMesh(const Mesh& mesh, const Plane& plane, const SliceDef& def, SliceResult& out);

/// How large a mesh is for the slicer's room.
struct SliceSize {
    std::size_t vertices = 0;
    std::size_t triangles = 0;  // over all submeshes
    std::size_t submeshes = 1;
    bool uvs = false;
    static SliceSize Of(const Mesh& mesh);
};

/// Makes room on the calling thread for any cut of a mesh of `size` (or a smaller one) by `def`, so
/// that such cuts on this thread allocate nothing for their working arrays; with `result` given, its
/// sides get room for any such cut's output too (a side left empty keeps one reserved part until cut
/// into). Holes in a cap and caps of more than eight loops may still allocate.
void ReserveSlice(const SliceSize& size, const SliceDef& def = {}, SliceResult* result = nullptr);
/// The same for a cut of `mesh`.
void ReserveSlice(const Mesh& mesh, const SliceDef& def = {}, SliceResult* result = nullptr);
/// Only the room in `result` for any cut's output of a mesh of `size`, for a result kept to be cut into
/// on another thread.
void ReserveSliceResult(const SliceSize& size, SliceResult& result);

/// Triangulates simple polygons given as loops of 2D points, outer loops counter-clockwise and
/// holes clockwise (as a cap needs them); returns index triples into the concatenated loops.
/// Every loop vertex is used, so neighbouring geometry that shares the loop's edges stays closed.
std::vector<std::uint32_t> TriangulateLoops(const std::vector<std::vector<Vector2>>& loops);

}  // namespace Engine
