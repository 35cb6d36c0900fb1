#include "engine/mesh/PlaneSlicer.h"

#include <cmath>
#include <string>

#include "engine/core/Errors.h"
#include "engine/mesh/SlicerPasses.h"

namespace Engine {

namespace {

// A usable plane: finite, with a normal of non-zero length (made unit here).
Plane Checked(const Plane& p) {
    const float len = glm::length(p.normal);
    if (!std::isfinite(len) || !std::isfinite(p.distance) || len < 1e-20f)
        throw EngineError("plane needs a finite, non-zero normal and a finite distance, got normal " + ToString(p.normal) +
                          " and distance " + std::to_string(p.distance));
    return {p.normal / len, p.distance / len};
}

}  // namespace

Plane Plane::Normalized() const { return Checked(*this); }

Plane Plane::FromNormalAndPoint(const Vector3& normal, const Vector3& point) {
    const float len = glm::length(normal);
    const Vector3 n = len > 0 ? normal / len : normal;
    return Checked({n, glm::dot(n, point)});
}

Plane Plane::Transformed(const Matrix4& toSpace) const {
    // x' = A x + t. Points of the plane satisfy dot(n, x) = d; with x = A^-1 (x' - t) that is
    // dot(A^-T n, x') = d + dot(A^-T n, t).
    const glm::dmat3 a(toSpace);
    const glm::dvec3 t(toSpace[3]);
    const glm::dvec3 n = glm::transpose(glm::inverse(a)) * glm::dvec3(normal);
    const double len = glm::length(n);
    return {Vector3(n / len), static_cast<float>((distance + glm::dot(n, t)) / len)};
}

}  // namespace Engine

namespace Engine::detail {

namespace {

// Takes a mesh's arrays, emptied, to build into: their storage is kept. The side's spare storage
// (from a cut that left the side empty or split it into pieces) goes first, then the result's own.
// The index list keeps its length: the cut writes every index it keeps before it reads one and cuts
// the list to what it wrote, so only growing it past its old length fills anything.
void Lend(std::vector<Mesh>& parts, Mesh& spare, Mesh& into) {
    if (spare.positions.capacity() > 0) into = std::move(spare);
    else if (!parts.empty()) into = std::move(parts.front());
    else return;
    spare = Mesh();
    into.positions.clear();
    into.normals.clear();
    into.uvs.clear();
    into.submeshes.clear();
    into.MarkChanged();
}

}  // namespace

void Slicer::Run(SliceResult& out) {
    Lend(out.positive.parts, work_.spare[0], sides_[0].mesh);
    Lend(out.negative.parts, work_.spare[1], sides_[1].mesh);
    n_ = static_cast<std::uint32_t>(in_.positions.size());
    Classify();
    std::vector<SubMesh>& subs = work_.subs;
    subs.clear();
    if (in_.submeshes.empty()) subs.push_back({0, static_cast<std::uint32_t>(in_.indices.size())});
    else subs.assign(in_.submeshes.begin(), in_.submeshes.end());
    CountTriangles(subs);
    LayOut(subs);
    CopyVertices();
    Emit(subs);
    if (def_.cap) {
        Cap(sides_[0], false);
        Cap(sides_[1], true);
    }
    Finish(sides_[0], out.positive.parts);
    Finish(sides_[1], out.negative.parts);
}

SliceScratch& ThreadScratch() {
    // A cut never calls out, so one cut at a time runs on a thread and its scratch is free then.
    thread_local SliceScratch scratch;
    return scratch;
}

namespace {

// The bounds of any cut of a mesh of a size: every triangle split or touching the plane, every vertex on it.
struct CutBounds {
    explicit CutBounds(const SliceSize& size)
        : n(size.vertices),
          t(size.triangles),
          // The input's submeshes, its cap, and one more for a mesh that is a cut's output cut again.
          submeshes(std::max<std::size_t>(size.submeshes, 1) + 2),
          points(n + 2 * t),  // on-plane vertices and one crossing per two split-triangle edges
          edges(3 * t),       // a side's cut edges: one per split triangle, three per touching one
          sideVertices(2 * n + 4 * t),
          sideTriangles(2 * t + 2 * edges) {}  // split halves, then the cap's
    std::size_t n, t, submeshes, points, edges, sideVertices, sideTriangles;
};

void ReserveMesh(const SliceSize& size, Mesh& out) {
    const CutBounds b(size);
    out.positions.reserve(b.sideVertices);
    out.normals.reserve(b.sideVertices);
    if (size.uvs) out.uvs.reserve(b.sideVertices);
    out.indices.reserve(3 * b.sideTriangles);
    out.submeshes.reserve(b.submeshes);
}

// A side's first part, lent to the cut.
void ReserveFirstPart(const SliceSize& size, std::vector<Mesh>& parts) {
    if (parts.empty()) parts.resize(1);
    ReserveMesh(size, parts.front());
}

}  // namespace

void ReserveScratch(SliceScratch& work, const SliceSize& size, const SliceDef& def, SliceResult* result) {
    const CutBounds b(size);
    const std::size_t n = b.n, t = b.t;
    constexpr std::size_t kLoops = 8;  // cap loops kept with room for a whole border each

    work.subs.reserve(b.submeshes);
    Room(work.cls, n + 1);
    Room(work.used, n + 1);
    Room(work.corner, n + 1);
    Room(work.nearby, n);
    Room(work.distance, n);
    Room(work.category, t);
    Room(work.vertexCut, n);
    work.onPlaneVertices.reserve(n);
    work.snap.reserve(6 * t);
    work.nearTriangles.reserve(t);
    work.cut.Reserve(b.points, 2 * t);
    work.endWeld.Reserve(n);
    work.crossings.Reserve(2 * t);
    for (SideScratch& side : work.sides) {
        Room(side.fromInput, n);
        side.start.reserve(b.submeshes);
        side.cutEdges.reserve(b.edges);
        side.fins.reserve(2 * t);
    }
    if (def.cap) {
        CapScratch& cap = work.cap;
        for (auto* v : {&cap.from, &cap.first, &cap.fill, &cap.end, &cap.onChain, &cap.capVertex}) v->reserve(b.points + 1);
        for (auto* v : {&cap.to, &cap.outgoing, &cap.loopStart}) v->reserve(b.edges + 1);
        cap.border.reserve(b.edges);
        cap.mirrorEdges.reserve(b.edges);
        cap.loopPoints.reserve(2 * b.edges);
        cap.pinched.reserve(2 * b.edges);
        cap.pts.reserve(2 * b.edges);
        cap.tris.reserve(6 * b.edges);
        cap.mirrorTris.reserve(6 * b.edges);
        if (cap.loops.size() < kLoops) cap.loops.resize(kLoops);
        for (std::size_t l = 0; l < kLoops; ++l) cap.loops[l].reserve(b.edges);
        ReserveTriangulation(2 * b.edges, kLoops);
    }
    if (def.splitDisjoint) {
        PieceScratch& pieces = work.pieces;
        for (auto* v : {&pieces.positionOf, &pieces.first, &pieces.rootOfVertex, &pieces.remap, &pieces.remapPiece})
            v->reserve(b.sideVertices + 1);
        pieces.parent.reserve(b.sideTriangles);
        pieces.pieceOfRoot.reserve(b.sideTriangles);
        pieces.corner.reserve(3 * b.sideTriangles);
        pieces.edges.reserve(3 * b.sideTriangles);
        pieces.weld.Reserve(b.sideVertices);
        pieces.shared.Reserve(b.points);
    }
    // Each side's output: in the result when one is given (its first part is lent to the cut), else
    // in the scratch's spare, which a side takes before the result's own storage.
    if (result) {
        ReserveResult(size, *result);
    } else {
        ReserveMesh(size, work.spare[0]);
        ReserveMesh(size, work.spare[1]);
    }
}

void ReserveResult(const SliceSize& size, SliceResult& result) {
    ReserveFirstPart(size, result.positive.parts);
    ReserveFirstPart(size, result.negative.parts);
}

}  // namespace Engine::detail

