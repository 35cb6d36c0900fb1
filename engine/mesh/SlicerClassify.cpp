// Classify pass: each vertex against the plane (one compare pair per vertex), then each triangle by
// its corners' classes through one table load, counting per side the triangles, touching triangles
// and splits in packed counters, so that the output arrays are sized once, exactly, before anything is
// written. Only vertices a side uses are copied later, so the cost of a cut is the mesh's passes plus
// the cut, never a search. Vertices just past the plane tolerance are flagged as the vertices are
// classified; when there are any, the counting walk sets their triangles aside, decides from those
// which of them snap onto the plane, and then counts them.
#include "engine/mesh/SlicerPasses.h"

#include <tuple>
#include <type_traits>

namespace Engine::detail {

namespace {

// What the classes of a triangle's corners (-1, 0, 1 each, as (c0 + 1) * 9 + (c1 + 1) * 3 + c2 + 1)
// say about it: its category, which sides each corner goes to (bit 1 positive, bit 2 negative) and
// how many triangles it gives each side.
struct CornerCase {
    std::uint64_t counts = 0;  // what it adds to the counters, packed (see Counters)
    std::uint8_t category = kSkip;
    bool onPlaneCorner = false;  // some corner lies on the plane: only then do the sides below matter
    std::uint8_t sides[3] = {0, 0, 0};
    std::uint8_t triangles[2] = {0, 0};
};

// The first pass's five counters (triangles per side, touching triangles per side, splits) as
// 12-bit fields of one word: one add per triangle, and few enough live values that the loop keeps
// them all in registers. A triangle adds at most 2 to a field, so a field holds kChunk of them.
struct Counters {
    static constexpr int kBits = 12;
    static constexpr std::uint32_t kChunk = ((1u << kBits) - 1) / 2;  // triangles per word
    enum Field { kTriPos, kTriNeg, kTouchPos, kTouchNeg, kSplits };
    static constexpr std::uint64_t One(Field f) { return std::uint64_t{1} << (kBits * f); }
    static std::size_t Get(std::uint64_t word, Field f) { return (word >> (kBits * f)) & ((1u << kBits) - 1); }
};
constexpr std::array<CornerCase, 27> MakeCornerCases() {
    std::array<CornerCase, 27> table{};
    for (int code = 0; code < 27; ++code) {
        const int c[3] = {code / 9 - 1, code / 3 % 3 - 1, code % 3 - 1};
        const int positives = (c[0] > 0) + (c[1] > 0) + (c[2] > 0);
        const int negatives = (c[0] < 0) + (c[1] < 0) + (c[2] < 0);
        CornerCase& e = table[static_cast<std::size_t>(code)];
        if (positives && negatives) {
            e.category = kSplit;
            for (int k = 0; k < 3; ++k) e.sides[k] = c[k] > 0 ? 1 : c[k] < 0 ? 2 : 3;
            const bool onPlane = positives + negatives == 2;
            e.triangles[0] = onPlane || positives == 1 ? 1 : 2;
            e.triangles[1] = onPlane || negatives == 1 ? 1 : 2;
        } else if (positives || negatives) {
            const int side = positives ? 0 : 1;
            e.category = static_cast<std::uint8_t>((side == 0 ? kPositive : kNegative) | (positives + negatives < 3 ? kTouches : 0));
            for (auto& s : e.sides) s = static_cast<std::uint8_t>(1 << side);
            e.triangles[side] = 1;
        } else {
            e.category = kInPlane;  // decided by its facing
        }
        e.counts = e.triangles[0] * Counters::One(Counters::kTriPos) + e.triangles[1] * Counters::One(Counters::kTriNeg) +
                   (e.category == kSplit ? Counters::One(Counters::kSplits) : 0) +
                   (e.category == (kPositive | kTouches) ? Counters::One(Counters::kTouchPos) : 0) +
                   (e.category == (kNegative | kTouches) ? Counters::One(Counters::kTouchNeg) : 0);
        e.onPlaneCorner = c[0] == 0 || c[1] == 0 || c[2] == 0;
    }
    return table;
}
constexpr std::array<CornerCase, 27> kCornerCases = MakeCornerCases();
// The two fields the counting walk reads for every triangle, as tables of their own: one load each.
// A category with kOnPlaneCorner set has a corner on the plane (never stored as such).
constexpr std::uint8_t kOnPlaneCorner = 0x80;
constexpr std::array<std::uint64_t, 27> kCaseCounts = [] {
    std::array<std::uint64_t, 27> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = kCornerCases[i].counts;
    return t;
}();
constexpr std::array<std::uint8_t, 27> kCaseCategory = [] {
    std::array<std::uint8_t, 27> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = kCornerCases[i].category | (kCornerCases[i].onPlaneCorner ? kOnPlaneCorner : 0);
    return t;
}();
constexpr std::uint32_t kAllOnPlane = 13;  // the code of three corners on the plane
static_assert(kCornerCases[kAllOnPlane].category == kInPlane);

}  // namespace

std::uint8_t Slicer::InPlaneSide(const std::uint32_t v[3]) const {
    // It belongs to the side it closes, the one it faces away from.
    const Vector3 fn = glm::cross(in_.positions[v[1]] - in_.positions[v[0]], in_.positions[v[2]] - in_.positions[v[0]]);
    const float f = glm::dot(fn, plane_.normal);
    if (f == 0) return kSkip;
    return f > 0 ? kNegative : kPositive;
}

void Slicer::Classify() {
    cls_ = Room(work_.cls, n_);
    // Locals, so that the byte stores do not make the compiler reload the plane for every vertex.
    const Plane plane = plane_;
    const float eps = def_.planeEpsilon;
    const Vector3* p = in_.positions.data();
    const float near = std::max(eps, def_.weldTolerance);
    std::uint8_t* cls = cls_;
    // Off the plane by at most the weld tolerance (see SnapNearVertices), per vertex.
    std::uint8_t* nearby = nearby_ = Room(work_.nearby, n_);
    std::uint32_t nearOff = 0;
    const std::uint32_t n = n_;
    // Two loops without branches, each on vectors: the distances (floats from the positions), then
    // the bytes from the distances.
    float* distance = Room(work_.distance, n);
    for (std::uint32_t i = 0; i < n; ++i) distance[i] = plane.SignedDistance(p[i]);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float d = distance[i];
        cls[i] = static_cast<std::uint8_t>(1 + (d > eps) - (d < -eps));
        const std::uint8_t isNear = (std::abs(d) <= near) & (std::abs(d) > eps);
        nearby[i] = isNear;
        nearOff += isNear;
    }
    nearOff_ = nearOff != 0;
}

