#include "engine/mesh/PlaneSlicer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <tuple>

#include "engine/core/Errors.h"
#include "engine/mesh/TriangulateDetail.h"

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

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }
std::uint64_t SortedPair(std::uint32_t a, std::uint32_t b) { return a < b ? PairKey(a, b) : PairKey(b, a); }

// Every key bit reaches the low bits that pick a slot (keys here are small ids packed in pairs).
std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// Power-of-two slot count that keeps `items` at most half full.
std::size_t SlotsFor(std::size_t items) {
    std::size_t size = 16;
    while (size < 2 * items) size <<= 1;
    return size;
}

// At least `n` elements of an array that is written before it is read: it only ever grows, so a
// reused one is not cleared again on every cut (these are as long as the input mesh).
template <class T>
T* Room(std::vector<T>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// Open addressing from 64-bit keys to values kept densely in insertion order: small slots (a key and
// an index) that stay in cache, no nodes, and entries visited in a fixed order. The all-ones key
// marks an empty slot; no pair of vertex or point ids can take it.
template <class V>
class FlatMap {
public:
    // Empty, with room for `expected` keys; storage from earlier use is kept.
    void Reset(std::size_t expected) {
        values_.clear();
        values_.reserve(expected);
        slots_.assign(SlotsFor(expected), Slot{});
        mask_ = slots_.size() - 1;
    }

    // The value under `key`, made with `fresh` when the key is new; the flag says whether it was.
    // The reference holds until the next Emplace.
    std::pair<V*, bool> Emplace(std::uint64_t key, const V& fresh) {
        std::size_t s = Mix(key) & mask_;
        while (slots_[s].key != kEmpty) {
            if (slots_[s].key == key) return {&values_[slots_[s].index], false};
            s = (s + 1) & mask_;
        }
        slots_[s] = {key, static_cast<std::uint32_t>(values_.size())};
        values_.push_back(fresh);
        if (4 * values_.size() > 3 * slots_.size()) Resize(slots_.size() * 2);
        return {&values_.back(), true};
    }
    // Where a value from Emplace sits; it stays there (its reference may not) through later Emplaces.
    std::size_t IndexOf(const V* value) const { return static_cast<std::size_t>(value - values_.data()); }
    V& At(std::size_t index) { return values_[index]; }

private:
    static constexpr std::uint64_t kEmpty = ~0ull;
    struct Slot {
        std::uint64_t key = kEmpty;
        std::uint32_t index = 0;
    };

    void Resize(std::size_t slots) {
        std::vector<Slot> old(slots);
        old.swap(slots_);
        mask_ = slots - 1;
        for (const Slot& o : old) {
            if (o.key == kEmpty) continue;
            std::size_t s = Mix(o.key) & mask_;
            while (slots_[s].key != kEmpty) s = (s + 1) & mask_;
            slots_[s] = o;
        }
    }

    std::vector<Slot> slots_;
    std::vector<V> values_;
    std::size_t mask_ = 0;
};

// The bits of a position with -0 turned into +0 (they compare equal, so they must hash alike).
std::array<std::uint32_t, 3> PositionBits(const Vector3& p) {
    const Vector3 q = p + Vector3(0.0f);
    std::array<std::uint32_t, 3> b;
    std::memcpy(b.data(), &q, sizeof b);
    return b;
}
std::uint64_t PositionHash(const Vector3& p) {
    const auto b = PositionBits(p);
    std::uint64_t h = (b[0] * 0x9E3779B97F4A7C15ull) ^ (b[1] * 0xC2B2AE3D27D4EB4Full) ^ (b[2] * 0x165667B19E3779F9ull);
    return h ^ (h >> 29);
}

// Groups indices of a position list by exact position: each index maps to the first one added with
// bit-for-bit the same position (after turning -0 into +0).
class ExactPositions {
public:
    ExactPositions() = default;
    ExactPositions(const std::vector<Vector3>& positions, std::size_t expected) { Reset(positions, expected); }
    // Empty, grouping `positions` (held by reference until the next Reset); storage is kept.
    void Reset(const std::vector<Vector3>& positions, std::size_t expected) {
        positions_ = &positions;
        slots_.assign(SlotsFor(expected), kNone);
        mask_ = slots_.size() - 1;
        count_ = 0;
    }

    std::uint32_t Add(std::uint32_t i) {
        if (2 * (count_ + 1) > slots_.size()) Resize(slots_.size() * 2);
        const std::vector<Vector3>& positions = *positions_;
        const Vector3 p = positions[i] + Vector3(0.0f);
        std::size_t s = PositionHash(p) & mask_;
        while (slots_[s] != kNone) {
            if (positions[slots_[s]] + Vector3(0.0f) == p) return slots_[s];
            s = (s + 1) & mask_;
        }
        slots_[s] = i;
        ++count_;
        return i;
    }

private:
    void Resize(std::size_t slots) {
        std::vector<std::uint32_t> old(slots, kNone);
        old.swap(slots_);
        mask_ = slots - 1;
        count_ = 0;
        for (std::uint32_t i : old)
            if (i != kNone) Add(i);
    }

    const std::vector<Vector3>* positions_ = nullptr;
    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0, count_ = 0;
};

// The points that lie on the plane (vertices on it and edge crossings), welded by position so that
// every triangle around a point on the cut agrees on its id. Only cut-related vertices get here,
// which keeps the cost proportional to the cut, not to the mesh.
class CutPoints {
public:
    // Empty, for a cut by `plane` of about `expected` points; storage from earlier cuts is kept.
    void Reset(const Plane& plane, float tolerance, std::size_t expected) {
        plane_ = plane;
        tol_ = tolerance;
        perCell_ = 1 / std::max(4 * tolerance, 1e-30f);
        edges_.Reset(expected);
        cells_.assign(SlotsFor(expected), Cell{});
        mask_ = cells_.size() - 1;
        positions_.clear();
        positions_.reserve(expected);
        nextInCell_.clear();
        nextInCell_.reserve(expected);
        occupied_.fill(0);
    }

    std::uint32_t OfVertex(const Vector3& p) {
        // Projected onto the plane so that both sides share exactly the same cut.
        return Weld(p - plane_.normal * plane_.SignedDistance(p));
    }
    // The point of the edge between two welded vertex ids, made from `p` the first time it is asked.
    std::uint32_t OfEdge(std::uint32_t weldA, std::uint32_t weldB, const Vector3& p) {
        auto [id, inserted] = edges_.Emplace(SortedPair(weldA, weldB), kNone);
        if (inserted) *id = OfVertex(p);  // projected and welded as a vertex on the plane is
        return *id;
    }
    const std::vector<Vector3>& Positions() const { return positions_; }

private:
    struct Cell {
        std::int32_t x = 0, y = 0, z = 0;
        std::uint32_t head = kNone;  // the newest point in the cell; older ones follow nextInCell_
    };
    static std::uint64_t CellHash(std::int32_t x, std::int32_t y, std::int32_t z) {
        return Mix(static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                   static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull);
    }
    // std::floor without the library call it is on plain x86-64 (floats from 2^23 up are whole already).
    static float Floor(float x) {
        if (!(std::abs(x) < 8388608.0f)) return x;
        const float t = static_cast<float>(static_cast<std::int32_t>(x));
        return t > x ? t - 1 : t;
    }
    // A whole float as a cell coordinate. Far-out values share the end cells instead of overflowing;
    // that only puts more points in a cell, and points are matched by their distance anyway.
    static std::int32_t CellCoordinate(float whole) {
        constexpr float kLimit = 2e9f;
        if (!(whole == whole)) return 0;  // a broken (NaN) position: any cell will do, it matches nothing
        return static_cast<std::int32_t>(std::clamp(whole, -kLimit, kLimit));
    }
    // Most neighbour cells are empty: a bit per hash bucket answers that without a probe.
    bool Occupied(std::uint64_t hash) const {
        const std::uint64_t bit = hash >> 52;
        return (occupied_[bit >> 6] >> (bit & 63)) & 1;
    }
    // The slot of cell (x, y, z) with the given hash: its own, or the empty one where it would go.
    std::size_t Slot(std::uint64_t hash, std::int32_t x, std::int32_t y, std::int32_t z) const {
        std::size_t s = hash & mask_;
        while (cells_[s].head != kNone && (cells_[s].x != x || cells_[s].y != y || cells_[s].z != z)) s = (s + 1) & mask_;
        return s;
    }

    std::uint32_t Weld(const Vector3& p) {
        // Cells four times the tolerance wide: a point within the tolerance lies in this cell or,
        // along an axis where this one is near a cell face, in the neighbour across it. Most points
        // are near no face, or one, so most welds look at one or two cells rather than eight.
        // A zero tolerance welds only equal points; the cell stays non-zero so its reciprocal is finite.
        const Vector3 q = p * perCell_;
        const Vector3 f(Floor(q.x), Floor(q.y), Floor(q.z));
        const std::int32_t kx = CellCoordinate(f.x), ky = CellCoordinate(f.y), kz = CellCoordinate(f.z);
        // Towards a face within the tolerance (a quarter cell, with a margin for rounding), unless
        // that would step past the end cells; 0 where neither face is that near.
        const auto step = [](float frac, std::int32_t k) {
            if (frac < 0.3f) return k > -2000000000 ? -1 : 0;
            if (frac > 0.7f) return k < 2000000000 ? 1 : 0;
            return 0;
        };
        const std::int32_t sx = step(q.x - f.x, kx), sy = step(q.y - f.y, ky), sz = step(q.z - f.z, kz);
        const int axes = (sx ? 1 : 0) | (sy ? 2 : 0) | (sz ? 4 : 0);
        for (int i = 0; i < 8; ++i) {
            if (i & ~axes) continue;  // a neighbour across a face that is not near
            const std::int32_t x = kx + (i & 1 ? sx : 0), y = ky + (i & 2 ? sy : 0), z = kz + (i & 4 ? sz : 0);
            const std::uint64_t hash = CellHash(x, y, z);
            if (!Occupied(hash)) continue;
            const Cell& c = cells_[Slot(hash, x, y, z)];
            for (std::uint32_t at = c.head; at != kNone; at = nextInCell_[at])
                if (glm::length(positions_[at] - p) <= tol_) return at;
        }
        const auto id = static_cast<std::uint32_t>(positions_.size());
        positions_.push_back(p);
        if (2 * (positions_.size() + 1) > cells_.size()) Grow();
        const std::uint64_t hash = CellHash(kx, ky, kz);
        Cell& c = cells_[Slot(hash, kx, ky, kz)];
        const std::uint64_t bit = hash >> 52;
        occupied_[bit >> 6] |= 1ull << (bit & 63);
        nextInCell_.push_back(c.head);
        c = {kx, ky, kz, id};
        return id;
    }
    void Grow() {
        std::vector<Cell> old(cells_.size() * 2);
        old.swap(cells_);
        mask_ = cells_.size() - 1;
        for (const Cell& c : old)
            if (c.head != kNone) cells_[Slot(CellHash(c.x, c.y, c.z), c.x, c.y, c.z)] = c;
    }

    Plane plane_;
    float tol_ = 0;
    float perCell_ = 1;  // cells per unit
    std::vector<Vector3> positions_;
    std::vector<std::uint32_t> nextInCell_;
    FlatMap<std::uint32_t> edges_;
    std::vector<Cell> cells_;
    std::size_t mask_ = 0;
    std::array<std::uint64_t, 64> occupied_{};  // 4096 bits, by the top bits of the cell hash
};

// Per input triangle, from the first pass: kSkip, kPositive, kNegative or kSplit, plus kTouches.
constexpr std::uint8_t kSkip = 0, kPositive = 1, kNegative = 2, kSplit = 3, kTouches = 4, kInPlane = 8;

// What the classes of a triangle's corners (-1, 0, 1 each, as (c0 + 1) * 9 + (c1 + 1) * 3 + c2 + 1)
// say about it: its category, which sides each corner goes to (bit 1 positive, bit 2 negative) and
// how many triangles it gives each side.
struct CornerCase {
    std::uint8_t category = kSkip;
    std::uint8_t sides[3] = {0, 0, 0};
    std::uint8_t triangles[2] = {0, 0};
    std::uint64_t counts = 0;  // what it adds to the counters, packed (see Counters)
    std::uint32_t bytes = 0;   // category and sides as the bytes of one word: one load, not four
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
        e.bytes = e.category | std::uint32_t{e.sides[0]} << 8 | std::uint32_t{e.sides[1]} << 16 | std::uint32_t{e.sides[2]} << 24;
    }
    return table;
}
constexpr std::array<CornerCase, 27> kCornerCases = MakeCornerCases();
constexpr std::uint32_t kAllOnPlane = 13;  // the code of three corners on the plane
static_assert(kCornerCases[kAllOnPlane].category == kInPlane);

