#include "engine/physics/ConvexHull.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "engine/core/Errors.h"

namespace Engine::detail {
namespace {
// Hulls thinner than this shrink by less than the margin, so the shrunk hull keeps its shape.
constexpr float kShrinkClamp = 0.25f;

// Directions spread evenly over the sphere (a Fibonacci lattice): the same set in every run.
const std::array<Vector3, kHullDirections>& Directions() {
    static const std::array<Vector3, kHullDirections> directions = [] {
        std::array<Vector3, kHullDirections> d{};
        const float golden = 3.14159265358979f * (3 - std::sqrt(5.0f));
        for (std::size_t i = 0; i < d.size(); ++i) {
            const float y = 1 - (2 * static_cast<float>(i) + 1) / static_cast<float>(d.size());
            const float r = std::sqrt(std::max(0.0f, 1 - y * y));
            const float a = golden * static_cast<float>(i);
            d[i] = {r * std::cos(a), y, r * std::sin(a)};
        }
        return d;
    }();
    return directions;
}

// The hull's vertices (shrunk by `shrink`, clamped for thin hulls); the amount it shrank, negative when
// nothing is left of it.
float HullOf(const std::vector<Vector3>& points, float shrink, std::vector<Vector3>& out) {
    btConvexHullComputer computer;
    const float shrunk = computer.compute(&points[0].x, static_cast<int>(sizeof(Vector3)), static_cast<int>(points.size()),
                                          shrink, shrink > 0 ? kShrinkClamp : 0);
    out.clear();
    for (int i = 0; i < computer.vertices.size(); ++i) {
        const btVector3& v = computer.vertices[i];
        out.emplace_back(v.x(), v.y(), v.z());
    }
    return shrunk;
}

// Keeps at most kHullDirections of a hull's vertices: the extreme one along each spread direction. A
// hull with few vertices keeps them all (a block keeps its corners); a smooth one keeps its shape.
void KeepSpread(std::vector<Vector3>& vertices) {
    if (vertices.size() <= kHullDirections) return;
    std::array<std::size_t, kHullDirections> best{};
    const auto& directions = Directions();
    for (std::size_t d = 0; d < directions.size(); ++d) {
        float top = glm::dot(vertices[0], directions[d]);
        for (std::size_t i = 1; i < vertices.size(); ++i)
            if (const float v = glm::dot(vertices[i], directions[d]); v > top) {
                top = v;
                best[d] = i;
            }
    }
    std::sort(best.begin(), best.end());
    std::vector<Vector3> kept;
    kept.reserve(best.size());
    for (std::size_t k = 0; k < best.size(); ++k)
        if (k == 0 || best[k] != best[k - 1]) kept.push_back(vertices[best[k]]);
    vertices = std::move(kept);
}

std::uint64_t HashOf(std::span<const Vector3> positions, const Vector3& scale) {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](float f) { h = (h ^ std::bit_cast<std::uint32_t>(f)) * 1099511628211ull; };
    mix(scale.x);
    mix(scale.y);
    mix(scale.z);
    for (const Vector3& p : positions) {
        mix(p.x);
        mix(p.y);
        mix(p.z);
    }
    return h;
}

bool Same(const Vector3& a, const Vector3& b) {
    return std::bit_cast<std::array<std::uint32_t, 3>>(a) == std::bit_cast<std::array<std::uint32_t, 3>>(b);
}
}  // namespace

ConvexHull BuildConvexHull(std::span<const Vector3> positions, const Vector3& scale) {
    if (positions.empty()) throw EngineError("convex hull: the mesh has no vertices");
    std::vector<Vector3> scaled;
    scaled.reserve(positions.size());
    for (const Vector3& p : positions) scaled.push_back(p * scale);
    ConvexHull hull;
    std::vector<Vector3> exact;
    HullOf(scaled, 0, exact);
    if (exact.size() < 4) {
        // A point, a line or nothing: the margin rounds it outward.
        hull.points = exact.empty() ? std::move(scaled) : std::move(exact);
        hull.margin = kHullMargin;
        return hull;
    }
    KeepSpread(exact);
    const float shrunk = HullOf(exact, kHullMargin, hull.points);
    if (!(shrunk > 0) || hull.points.empty()) {
        // Flat (a quad, a disc): nothing to shrink, so the margin rounds it outward.
        hull.points = std::move(exact);
        hull.margin = kHullMargin;
        return hull;
    }
    // Moving the faces inward splits a vertex where more than three faces meet: spread them again.
    KeepSpread(hull.points);
    hull.margin = shrunk;
    return hull;
}

std::shared_ptr<const ConvexHull> ConvexHullCache::Get(std::span<const Vector3> positions, const Vector3& scale) {
    const std::uint64_t hash = HashOf(positions, scale);
    for (const Entry& e : entries_)
        if (e.hash == hash && Same(e.scale, scale) && e.positions.size() == positions.size() &&
            std::equal(positions.begin(), positions.end(), e.positions.begin(), Same))
            return e.hull;
    auto hull = std::make_shared<const ConvexHull>(BuildConvexHull(positions, scale));
    if (entries_.size() == kCapacity) entries_.erase(entries_.begin());
    entries_.push_back({hash, scale, std::vector<Vector3>(positions.begin(), positions.end()), hull});
    return hull;
}

}  // namespace Engine::detail