void Slicer::SnapNearVertices(const std::vector<std::uint32_t>& triangles) {
    // A vertex just past the plane tolerance can have crossings on its edges within the weld
    // tolerance of where it would meet the plane; welded, two of them on edges that are not
    // neighbours would join the surface to itself along one edge. Such a vertex counts as on the
    // plane (it moves less than the weld tolerance), decided per position so that all its copies agree.
    // `triangles` (where each starts in the index list) are every triangle with a near corner.
    const float tol = def_.weldTolerance;
    std::vector<std::uint32_t>& snap = work_.snap;  // positions (as a vertex index of each) to snap
    snap.clear();
    const Vector3* p = in_.positions.data();
    const std::uint8_t* nearby = nearby_;
    const std::uint32_t* idx = in_.indices.data();
    for (const std::uint32_t k : triangles) {
        const std::uint32_t v[3] = {idx[k], idx[k + 1], idx[k + 2]};
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t a = v[c];
            if (!nearby[a]) continue;
            const float da = plane_.SignedDistance(p[a]);
            const Vector3 onPlane = p[a] - plane_.normal * da;
            for (int o = 1; o < 3; ++o) {
                const std::uint32_t d = v[(c + o) % 3];
                if (cls_[d] == 1 || cls_[d] == cls_[a]) continue;
                const float dd = plane_.SignedDistance(p[d]);
                const Vector3 crossing = glm::mix(p[a], p[d], da / (da - dd));
                if (glm::length(crossing - onPlane) <= tol) snap.push_back(a);
            }
        }
    }
    if (snap.empty()) return;
    // Every copy of a snapped position snaps; near vertices are few, so a sorted list serves.
    const auto byPosition = [p](std::uint32_t x, std::uint32_t y) {
        return std::tie(p[x].x, p[x].y, p[x].z) < std::tie(p[y].x, p[y].y, p[y].z);
    };
    std::sort(snap.begin(), snap.end(), byPosition);
    for (std::uint32_t i = 0; i < n_; ++i) {
        if (!nearby[i]) continue;
        const auto it = std::lower_bound(snap.begin(), snap.end(), i, byPosition);
        if (it != snap.end() && p[*it] == p[i]) cls_[i] = 1;
    }
}