// Per input edge that crosses the plane: its cut point, the attributes there and each side's vertex.
struct Crossing {
    std::uint32_t cut = kNone;
    std::uint32_t vertex[2] = {kNone, kNone};
    Vector3 normal{0};
    Vector2 uv{0};
};

// One side's working arrays, kept between cuts.
struct SideScratch {
    std::vector<std::uint32_t> fromInput, start;
    std::vector<std::uint64_t> cutEdges;
};

// The cap's working arrays, kept between cuts.
struct CapScratch {
    std::vector<std::uint32_t> from, to, fill, first, outgoing, end, loopPoints, loopStart, tris, capVertex;
    std::vector<char> border;
    std::vector<detail::P2> pts;
    std::vector<std::vector<std::uint32_t>> loops;
    // The positive cap of this cut, kept for the negative side: its edges (sorted, as the cap runs
    // them) and its triangles as cut point ids. Empty edges: nothing to reuse.
    std::vector<std::uint64_t> mirrorEdges;
    std::vector<std::uint32_t> mirrorTris;
};

// A cap's plane coordinates: u x v along its outward normal, so its outer loops run counter-clockwise.
struct CapFrame {
    CapFrame(const Plane& plane, bool negativeSide) : normal(negativeSide ? plane.normal : -plane.normal) {
        const Vector3 helper = std::abs(normal.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        const Vector3 fu = glm::normalize(glm::cross(helper, normal));
        u = fu;
        v = glm::cross(normal, fu);
    }
    detail::P2 Coordinates(const Vector3& p) const { return {glm::dot(glm::dvec3(p), u), glm::dot(glm::dvec3(p), v)}; }

    Vector3 normal;
    glm::dvec3 u, v;
};

// A cut's working memory, kept per thread from one cut to the next: its arrays are as long as the
// input mesh or its cut, and fresh ones would be faulted in again on every cut. It holds as much as
// the largest cut made on the thread needed.
struct SliceScratch {
    std::vector<std::uint8_t> cls, used, category;
    std::vector<std::uint32_t> vertexCut;
    CutPoints cut;
    ExactPositions endWeld;
    FlatMap<Crossing> crossings;
    SideScratch sides[2];
    CapScratch cap;
};

// One side's output under construction.
struct SideBuilder {
    explicit SideBuilder(SideScratch& work) : start(work.start), cutEdges(work.cutEdges) {
        start.clear();
        cutEdges.clear();
    }

