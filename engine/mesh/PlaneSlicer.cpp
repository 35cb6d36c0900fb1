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

// Takes a mesh's arrays, emptied, to build into: their storage is kept.
void Lend(std::vector<Mesh>& parts, Mesh& into) {
    if (parts.empty()) return;
    into = std::move(parts.front());
    into.positions.clear();
    into.normals.clear();
    into.uvs.clear();
    into.indices.clear();
    into.submeshes.clear();
    into.MarkChanged();
}

}  // namespace

void Slicer::Run(SliceResult& out) {
    Lend(out.positive.parts, sides_[0].mesh);
    Lend(out.negative.parts, sides_[1].mesh);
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
    // A cut never calls out, so one cut at a time runs on a thread and its scratch is free here.
    thread_local detail::SliceScratch scratch;
    detail::Slicer slicer(mesh, Checked(plane), def, scratch);
    slicer.Run(out);
}

}  // namespace Engine