bool Slicer::VisitsEveryTriangleOnce(const std::vector<SubMesh>& subs) const {
    std::uint32_t next = 0;
    for (const SubMesh& sm : subs) {
        if (sm.indexStart != next || sm.indexStart % 3 != 0) return false;
        next = std::max(SubmeshEnd(sm), sm.indexStart);
    }
    return next / 3 == in_.indices.size() / 3;
}

void Slicer::CountTriangles(const std::vector<SubMesh>& subs) {
    // One category per triangle visit, in visiting order: submesh ranges may overlap or start off a
    // multiple of three, and the second pass must see the same triangles in the same order.
    std::size_t visits = 0;
    for (const SubMesh& sm : subs) {
        const std::uint32_t end = SubmeshEnd(sm);
        if (end >= sm.indexStart + 3u) visits += (end - sm.indexStart) / 3;
    }
    category_ = Room(work_.category, visits);
    // A vertex off the plane goes to its own side as soon as a counted triangle has it as a corner,
    // so the walk only notes corners (plain stores); the sides of vertices on the plane come from the
    // few triangles that have such a corner. The two are joined into `used` after the walk.
    used_ = Room(work_.used, n_);
    std::fill_n(used_, n_, std::uint8_t{0});
    std::uint8_t* corner = Room(work_.corner, n_);
    std::fill_n(corner, n_, std::uint8_t{0});
    // Locals throughout: the byte stores below may alias anything, so members would be reloaded.
    const std::uint32_t* idx = in_.indices.data();
    const std::uint8_t* cls = cls_;
    const std::uint8_t* nearby = nearby_;
    std::uint8_t* used = used_;
    const std::uint32_t n = n_;
    std::size_t totals[5] = {0, 0, 0, 0, 0};
    const auto flush = [&](std::uint64_t word) {
        for (int f = 0; f < 5; ++f) totals[f] += Counters::Get(word, static_cast<Counters::Field>(f));
    };
    // Counts the triangle with in-range corners a, b, c into `counts` and returns its category.
    const auto count = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint64_t& counts) -> std::uint8_t {
        const std::uint32_t code = cls[a] * 9u + cls[b] * 3u + cls[c];
        const std::uint8_t category = kCaseCategory[code];
        corner[a] = 1;
        corner[b] = 1;
        corner[c] = 1;
        if (category & kOnPlaneCorner) [[unlikely]] {
            const CornerCase& e = kCornerCases[code];
            if (code == kAllOnPlane) {
                const std::uint32_t v[3] = {a, b, c};
                const std::uint8_t side = InPlaneSide(v);
                if (side == kSkip) return kSkip;
                used[a] |= side;
                used[b] |= side;
                used[c] |= side;
                counts += side == kPositive ? Counters::One(Counters::kTriPos) + Counters::One(Counters::kTouchPos)
                                            : Counters::One(Counters::kTriNeg) + Counters::One(Counters::kTouchNeg);
                return static_cast<std::uint8_t>(side | kTouches);
            }
            used[a] |= e.sides[0];
            used[b] |= e.sides[1];
            used[c] |= e.sides[2];
            counts += e.counts;
            return e.category;
        }
        counts += kCaseCounts[code];
        return category;
    };
    // Triangles with a corner near the plane (where each starts in the index list): their corners
    // may still snap onto the plane, which only those triangles decide.
    std::vector<std::uint32_t>& near = work_.nearTriangles;
    near.clear();
    // When the visits are the index list's triangles in order, those triangles wait out the walk
    // and are counted once the snap is decided; otherwise the snap is decided first, from the list.
    const bool deferNear = nearOff_ && VisitsEveryTriangleOnce(subs);
    if (nearOff_ && !deferNear) {
        const std::size_t end = in_.indices.size() / 3 * 3;
        for (std::size_t k = 0; k < end; k += 3) {
            const std::uint32_t* t = idx + k;
            if ((t[0] >= n) | (t[1] >= n) | (t[2] >= n)) continue;
            if (nearby[t[0]] | nearby[t[1]] | nearby[t[2]]) near.push_back(static_cast<std::uint32_t>(k));
        }
        SnapNearVertices(near);
    }
    const auto walk = [&](auto defer) {
        std::uint8_t* category = category_;
        for (const SubMesh& sm : subs) {
            const std::uint32_t end = SubmeshEnd(sm);
            for (std::uint32_t k = sm.indexStart; k + 3 <= end;) {
                const std::uint32_t stop = k + 3 * std::min<std::uint32_t>(Counters::kChunk, (end - k) / 3);
                std::uint64_t counts = 0;
                // A pointer walk: an index walk recomputes each corner's address from k.
                const std::uint32_t* const last = idx + stop;
                for (const std::uint32_t* t = idx + k; t != last; t += 3) {
                    const std::uint32_t a = t[0], b = t[1], c = t[2];
                    if (std::max(std::max(a, b), c) >= n) {
                        *category++ = kSkip;
                        continue;
                    }
                    if (defer && (nearby[a] | nearby[b] | nearby[c])) [[unlikely]] {
                        near.push_back(static_cast<std::uint32_t>(t - idx));
                        *category++ = kSkip;  // counted below
                        continue;
                    }
                    *category++ = count(a, b, c, counts);
                }
                k = stop;
                flush(counts);
            }
        }
    };
    if (deferNear) walk(std::true_type{});
    else walk(std::false_type{});
    if (deferNear) {
        SnapNearVertices(near);
        // Visit i is the triangle at 3 i here.
        std::uint64_t counts = 0;
        std::uint32_t inWord = 0;
        for (const std::uint32_t k : near) {
            category_[k / 3] = count(idx[k], idx[k + 1], idx[k + 2], counts);
            if (++inWord == Counters::kChunk) {
                flush(counts);
                counts = 0;
                inWord = 0;
            }
        }
        flush(counts);
    }
    // Off the plane: the vertex's own side (class 2 positive, 0 negative) if it is a corner at all.
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t own = static_cast<std::uint8_t>((cls[i] == 2) | (cls[i] == 0) << 1);
        used[i] |= static_cast<std::uint8_t>(own & -corner[i]);
    }
    triangles_[0] = totals[Counters::kTriPos];
    triangles_[1] = totals[Counters::kTriNeg];
    touching_[0] = totals[Counters::kTouchPos];
    touching_[1] = totals[Counters::kTouchNeg];
    splits_ = totals[Counters::kSplits];
}