    Mesh mesh;
    std::uint32_t* fromInput = nullptr;  // input vertex -> output vertex, for the vertices this side uses
    std::vector<std::uint32_t>& start;   // where each input submesh's triangles begin in mesh.indices
    std::uint32_t* out = nullptr;        // the next index slot; the first pass counted every triangle
    std::vector<std::uint64_t>& cutEdges;  // directed edges between cut points, as the triangles run them
    bool hasUvs = false;

    std::uint32_t Add(const Vector3& p, const Vector3& n, const Vector2& uv) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(n);
        if (hasUvs) mesh.uvs.push_back(uv);
        return static_cast<std::uint32_t>(mesh.positions.size() - 1);
    }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        assert(out + 3 <= mesh.indices.data() + mesh.indices.size());
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out += 3;
    }
    // The edges of a triangle that run between two different points on the cut (kNone: not on it).
    void CutEdges(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const std::uint32_t v[3] = {a, b, c};
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t u = v[e], w = v[(e + 1) % 3];
            if (u != kNone && w != kNone && u != w) cutEdges.push_back(PairKey(u, w));
        }
    }
};

class Slicer {
public:
    Slicer(const Mesh& mesh, const Plane& plane, const SliceDef& def, SliceScratch& work)
        : in_(mesh), plane_(plane), def_(def), work_(work), sides_{SideBuilder(work.sides[0]), SideBuilder(work.sides[1])} {}

