#include "engine/physics/ConvexHull.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Errors.h"
#include "engine/physics/BulletGlue.h"

namespace Engine::detail {
namespace {
// A thin hull is pulled in by at most this share of its inner radius, so it keeps its shape.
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

struct FacePlane {
    Vector3 normal;
    float distance;
};

// Working lists kept between builds: cut pieces are hulled in play, where a build must not allocate
// once the lists have grown to the largest hull seen.
struct Scratch {
    // Sized for the hull that is pulled in, which has at most kHullDirections vertices (a hull of more
    // is reduced first) and so at most twice as many faces; a vertex seldom has more than 16 faces.
    Scratch() : facesOf(kHullDirections) {
        kept.reserve(kHullDirections);
        planes.reserve(2 * kHullDirections);
        for (auto& faces : facesOf) faces.reserve(16);
    }
    std::vector<Vector3> scaled;
    std::vector<Vector3> kept;
    std::vector<FacePlane> planes;
    std::vector<std::vector<std::uint32_t>> facesOf;
};

Scratch& ScratchSpace() {
    thread_local Scratch scratch;
    return scratch;
}

// The vertices of the points' hull.
void HullOf(const std::vector<Vector3>& points, btConvexHullComputer& computer, std::vector<Vector3>& out) {
    computer.compute(&points[0].x, static_cast<int>(sizeof(Vector3)), static_cast<int>(points.size()), 0, 0);
    out.clear();
    out.reserve(static_cast<std::size_t>(computer.vertices.size()));
    for (int i = 0; i < computer.vertices.size(); ++i) {
        const btVector3& v = computer.vertices[i];
        out.emplace_back(v.x(), v.y(), v.z());
    }
}

Vector3 CentreOf(const std::vector<Vector3>& vertices) {
    Vector3 centre(0);
    for (const Vector3& v : vertices) centre += v;
    return centre / static_cast<float>(vertices.size());
}

// The hull's face planes, facing away from `centre`, and for each vertex the faces it is on (when asked).
// False when a face has no area.
bool FacePlanes(const btConvexHullComputer& hull, const std::vector<Vector3>& vertices, const Vector3& centre,
                std::vector<FacePlane>& planes, std::vector<std::vector<std::uint32_t>>* facesOf) {
    planes.clear();
    if (facesOf) {
        if (facesOf->size() < vertices.size()) facesOf->resize(vertices.size());
        for (std::size_t v = 0; v < vertices.size(); ++v) (*facesOf)[v].clear();
    }
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        // Newell's normal, for faces of any number of sides.
        Vector3 n(0);
        const btConvexHullComputer::Edge* e = first;
        do {
            const Vector3& a = vertices[static_cast<std::size_t>(e->getSourceVertex())];
            const Vector3& b = vertices[static_cast<std::size_t>(e->getTargetVertex())];
            n += Vector3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
            if (facesOf)
                (*facesOf)[static_cast<std::size_t>(e->getSourceVertex())].push_back(static_cast<std::uint32_t>(planes.size()));
            e = e->getNextEdgeOfFace();
        } while (e != first);
        const float length = glm::length(n);
        if (!(length > 0)) return false;
        n /= length;
        float d = glm::dot(n, vertices[static_cast<std::size_t>(first->getTargetVertex())]);
        if (d - glm::dot(n, centre) < 0) {
            n = -n;
            d = -d;
        }
        planes.push_back({n, d});
    }
    return true;
}

// Whether every point lies inside the hull, or on it within a hair of its size.
bool Encloses(const btConvexHullComputer& hull, const std::vector<Vector3>& vertices, const std::vector<Vector3>& points,
              std::vector<FacePlane>& planes) {
    Vector3 low = vertices[0], high = vertices[0];
    for (const Vector3& v : vertices) {
        low = glm::min(low, v);
        high = glm::max(high, v);
    }
    if (!FacePlanes(hull, vertices, CentreOf(vertices), planes, nullptr) || planes.empty()) return false;
    const float slack = 1e-5f * glm::length(high - low);
    for (const Vector3& p : points)
        for (const FacePlane& plane : planes)
            if (!(glm::dot(plane.normal, p) <= plane.distance + slack)) return false;
    return true;
}

// Pulls each vertex inward so that every face of the hull moves in by `margin` (clamped for thin hulls):
// each vertex goes to where its faces, moved in, meet, so unlike moving the faces no vertex splits.
// Returns the margin applied; 0 for a flat hull, which is left as it is.
float PullIn(const btConvexHullComputer& hull, std::vector<Vector3>& vertices, float margin, Scratch& scratch) {
    const std::size_t count = vertices.size();
    const Vector3 centre = CentreOf(vertices);
    std::vector<FacePlane>& planes = scratch.planes;
    std::vector<std::vector<std::uint32_t>>& facesOf = scratch.facesOf;
    if (!FacePlanes(hull, vertices, centre, planes, &facesOf)) return 0;
    float inner = std::numeric_limits<float>::max();
    for (const FacePlane& plane : planes) inner = std::min(inner, plane.distance - glm::dot(plane.normal, centre));
    if (planes.empty() || !(inner > 0)) return 0;
    margin = std::min(margin, kShrinkClamp * inner);
    for (std::size_t v = 0; v < count; ++v) {
        // Where its faces moved in meet (least squares, held near the vertex where they barely turn),
        // then projected behind any of them it still stands in front of.
        constexpr float kHold = 1e-3f;
        glm::mat3 normalMatrix(kHold);
        Vector3 target = vertices[v] * kHold;
        for (std::uint32_t f : facesOf[v]) {
            normalMatrix += glm::outerProduct(planes[f].normal, planes[f].normal);
            target += planes[f].normal * (planes[f].distance - margin);
        }
        Vector3 p = glm::inverse(normalMatrix) * target;
        for (int pass = 0; pass < 64; ++pass) {
            float worst = 0;
            for (std::size_t f = 0; f < planes.size(); ++f)
                if (const float over = glm::dot(planes[f].normal, p) - (planes[f].distance - margin); over > 0) {
                    p -= planes[f].normal * over;
                    worst = std::max(worst, over);
                }
            if (worst < 1e-3f * margin) break;
        }
        // A needle-sharp vertex moves no farther than a share of its distance to the centre.
        const float reach = kShrinkClamp * glm::length(vertices[v] - centre);
        const Vector3 move = p - vertices[v];
        const float length = glm::length(move);
        vertices[v] += length > reach ? move * (reach / length) : move;
    }
    return margin;
}

// Keeps at most kHullDirections of a hull's vertices: the extreme one along each spread direction. A
// hull with few vertices keeps them all (a block keeps its corners); a smooth one keeps its shape.
void KeepSpread(std::vector<Vector3>& vertices, std::vector<Vector3>& kept) {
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
    kept.clear();
    for (std::size_t k = 0; k < best.size(); ++k)
        if (k == 0 || best[k] != best[k - 1]) kept.push_back(vertices[best[k]]);
}

// The extreme point of `points` along each spread direction (the first of equal reaches), each once, in
// the points' order. A point farthest along a direction is a hull vertex, so these are the points KeepSpread
// keeps of a hull of many vertices (but for the hull computer's rounding of the vertices it returns, which
// can tip a near tie), found without building the hull of every point. Four directions a turn.
void SpreadExtremes(const std::vector<Vector3>& points, std::vector<Vector3>& kept) {
    using Lanes = float __attribute__((vector_size(16)));
    using Indices = std::int32_t __attribute__((vector_size(16)));
    constexpr std::size_t kTurns = kHullDirections / 4;
    static_assert(kHullDirections % 4 == 0);
    std::array<Lanes, kTurns> dx, dy, dz, best;
    std::array<Indices, kTurns> index;
    const auto& directions = Directions();
    for (std::size_t t = 0; t < kTurns; ++t) {
        for (std::size_t l = 0; l < 4; ++l) {
            dx[t][l] = directions[4 * t + l].x;
            dy[t][l] = directions[4 * t + l].y;
            dz[t][l] = directions[4 * t + l].z;
        }
        const float none = -std::numeric_limits<float>::infinity();
        best[t] = Lanes{none, none, none, none};
        index[t] = Indices{0, 0, 0, 0};
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Lanes x = Lanes{} + points[i].x, y = Lanes{} + points[i].y, z = Lanes{} + points[i].z;
        const Indices at = Indices{} + static_cast<std::int32_t>(i);
        for (std::size_t t = 0; t < kTurns; ++t) {
            // glm's dot: (x * dx + y * dy) + z * dz, a point winning only when strictly ahead.
            const Lanes dot = (x * dx[t] + y * dy[t]) + z * dz[t];
            const Indices ahead = dot > best[t];
            best[t] = ahead ? dot : best[t];
            index[t] = ahead ? at : index[t];
        }
    }
    std::array<std::int32_t, kHullDirections> chosen{};
    for (std::size_t d = 0; d < kHullDirections; ++d) chosen[d] = index[d / 4][d % 4];
    std::sort(chosen.begin(), chosen.end());
    kept.clear();
    for (std::size_t k = 0; k < chosen.size(); ++k)
        if (k == 0 || chosen[k] != chosen[k - 1]) kept.push_back(points[static_cast<std::size_t>(chosen[k])]);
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

// Bullet's hull from a hull's points, rounded by its margin.
void FillHullShape(btConvexHullShape& shape, const ConvexHull& hull) {
    for (const Vector3& p : hull.points) shape.addPoint(ToBt(p), false);
    shape.setMargin(hull.margin);
    shape.recalcLocalAabb();
}

// Bullet's hull scans its points one by one for every support query, and GJK and EPA ask dozens of
// times per pair and step. This one keeps the points a second time in columns and scans four per turn
// with the same arithmetic ((x * dx + y * dy) + z * dz, a point winning only when strictly ahead), so the
// first of the farthest points wins, as in Bullet's scan: the shape answers exactly as Bullet's own.
// Its shape type is Bullet's custom polyhedral one, which sends support queries to the virtual call
// below instead of Bullet's built-in scan; otherwise Bullet treats it as any polyhedral convex shape.
// The columns are held in the shape itself (a hull keeps at most kHullDirections points), so making one
// for a new piece costs no allocation beyond Bullet's own.
class ColumnHullShape final : public btConvexHullShape {
public:
    static constexpr std::size_t kMostPoints = kHullDirections;

    explicit ColumnHullShape(const ConvexHull& hull) {
        m_shapeType = CUSTOM_POLYHEDRAL_SHAPE_TYPE;
        FillHullShape(*this, hull);
        // Padded to whole turns with copies of the first point, which never win over it.
        count_ = (hull.points.size() + kLanes - 1) / kLanes * kLanes;
        for (std::size_t i = 0; i < count_; ++i) {
            const Vector3& p = hull.points[i < hull.points.size() ? i : 0];
            xs_[i] = p.x;
            ys_[i] = p.y;
            zs_[i] = p.z;
        }
    }

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& direction) const override {
        if (count_ == 0) return btVector3(0, 0, 0);
        const btVector3 d = direction * getLocalScalingNV();
        const Lanes dx = Splat(d.x()), dy = Splat(d.y()), dz = Splat(d.z());
        const auto dotAt = [&](std::size_t i) { return (Load(&xs_[i]) * dx + Load(&ys_[i]) * dy) + Load(&zs_[i]) * dz; };
        // The farthest reach first, then the first point that reaches it.
        Lanes best = Splat(-std::numeric_limits<float>::infinity());
        for (std::size_t i = 0; i < count_; i += kLanes) {
            const Lanes dot = dotAt(i);
            best = dot > best ? dot : best;
        }
        const float top = std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
        std::size_t index = 0;  // none ahead of -infinity (a direction of NaNs): Bullet takes the first point
        if (top > -std::numeric_limits<float>::infinity())
            for (std::size_t i = 0; i < count_; i += kLanes) {
                const Indices hit = dotAt(i) == Splat(top);
                std::uint64_t halves[2];
                std::memcpy(halves, &hit, sizeof halves);
                if ((halves[0] | halves[1]) == 0) continue;
                index = i;
                while (hit[index - i] == 0) ++index;
                break;
            }
        return getUnscaledPoints()[index] * getLocalScalingNV();
    }

private:
    static constexpr std::size_t kLanes = 4;
    using Lanes = float __attribute__((vector_size(16)));
    using Indices = std::int32_t __attribute__((vector_size(16)));
    static Lanes Splat(float v) { return Lanes{v, v, v, v}; }
    static Lanes Load(const float* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static_assert(kMostPoints % kLanes == 0);
    std::size_t count_ = 0;  // points in the columns, padding included
    std::array<float, kMostPoints> xs_, ys_, zs_;
};

bool Same(const Vector3& a, const Vector3& b) {
    return std::bit_cast<std::array<std::uint32_t, 3>>(a) == std::bit_cast<std::array<std::uint32_t, 3>>(b);
}
}  // namespace

ConvexHull BuildConvexHull(std::span<const Vector3> positions, const Vector3& scale) {
    ConvexHull hull;
    BuildConvexHull(positions, scale, hull);
    return hull;
}

void BuildConvexHull(std::span<const Vector3> positions, const Vector3& scale, ConvexHull& hull) {
    if (positions.empty()) throw EngineError("convex hull: the mesh has no vertices");
    Scratch& scratch = ScratchSpace();
    std::vector<Vector3>& scaled = scratch.scaled;
    scaled.clear();
    scaled.reserve(positions.size());
    for (const Vector3& p : positions) scaled.push_back(p * scale);
    hull.margin = kHullMargin;
    btConvexHullComputer computer;
    // Many points: the hull of their extremes along the spread directions, when those are many (a smooth
    // hull, which would be cut down to them anyway) or their hull holds every point (a hull of few corners,
    // all found). Otherwise, and for few points, the hull of every point.
    if (scaled.size() > kExactHullPoints) {
        SpreadExtremes(scaled, scratch.kept);
        HullOf(scratch.kept, computer, hull.points);
        if (hull.points.size() >= 4 &&
            (scratch.kept.size() >= kHullDirections / 2 || Encloses(computer, hull.points, scaled, scratch.planes))) {
            if (const float pulled = PullIn(computer, hull.points, kHullMargin, scratch); pulled > 0) hull.margin = pulled;
            return;
        }
    }
    HullOf(scaled, computer, hull.points);
    if (hull.points.empty()) {
        hull.points.assign(scaled.begin(), scaled.end());
        return;
    }
    if (hull.points.size() > kHullDirections) {
        KeepSpread(hull.points, scratch.kept);
        // The kept points' own hull, whose faces say how to pull each one in.
        HullOf(scratch.kept, computer, hull.points);
    }
    // A flat hull (a quad, a disc) or a line has nothing to pull in: the margin rounds it outward.
    if (hull.points.size() >= 4)
        if (const float pulled = PullIn(computer, hull.points, kHullMargin, scratch); pulled > 0) hull.margin = pulled;
}

std::unique_ptr<btCollisionShape> MakeHullShape(const ConvexHull& hull) {
    if (hull.points.size() <= ColumnHullShape::kMostPoints) return std::make_unique<ColumnHullShape>(hull);
    // Only a point set with no hull keeps more (all of its points): Bullet's own scan serves it.
    auto shape = std::make_unique<btConvexHullShape>();
    FillHullShape(*shape, hull);
    return shape;
}

std::shared_ptr<const ConvexHull> ConvexHullCache::Get(std::span<const Vector3> positions, const Vector3& scale) {
    const std::uint64_t hash = HashOf(positions, scale);
    for (const Entry& e : entries_)
        if (e.hash == hash && Same(e.scale, scale) && e.positions.size() == positions.size() &&
            std::equal(positions.begin(), positions.end(), e.positions.begin(), Same))
            return e.hull;
    if (positions.size() > kPointBudget) return std::make_shared<const ConvexHull>(BuildConvexHull(positions, scale));
    while (!entries_.empty() && (entries_.size() == kCapacity || storedPoints_ + positions.size() > kPointBudget)) {
        storedPoints_ -= entries_.front().positions.size();
        spare_.push_back(std::move(entries_.front()));
        entries_.erase(entries_.begin());
    }
    // The new entry goes into the storage of one that left, when there is one.
    Entry entry;
    if (!spare_.empty()) {
        entry = std::move(spare_.back());
        spare_.pop_back();
    }
    // A hull still held by a caller stays as it is; the entry gets a new one.
    if (!entry.hull || entry.hull.use_count() > 1) entry.hull = std::make_shared<ConvexHull>();
    BuildConvexHull(positions, scale, *entry.hull);
    entry.hash = hash;
    entry.scale = scale;
    entry.positions.assign(positions.begin(), positions.end());
    entries_.push_back(std::move(entry));
    storedPoints_ += positions.size();
    return entries_.back().hull;
}

void ConvexHullCache::Reserve(std::size_t entries, std::size_t points) {
    points = std::min(points, kPointBudget);
    ScratchSpace().scaled.reserve(points);
    spare_.reserve(std::max(spare_.capacity(), entries));
    for (std::size_t i = 0; i < entries; ++i) {
        if (i == spare_.size()) spare_.emplace_back();
        Entry& e = spare_[i];
        if (!e.hull) e.hull = std::make_shared<ConvexHull>();
        e.positions.reserve(points);
        e.hull->points.reserve(points);
    }
}

}  // namespace Engine::detail