void Slicer::LayOut(const std::vector<SubMesh>& subs) {
    const std::uint8_t* used = used_;
    const std::uint8_t* cls = cls_;
    // Without branches, so that the loop runs on vectors.
    std::uint32_t vertices[2] = {0, 0}, onPlane = 0;
    for (std::uint32_t i = 0; i < n_; ++i) {
        vertices[0] += used[i] & 1u;
        vertices[1] += (used[i] >> 1) & 1u;
        onPlane += static_cast<std::uint32_t>(used[i] != 0) & static_cast<std::uint32_t>(cls[i] == 1);
    }
    vertices_[0] = vertices[0];
    vertices_[1] = vertices[1];
    onPlane_ = onPlane;
    // Split triangles cross the plane on two edges, each shared with a neighbour: about one crossing
    // edge, cut point and edge end per split triangle (the tables grow if a mesh has more).
    cut_->Reset(plane_, def_.weldTolerance, onPlane_ + splits_);
    endWeld_->Reset(in_.positions, splits_);
    crossings_->Reset(splits_);
    if (onPlane_) vertexCut_ = Room(work_.vertexCut, n_);
    for (int side = 0; side < 2; ++side) {
        SideBuilder& sb = sides_[side];
        sb.fromInput = Room(work_.sides[side].fromInput, n_);
        sb.hasUvs = !in_.uvs.empty();
        sb.start.reserve(subs.size() + 1);
        // Room for the cap too, so that adding it never moves what is already written: each side
        // gets at most one cut edge per split triangle and three per touching one, and a cap at most
        // two triangles per border edge.
        const std::size_t edges = splits_ + 3 * touching_[side];
        sb.cutEdges.reserve(edges);
        sb.mesh.indices.reserve(3 * triangles_[side] + 6 * edges);
        sb.mesh.indices.resize(3 * triangles_[side]);
        sb.out = sb.mesh.indices.data();
        const std::size_t room = vertices_[side] + 4 * splits_ + onPlane_;
        // Reserved only: the vertex copy appends each used vertex, so nothing is written twice.
        sb.mesh.positions.reserve(room);
        sb.mesh.normals.reserve(room);
        if (sb.hasUvs) sb.mesh.uvs.reserve(room);
    }
}

}  // namespace Engine::detail