    SliceResult Run();

private:
    // An output vertex on the cut and the cut point it stands for.
    struct OnCut {
        std::uint32_t vertex, cut;
    };
    int Class(std::uint32_t i) const { return static_cast<int>(cls_[i]) - 1; }

    // Where input edge (i, j) crosses the plane; valid until the next call.
    Crossing& CrossingOf(std::uint32_t i, std::uint32_t j);
    // One side's vertex at a crossing, made the first time that side asks.
    OnCut VertexAt(Crossing& x, int side) {
        if (x.vertex[side] == kNone) x.vertex[side] = sides_[side].Add(cut_->Positions()[x.cut], x.normal, x.uv);
        return {x.vertex[side], x.cut};
    }
    // Weld ids of the ends of crossing edges, so that seams share their crossing points.
    std::uint32_t EndWeld(std::uint32_t i) { return endWeld_->Add(i); }

    Vector3 Normal(std::uint32_t i) const { return i < in_.normals.size() ? in_.normals[i] : Vector3(0, 1, 0); }
    Vector2 Uv(std::uint32_t i) const { return i < in_.uvs.size() ? in_.uvs[i] : Vector2(0); }

    std::uint32_t SubmeshEnd(const SubMesh& sm) const {
        return static_cast<std::uint32_t>(std::min<std::size_t>(std::size_t{sm.indexStart} + sm.indexCount, in_.indices.size()));
    }
    // Which side a triangle lying in the plane closes: kPositive, kNegative, or kSkip when it has no area.
    std::uint8_t InPlaneSide(const std::uint32_t v[3]) const;
    void Classify();
    void CountTriangles(const std::vector<SubMesh>& subs);
    void LayOut(const std::vector<SubMesh>& subs);
    void CopyVertices();
    void Emit(const std::vector<SubMesh>& subs);
    void SplitTriangle(const std::uint32_t v[3]);
    void Cap(SideBuilder& side, bool negativeSide);
    // Whether this side's border, in `border` over the grouped edges, is the positive cap's edges.
    bool MirrorsPositiveCap(std::size_t borders) const;
    // Adds cap triangles given as cut point ids, one cap vertex per point, reversed if `flip`.
    void EmitCap(SideBuilder& side, const CapFrame& frame, const std::vector<std::uint32_t>& cutIds, bool flip);
    std::vector<Mesh> Finish(SideBuilder& side);

    const Mesh& in_;
    Plane plane_;
    SliceDef def_;
    std::uint32_t n_ = 0;
    SliceScratch& work_;
    std::uint8_t* cls_ = nullptr;       // per input vertex: 0 negative, 1 on the plane, 2 positive
    std::uint8_t* used_ = nullptr;      // per input vertex: bit 1 the positive side uses it, bit 2 the negative
    std::uint8_t* category_ = nullptr;  // per triangle visit, in submesh order: see kCornerCases
    std::uint32_t* vertexCut_ = nullptr;  // per input vertex on the plane: its cut point
    std::size_t triangles_[2] = {0, 0}, vertices_[2] = {0, 0}, splits_ = 0, touching_[2] = {0, 0}, onPlane_ = 0;
    CutPoints* cut_ = &work_.cut;
    ExactPositions* endWeld_ = &work_.endWeld;
    FlatMap<Crossing>* crossings_ = &work_.crossings;
    SideBuilder sides_[2];  // positive, negative
};

Crossing& Slicer::CrossingOf(std::uint32_t i, std::uint32_t j) {
    auto [x, inserted] = crossings_->Emplace(SortedPair(i, j), Crossing{});
    if (!inserted) return *x;
    // Interpolate from a canonical end (the smaller position) so that every copy of this edge,
    // whatever its vertex indices, lands on the same point.
    const Vector3 &pi = in_.positions[i], &pj = in_.positions[j];
    const bool swap = std::tie(pj.x, pj.y, pj.z) < std::tie(pi.x, pi.y, pi.z);
    const std::uint32_t a = swap ? j : i, b = swap ? i : j;
    const float da = plane_.SignedDistance(in_.positions[a]), db = plane_.SignedDistance(in_.positions[b]);
    const float t = da / (da - db);
    x->cut = cut_->OfEdge(EndWeld(a), EndWeld(b), glm::mix(in_.positions[a], in_.positions[b], t));
    const Vector3 n = glm::mix(Normal(a), Normal(b), t);
    x->normal = glm::length(n) > 1e-12f ? glm::normalize(n) : Normal(a);
    x->uv = glm::mix(Uv(a), Uv(b), t);
    return *x;
}