namespace Engine {

SliceResult SliceMesh(const Mesh& mesh, const Plane& plane, const SliceDef& def) {
    SliceResult result;
    SliceMesh(mesh, plane, def, result);
    return result;
}

void SliceMesh(const Mesh& mesh, const Plane& plane, const SliceDef& def, SliceResult& out) {
    const auto usable = [](float v) { return std::isfinite(v) && v >= 0; };
    if (!usable(def.planeEpsilon) || !usable(def.weldTolerance) || !std::isfinite(def.capUvScale))
        throw EngineError("slice needs a finite, non-negative planeEpsilon and weldTolerance and a finite capUvScale, got " +
                          std::to_string(def.planeEpsilon) + ", " + std::to_string(def.weldTolerance) + " and " +
                          std::to_string(def.capUvScale));
    detail::Slicer slicer(mesh, Checked(plane), def, detail::ThreadScratch());
    slicer.Run(out);
}

SliceSize SliceSize::Of(const Mesh& mesh) {
    SliceSize size;
    size.vertices = mesh.positions.size();
    size.submeshes = mesh.SubMeshCount();
    size.uvs = !mesh.uvs.empty();
    // Triangles as the cut visits them: submesh by submesh, each range clamped to the index list.
    if (mesh.submeshes.empty()) size.triangles = mesh.indices.size() / 3;
    for (const SubMesh& sm : mesh.submeshes) {
        const std::size_t end = std::min<std::size_t>(std::size_t{sm.indexStart} + sm.indexCount, mesh.indices.size());
        if (end >= sm.indexStart + 3u) size.triangles += (end - sm.indexStart) / 3;
    }
    return size;
}

void ReserveSlice(const SliceSize& size, const SliceDef& def, SliceResult* result) {
    detail::ReserveScratch(detail::ThreadScratch(), size, def, result);
}

void ReserveSlice(const Mesh& mesh, const SliceDef& def, SliceResult* result) { ReserveSlice(SliceSize::Of(mesh), def, result); }

void ReserveSliceResult(const SliceSize& size, SliceResult& result) { detail::ReserveResult(size, result); }

}  // namespace Engine