void Slicer::SplitTriangle(const std::uint32_t v[3]) {
    // Rotate so that the first vertex is the odd one out.
    const int c[3] = {Class(v[0]), Class(v[1]), Class(v[2])};
    const int zeros = (c[0] == 0) + (c[1] == 0) + (c[2] == 0);
    int r = 0;
    if (zeros == 1) {
        r = c[0] == 0 ? 0 : c[1] == 0 ? 1 : 2;
    } else {
        // No vertex on the plane: the lone vertex is the one whose class differs from both others.
        r = c[0] != c[1] && c[0] != c[2] ? 0 : c[1] != c[0] && c[1] != c[2] ? 1 : 2;
    }
    const std::uint32_t a = v[r], b = v[(r + 1) % 3], d = v[(r + 2) % 3];
    if (zeros == 1) {
        // a on the plane, b and d on opposite sides.
        const int sb = Class(b) > 0 ? 0 : 1, sd = Class(d) > 0 ? 0 : 1;
        const std::uint32_t cutA = vertexCut_[a];
        Crossing& x = CrossingOf(b, d);
        const OnCut xb = VertexAt(x, sb), xd = VertexAt(x, sd);
        sides_[sb].Triangle(sides_[sb].fromInput[a], sides_[sb].fromInput[b], xb.vertex);
        sides_[sb].CutEdges(cutA, kNone, xb.cut);
        sides_[sd].Triangle(sides_[sd].fromInput[a], xd.vertex, sides_[sd].fromInput[d]);
        sides_[sd].CutEdges(cutA, xd.cut, kNone);
        return;
    }
    const int lone = Class(a) > 0 ? 0 : 1, pair = 1 - lone;
    SideBuilder& sl = sides_[lone];
    // Each side makes its crossing vertices in a fixed order (d-a then a-b on the lone side, the
    // reverse on the other), which decides their numbering.
    Crossing& da = CrossingOf(d, a);
    const std::size_t daIndex = crossings_->IndexOf(&da);
    const OnCut lda = VertexAt(da, lone);
    Crossing& ab = CrossingOf(a, b);
    const OnCut lab = VertexAt(ab, lone), pab = VertexAt(ab, pair);
    sl.Triangle(sl.fromInput[a], lab.vertex, lda.vertex);
    sl.CutEdges(kNone, lab.cut, lda.cut);
    SideBuilder& sp = sides_[pair];
    const OnCut pda = VertexAt(crossings_->At(daIndex), pair);  // no second look-up of the edge
    const std::uint32_t pb = sp.fromInput[b], pd = sp.fromInput[d];
    sp.Triangle(pab.vertex, pb, pd);
    sp.CutEdges(pab.cut, kNone, kNone);
    sp.Triangle(pab.vertex, pd, pda.vertex);
    sp.CutEdges(pab.cut, kNone, pda.cut);
}

void Slicer::Cap(SideBuilder& side, bool negativeSide) {
    if (!negativeSide) work_.cap.mirrorEdges.clear();  // until this cut's positive cap is made
    if (side.cutEdges.empty()) return;
    // Edges run both ways inside the side cancel; what remains is the side's open border on the plane.
    // Edges grouped by their start point, sorted by their end, so that a reverse is a binary search
    // even at a point with many edges (a fan lying in the plane).
    const std::size_t points = cut_->Positions().size();
    const std::vector<std::uint64_t>& edges = side.cutEdges;
    CapScratch& ws = work_.cap;
    std::vector<std::uint32_t>& from = ws.from;
    std::vector<std::uint32_t>& to = ws.to;
    std::vector<std::uint32_t>& fill = ws.fill;
    from.assign(points + 1, 0);
    to.resize(edges.size());
    for (std::uint64_t e : edges) ++from[(e >> 32) + 1];
    std::partial_sum(from.begin(), from.end(), from.begin());
    fill.assign(from.begin(), from.end() - 1);
    for (std::uint64_t e : edges) to[fill[e >> 32]++] = static_cast<std::uint32_t>(e);
    for (std::uint32_t u = 0; u < points; ++u)
        if (from[u + 1] - from[u] > 1) std::sort(to.begin() + from[u], to.begin() + from[u + 1]);
    // How often u -> w runs among u's edges before `end`.
    const auto runs = [&](std::uint32_t u, std::uint32_t w, std::uint32_t end) {
        const auto begin = to.begin() + from[u], stop = to.begin() + end;
        return static_cast<std::uint32_t>(std::upper_bound(begin, stop, w) - std::lower_bound(begin, stop, w));
    };
    // An edge u -> w is border as often as it runs more times than w -> u. The cap runs each border
    // edge reversed: outgoing edges per point, as one array in ranges.
    std::vector<std::uint32_t>& first = ws.first;
    std::vector<char>& border = ws.border;
    first.assign(points + 1, 0);
    border.assign(edges.size(), 0);
    std::size_t borders = 0;
    for (std::uint32_t u = 0; u < points; ++u)
        for (std::uint32_t k = from[u]; k < from[u + 1]; ++k) {
            const std::uint32_t w = to[k];
            if (runs(u, w, k) < runs(w, u, from[w + 1])) continue;  // this copy is cancelled
            border[k] = 1;
            ++first[w + 1];
            ++borders;
        }
    if (negativeSide && MirrorsPositiveCap(borders)) {
        // A closed cut's two sides share one border run both ways: the positive cap, turned over,
        // closes this side too, and the triangulation is not done twice.
        EmitCap(side, CapFrame(plane_, negativeSide), ws.mirrorTris, true);
        return;
    }
    if (borders == 0) return;
    std::partial_sum(first.begin(), first.end(), first.begin());
    std::vector<std::uint32_t>& outgoing = ws.outgoing;
    std::vector<std::uint32_t>& end = ws.end;  // each point's unused edges are [first, end)
    outgoing.resize(borders);
    end.assign(first.begin() + 1, first.end());
    fill.assign(first.begin(), first.end() - 1);
    for (std::uint32_t u = 0; u < points; ++u)
        for (std::uint32_t k = from[u]; k < from[u + 1]; ++k)
            if (border[k]) outgoing[fill[to[k]]++] = u;

    // Chain the reversed border edges into loops; open chains (an open input) are left uncapped.
    // Starting from the smallest point keeps the loop order deterministic.
    std::vector<std::uint32_t>& loopPoints = ws.loopPoints;
    std::vector<std::uint32_t>& loopStart = ws.loopStart;
    loopPoints.clear();
    loopStart.assign(1, 0);
    for (std::uint32_t start = 0; start < points; ++start) {
        while (end[start] > first[start]) {
            const std::size_t begin = loopPoints.size();
            loopPoints.push_back(start);
            std::uint32_t at = start;
            bool closed = false;
            while (end[at] > first[at]) {
                const std::uint32_t to = outgoing[--end[at]];
                if (to == start) {
                    closed = true;
                    break;
                }
                loopPoints.push_back(to);
                at = to;
            }
            if (closed && loopPoints.size() - begin >= 3) loopStart.push_back(static_cast<std::uint32_t>(loopPoints.size()));
            else loopPoints.resize(begin);
        }
    }
    if (loopStart.size() == 1) return;
    // Reusable only if every border edge closed a loop: then the cap covers the whole border.
    const bool mirrorable = !negativeSide && loopPoints.size() == borders;

    const CapFrame frame(plane_, negativeSide);
    const auto& cp = cut_->Positions();
    std::vector<detail::P2>& pts = ws.pts;
    pts.resize(loopPoints.size());
    for (std::size_t k = 0; k < loopPoints.size(); ++k) pts[k] = frame.Coordinates(cp[loopPoints[k]]);
    std::vector<std::vector<std::uint32_t>>& loops = ws.loops;
    loops.resize(loopStart.size() - 1);
    for (std::size_t l = 0; l + 1 < loopStart.size(); ++l) {
        loops[l].resize(loopStart[l + 1] - loopStart[l]);
        std::iota(loops[l].begin(), loops[l].end(), loopStart[l]);
    }
    std::vector<std::uint32_t>& tris = ws.tris;
    tris.clear();
    detail::TriangulatePolygons(pts, loops, tris);
    for (std::uint32_t& t : tris) t = loopPoints[t];
    EmitCap(side, frame, tris, false);
    if (!mirrorable) return;
    // The cap's edges w -> u in (w, u) order, for the other side to compare its border with.
    ws.mirrorEdges.resize(borders);
    for (std::uint32_t w = 0, i = 0; w < points; ++w)
        for (std::uint32_t k = first[w]; k < first[w + 1]; ++k) ws.mirrorEdges[i++] = PairKey(w, outgoing[k]);
    ws.mirrorTris.swap(tris);
}

bool Slicer::MirrorsPositiveCap(std::size_t borders) const {
    // Both lists are sorted: this side's border edges come grouped by start point, ends ascending.
    const CapScratch& ws = work_.cap;
    if (ws.mirrorEdges.empty() || ws.mirrorEdges.size() != borders) return false;
    const std::vector<std::uint32_t>& from = ws.from;
    std::size_t i = 0;
    for (std::uint32_t u = 0; u + 1 < from.size(); ++u)
        for (std::uint32_t k = from[u]; k < from[u + 1]; ++k)
            if (ws.border[k] && ws.mirrorEdges[i++] != PairKey(u, ws.to[k])) return false;
    return true;
}

void Slicer::EmitCap(SideBuilder& side, const CapFrame& frame, const std::vector<std::uint32_t>& cutIds, bool flip) {
    const auto& cp = cut_->Positions();
    // One cap vertex per cut point, even where loops touch.
    std::vector<std::uint32_t>& capVertex = work_.cap.capVertex;
    capVertex.assign(cp.size(), kNone);
    auto& list = side.mesh.indices;
    list.reserve(list.size() + cutIds.size());
    for (std::size_t t = 0; t < cutIds.size(); ++t) {
        // Turned over: each triangle's last two corners swap.
        const std::size_t corner = t % 3;
        const std::size_t from = !flip || corner == 0 ? t : corner == 1 ? t + 1 : t - 1;
        const std::uint32_t id = cutIds[from];
        if (capVertex[id] == kNone) {
            const detail::P2 q = frame.Coordinates(cp[id]);
            const Vector2 uv(static_cast<float>(q.x) * def_.capUvScale, static_cast<float>(q.y) * def_.capUvScale);
            capVertex[id] = side.Add(cp[id], frame.normal, uv);
        }
        list.push_back(capVertex[id]);
    }
}

// One mesh as a list, moved (a braced list would copy it).
std::vector<Mesh> Single(Mesh&& m) {
    std::vector<Mesh> out;
    out.push_back(std::move(m));
    return out;
}

std::vector<Mesh> Slicer::Finish(SideBuilder& side) {
    Mesh& m = side.mesh;
    if (m.indices.empty()) return {};
    // start holds one entry per input submesh and one where the cap begins.
    for (std::size_t s = 0; s + 1 < side.start.size(); ++s) m.submeshes.push_back({side.start[s], side.start[s + 1] - side.start[s]});
    const std::uint32_t capStart = side.start.back();
    m.submeshes.push_back({capStart, static_cast<std::uint32_t>(m.indices.size()) - capStart});
    if (!def_.splitDisjoint) return Single(std::move(m));

    // Pieces are the connected sets of triangles, vertices joined by position. Copies of one point
    // (seams, hard edges, cap rims) carry exactly the same position here, so exact matching suffices.
    const auto count = static_cast<std::uint32_t>(m.positions.size());
    std::vector<std::uint32_t> parent(count);
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](std::uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    auto unite = [&](std::uint32_t a, std::uint32_t b) { parent[find(a)] = find(b); };
    {
        ExactPositions weld(m.positions, count);
        for (std::uint32_t i = 0; i < count; ++i) unite(i, weld.Add(i));
    }
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        unite(m.indices[t], m.indices[t + 1]);
        unite(m.indices[t], m.indices[t + 2]);
    }
    // Pieces are numbered in the order of their first vertex.
    std::vector<std::uint32_t> pieceOfRoot(count, kNone);
    std::vector<std::uint32_t> pieceIndex(count);
    std::uint32_t pieceCount = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t& piece = pieceOfRoot[find(i)];
        if (piece == kNone) piece = pieceCount++;
        pieceIndex[i] = piece;
    }
    if (pieceCount == 1) return Single(std::move(m));

    std::vector<Mesh> pieces(pieceCount);
    std::vector<std::uint32_t> remap(count, kNone);
    for (std::size_t s = 0; s < m.submeshes.size(); ++s) {
        for (Mesh& p : pieces) p.submeshes.push_back({static_cast<std::uint32_t>(p.indices.size()), 0});
        const SubMesh sm = m.submeshes[s];
        for (std::uint32_t k = sm.indexStart; k < sm.indexStart + sm.indexCount; ++k) {
            const std::uint32_t v = m.indices[k];
            Mesh& p = pieces[pieceIndex[v]];
            if (remap[v] == kNone) {
                remap[v] = static_cast<std::uint32_t>(p.positions.size());
                p.positions.push_back(m.positions[v]);
                p.normals.push_back(m.normals[v]);
                if (!m.uvs.empty()) p.uvs.push_back(m.uvs[v]);
            }
            p.indices.push_back(remap[v]);
            ++p.submeshes.back().indexCount;
        }
    }
    return pieces;
}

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
    std::uint8_t* cls = cls_;
    for (std::uint32_t i = 0; i < n_; ++i) {
        const float d = plane.SignedDistance(p[i]);
        cls[i] = static_cast<std::uint8_t>(d > eps ? 2 : d < -eps ? 0 : 1);
    }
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
    used_ = Room(work_.used, n_);
    std::fill_n(used_, n_, std::uint8_t{0});
    // Locals throughout: the byte stores below may alias anything, so members would be reloaded.
    const std::uint32_t* idx = in_.indices.data();
    const std::uint8_t* cls = cls_;
    std::uint8_t* used = used_;
    std::uint8_t* category = category_;
    const std::uint32_t n = n_;
    std::size_t totals[5] = {0, 0, 0, 0, 0};
    const auto flush = [&](std::uint64_t word) {
        for (int f = 0; f < 5; ++f) totals[f] += Counters::Get(word, static_cast<Counters::Field>(f));
    };
    for (const SubMesh& sm : subs) {
        const std::uint32_t end = SubmeshEnd(sm);
        for (std::uint32_t k = sm.indexStart; k + 3 <= end;) {
            const std::uint32_t stop = k + 3 * std::min<std::uint32_t>(Counters::kChunk, (end - k) / 3);
            std::uint64_t counts = 0;
            for (; k < stop; k += 3) {
                const std::uint32_t v[3] = {idx[k], idx[k + 1], idx[k + 2]};
                if (std::max({v[0], v[1], v[2]}) >= n) {
                    *category++ = kSkip;
                    continue;
                }
                const std::uint32_t code = cls[v[0]] * 9u + cls[v[1]] * 3u + cls[v[2]];
                const CornerCase& e = kCornerCases[code];
                if (code == kAllOnPlane) [[unlikely]] {  // tested on the code, so the branch need not wait for the table
                    const std::uint8_t side = InPlaneSide(v);
                    *category++ = side == kSkip ? kSkip : static_cast<std::uint8_t>(side | kTouches);
                    if (side == kSkip) continue;
                    for (std::uint32_t i : v) used[i] |= side;
                    counts += side == kPositive ? Counters::One(Counters::kTriPos) + Counters::One(Counters::kTouchPos)
                                                : Counters::One(Counters::kTriNeg) + Counters::One(Counters::kTouchNeg);
                    continue;
                }
                const std::uint32_t bytes = e.bytes;
                *category++ = static_cast<std::uint8_t>(bytes);
                used[v[0]] |= static_cast<std::uint8_t>(bytes >> 8);
                used[v[1]] |= static_cast<std::uint8_t>(bytes >> 16);
                used[v[2]] |= static_cast<std::uint8_t>(bytes >> 24);
                counts += e.counts;
            }
            flush(counts);
        }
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
    std::size_t vertices[2] = {0, 0}, onPlane = 0;
    for (std::uint32_t i = 0; i < n_; ++i) {
        vertices[0] += used[i] & 1;
        vertices[1] += (used[i] >> 1) & 1;
        onPlane += used[i] != 0 && cls[i] == 1;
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
        sb.mesh.positions.reserve(room);
        sb.mesh.normals.reserve(room);
        sb.mesh.positions.resize(vertices_[side]);
        sb.mesh.normals.resize(vertices_[side]);
        if (sb.hasUvs) {
            sb.mesh.uvs.reserve(room);
            sb.mesh.uvs.resize(vertices_[side]);
        }
    }
}

void Slicer::CopyVertices() {
    const std::uint8_t* used = used_;
    const std::uint8_t* cls = cls_;
    // Vertices on the plane first, in input order, each to its cut point: the weld is a call, and a
    // call inside the copy loop below would keep that loop's cursors and pointers in memory.
    if (onPlane_)
        for (std::uint32_t i = 0; i < n_; ++i)
            if (used[i] && cls[i] == 1) [[unlikely]] vertexCut_[i] = cut_->OfVertex(in_.positions[i]);
    // The used vertices in input order, straight into place: one cursor per side, in registers.
    const Vector3* positions = in_.positions.data();
    const Vector3* normals = in_.normals.data();
    const Vector2* uvs = in_.uvs.data();
    const std::size_t normalCount = in_.normals.size(), uvCount = in_.uvs.size();
    const Vector3* cutPositions = cut_->Positions().data();  // no point is added until Emit
    const std::uint32_t* vertexCut = vertexCut_;
    const bool outUvs = sides_[0].hasUvs;
    Mesh &pm = sides_[0].mesh, &nm = sides_[1].mesh;
    Vector3 *pp = pm.positions.data(), *pn = pm.normals.data(), *np = nm.positions.data(), *nn = nm.normals.data();
    Vector2 *pu = pm.uvs.data(), *nu = nm.uvs.data();
    std::uint32_t* fromPos = sides_[0].fromInput;
    std::uint32_t* fromNeg = sides_[1].fromInput;
    std::uint32_t nextPos = 0, nextNeg = 0;
    const std::uint32_t n = n_;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t u = used[i];
        if (!u) continue;
        const Vector3 p = cls[i] == 1 ? cutPositions[vertexCut[i]] : positions[i];
        const Vector3 nrm = i < normalCount ? normals[i] : Vector3(0, 1, 0);
        const Vector2 uv = outUvs && i < uvCount ? uvs[i] : Vector2(0);
        if (u & 1) {
            pp[nextPos] = p;
            pn[nextPos] = nrm;
            if (outUvs) pu[nextPos] = uv;
            fromPos[i] = nextPos++;
        }
        if (u & 2) {
            np[nextNeg] = p;
            nn[nextNeg] = nrm;
            if (outUvs) nu[nextNeg] = uv;
            fromNeg[i] = nextNeg++;
        }
    }
}

void Slicer::Emit(const std::vector<SubMesh>& subs) {
    const std::uint32_t* idx = in_.indices.data();
    const std::uint8_t* category = category_;
    const std::uint32_t* from[2] = {sides_[0].fromInput, sides_[1].fromInput};
    const auto cutOf = [&](std::uint32_t i) { return cls_[i] == 1 ? vertexCut_[i] : kNone; };
    const auto mark = [&] {
        for (SideBuilder& sb : sides_) sb.start.push_back(static_cast<std::uint32_t>(sb.out - sb.mesh.indices.data()));
    };
    for (const SubMesh& sm : subs) {
        mark();
        const std::uint32_t end = SubmeshEnd(sm);
        // Triangles wholly on one side, the common case, run on locals (one cursor per side, in
        // registers); the rest through the builders.
        std::uint32_t* pos = sides_[0].out;
        std::uint32_t* neg = sides_[1].out;
        for (std::uint32_t k = sm.indexStart; k + 3 <= end; k += 3) {
            const std::uint8_t cat = *category++;
            if (cat == kPositive) {
                pos[0] = from[0][idx[k]];
                pos[1] = from[0][idx[k + 1]];
                pos[2] = from[0][idx[k + 2]];
                pos += 3;
            } else if (cat == kNegative) {
                neg[0] = from[1][idx[k]];
                neg[1] = from[1][idx[k + 1]];
                neg[2] = from[1][idx[k + 2]];
                neg += 3;
            } else if (cat != kSkip) {
                sides_[0].out = pos;
                sides_[1].out = neg;
                const std::uint32_t v[3] = {idx[k], idx[k + 1], idx[k + 2]};
                if (cat == kSplit) {
                    SplitTriangle(v);
                } else {
                    const int side = (cat & 3) - 1;
                    sides_[side].Triangle(from[side][v[0]], from[side][v[1]], from[side][v[2]]);
                    sides_[side].CutEdges(cutOf(v[0]), cutOf(v[1]), cutOf(v[2]));
                }
                pos = sides_[0].out;
                neg = sides_[1].out;
            }
        }
        sides_[0].out = pos;
        sides_[1].out = neg;
    }
    mark();
    assert(std::all_of(std::begin(sides_), std::end(sides_), [](const SideBuilder& sb) { return sb.out == sb.mesh.indices.data() + sb.mesh.indices.size(); }));
}

SliceResult Slicer::Run() {
    n_ = static_cast<std::uint32_t>(in_.positions.size());
    Classify();
    const std::vector<SubMesh> subs = in_.SubMeshesOrWhole();
    CountTriangles(subs);
    LayOut(subs);
    CopyVertices();
    Emit(subs);
    if (def_.cap) {
        Cap(sides_[0], false);
        Cap(sides_[1], true);
    }
    SliceResult result;
    result.positive.parts = Finish(sides_[0]);
    result.negative.parts = Finish(sides_[1]);
    return result;
}

}  // namespace

SliceResult SliceMesh(const Mesh& mesh, const Plane& plane, const SliceDef& def) {
    const auto usable = [](float v) { return std::isfinite(v) && v >= 0; };
    if (!usable(def.planeEpsilon) || !usable(def.weldTolerance) || !std::isfinite(def.capUvScale))
        throw EngineError("slice needs a finite, non-negative planeEpsilon and weldTolerance and a finite capUvScale, got " +
                          std::to_string(def.planeEpsilon) + ", " + std::to_string(def.weldTolerance) + " and " +
                          std::to_string(def.capUvScale));
    // A cut never calls out, so one cut at a time runs on a thread and its scratch is free here.
    thread_local SliceScratch scratch;
    Slicer slicer(mesh, Checked(plane), def, scratch);
    return slicer.Run();
}

}  // namespace Engine
