#pragma once
// Internal to the mesh toolkit: the plane slicer's shared state, cut into its passes.
//   SlicerClassify.cpp  vertices to sides (those the weld would fold snapped onto the plane),
//                       triangles counted, output laid out
//   SlicerSplit.cpp     vertices copied, triangles emitted or split, cut points welded, pieces
//                       that welding collapses or folds flat left out
//   SlicerCap.cpp       each side's open border on the plane chained into loops and triangulated
//   SlicerOutput.cpp    submeshes closed, pieces split apart
// PlaneSlicer.cpp runs them in that order.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "engine/mesh/PlaneSlicer.h"
#include "engine/mesh/TriangulateDetail.h"

namespace Engine::detail {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

inline std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }
inline std::uint64_t SortedPair(std::uint32_t a, std::uint32_t b) { return a < b ? PairKey(a, b) : PairKey(b, a); }

// Every key bit reaches the low bits that pick a slot (keys here are small ids packed in pairs).
inline std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// Power-of-two slot count that keeps `items` at most half full.
inline std::size_t SlotsFor(std::size_t items) {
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

    // Room for `items` keys however the table grows on the way, so that filling it allocates nothing.
    void Reserve(std::size_t items) {
        values_.reserve(items);
        slots_.reserve(2 * SlotsFor(items));
        spare_.reserve(2 * SlotsFor(items));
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
        spare_.assign(slots, Slot{});
        spare_.swap(slots_);
        mask_ = slots - 1;
        for (const Slot& o : spare_) {
            if (o.key == kEmpty) continue;
            std::size_t s = Mix(o.key) & mask_;
            while (slots_[s].key != kEmpty) s = (s + 1) & mask_;
            slots_[s] = o;
        }
    }

    std::vector<Slot> slots_;
    std::vector<Slot> spare_;  // the slots before the last growth, kept for the next one
    std::vector<V> values_;
    std::size_t mask_ = 0;
};

// The bits of a position with -0 turned into +0 (they compare equal, so they must hash alike).
inline std::array<std::uint32_t, 3> PositionBits(const Vector3& p) {
    const Vector3 q = p + Vector3(0.0f);
    std::array<std::uint32_t, 3> b;
    std::memcpy(b.data(), &q, sizeof b);
    return b;
}
inline std::uint64_t PositionHash(const Vector3& p) {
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

    // Room for `items` positions however the table grows on the way.
    void Reserve(std::size_t items) {
        slots_.reserve(2 * SlotsFor(items));
        spare_.reserve(2 * SlotsFor(items));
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
        spare_.assign(slots, kNone);
        spare_.swap(slots_);
        mask_ = slots - 1;
        count_ = 0;
        for (std::uint32_t i : spare_)
            if (i != kNone) Add(i);
    }

    const std::vector<Vector3>* positions_ = nullptr;
    std::vector<std::uint32_t> slots_;
    std::vector<std::uint32_t> spare_;  // the slots before the last growth, kept for the next one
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
        merged_ = false;
    }

    // Room for `points` points and `edges` crossing edges however the tables grow on the way.
    void Reserve(std::size_t points, std::size_t edges) {
        edges_.Reserve(edges);
        cells_.reserve(2 * SlotsFor(points));
        spareCells_.reserve(2 * SlotsFor(points));
        positions_.reserve(points);
        nextInCell_.reserve(points);
    }

    std::uint32_t OfVertex(const Vector3& p) {
        // Projected onto the plane so that both sides share exactly the same cut.
        return Weld(p - plane_.normal * plane_.SignedDistance(p));
    }
    // The point of the edge between two welded vertex ids, made from `p` the first time it is asked.
    std::uint32_t OfEdge(std::uint32_t weldA, std::uint32_t weldB, const Vector3& p) {
        auto [id, inserted] = edges_.Emplace(SortedPair(weldA, weldB), kNone);
        if (inserted) {
            const std::size_t before = positions_.size();
            *id = OfVertex(p);  // projected and welded as a vertex on the plane is
            merged_ |= *id < before;
        }
        return *id;
    }
    // Whether an edge's crossing was welded into a point made before (not one of its own copies).
    bool MergedCrossings() const { return merged_; }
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

    std::uint32_t Weld(const Vector3& p);
    void Grow();

    Plane plane_;
    float tol_ = 0;
    float perCell_ = 1;  // cells per unit
    std::vector<Vector3> positions_;
    std::vector<std::uint32_t> nextInCell_;
    FlatMap<std::uint32_t> edges_;
    std::vector<Cell> cells_;
    std::vector<Cell> spareCells_;  // the cells before the last growth, kept for the next one
    std::size_t mask_ = 0;
    std::array<std::uint64_t, 64> occupied_{};  // 4096 bits, by the top bits of the cell hash
    bool merged_ = false;
};

// Per input triangle, from the first pass: kSkip, kPositive, kNegative or kSplit, plus kTouches.
inline constexpr std::uint8_t kSkip = 0, kPositive = 1, kNegative = 2, kSplit = 3, kTouches = 4, kInPlane = 8;

// Per input edge that crosses the plane: its cut point, the attributes there and each side's vertex.
struct Crossing {
    std::uint32_t cut = kNone;
    std::uint32_t vertex[2] = {kNone, kNone};
    Vector3 normal{0};
    Vector2 uv{0};
};

// One side's working arrays, kept between cuts.
// A triangle of one input vertex and two cut points, as a split makes them, by the vertex's
// position and the points (lo, hi ascending) with its turn; a pair of opposite turns over the same
// three points is a flat fold, which welding makes out of a sliver thinner than the tolerance.
struct Fin {
    std::uint32_t position, lo, hi;
    std::uint32_t triangle;  // its index on the side, times two, plus 1 when it runs lo -> hi after the vertex
    auto Key() const { return std::tie(position, lo, hi); }
};

// One side's working arrays, kept between cuts.
struct SideScratch {
    std::vector<std::uint32_t> fromInput, start;
    std::vector<std::uint64_t> cutEdges;
    std::vector<Fin> fins;
};

// The cap's working arrays, kept between cuts.
struct CapScratch {
    std::vector<std::uint32_t> from, to, fill, first, outgoing, end, loopPoints, loopStart, onChain, pinched, tris, capVertex;
    std::vector<char> border;
    std::vector<detail::P2> pts;
    std::vector<std::vector<std::uint32_t>> loops;  // the first loopCount are this cap's; the rest keep their storage
    std::size_t loopCount = 0;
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
// The split into pieces' working arrays, kept between cuts (see SlicerOutput.cpp).
struct PieceScratch {
    // An edge listed under its smaller end: the other end and the triangle running it.
    struct EdgeEnd {
        std::uint32_t other, triangle;
    };
    std::vector<std::uint32_t> positionOf, parent, corner, first, rootOfVertex, pieceOfRoot, remap, remapPiece;
    std::vector<EdgeEnd> edges;
    ExactPositions weld;
    FlatMap<std::uint32_t> shared;
};

struct SliceScratch {
    // Each side's output storage while the caller's result has no part to lend it (a side left empty).
    Mesh spare[2];
    std::vector<SubMesh> subs;
    std::vector<std::uint8_t> cls, used, corner, category, nearby;
    std::vector<float> distance;
    std::vector<std::uint32_t> vertexCut, snap, nearTriangles, onPlaneVertices;
    CutPoints cut;
    ExactPositions endWeld;
    FlatMap<Crossing> crossings;
    SideScratch sides[2];
    CapScratch cap;
    PieceScratch pieces;
};

// The calling thread's cut scratch.
SliceScratch& ThreadScratch();
// Makes `work` (and the thread's triangulation scratch) large enough for any cut of a mesh of `size` by `def`,
// and `result`, when given, for any cut's output.
void ReserveScratch(SliceScratch& work, const SliceSize& size, const SliceDef& def, SliceResult* result);
// Only `result`'s room (see ReserveSliceResult).
void ReserveResult(const SliceSize& size, SliceResult& result);

// One side's output under construction.
struct SideBuilder {
    explicit SideBuilder(SideScratch& work) : start(work.start), cutEdges(work.cutEdges), fins(work.fins) {
        start.clear();
        cutEdges.clear();
        fins.clear();
    }

    Mesh mesh;
    std::uint32_t* fromInput = nullptr;  // input vertex -> output vertex, for the vertices this side uses
    std::vector<std::uint32_t>& start;   // where each input submesh's triangles begin in mesh.indices
    std::uint32_t* out = nullptr;        // the next index slot; the first pass counted every triangle
    std::vector<std::uint64_t>& cutEdges;  // directed edges between cut points, as the triangles run them
    std::vector<Fin>& fins;                // the triangles a split made of one vertex and two cut points
    bool hasUvs = false;

    // Records the next triangle, which runs from the vertex at `position` to cut point c1, then c2.
    void NoteFin(std::uint32_t position, std::uint32_t c1, std::uint32_t c2) {
        const auto triangle = static_cast<std::uint32_t>((out - mesh.indices.data()) / 3);
        fins.push_back({position, std::min(c1, c2), std::max(c1, c2), 2 * triangle + (c1 < c2 ? 1u : 0u)});
    }
    // Takes out the flat folds among the fins (each pair of opposite turns over the same points:
    // their edges cancel, so the side stays closed) and closes up the index list and submesh starts.
    void DropFlatFolds();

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

    /// Cuts into `out`: the first mesh of each of its sides lends its storage to that side's result,
    /// so a caller that keeps one result from cut to cut makes no new arrays once they are large enough.
    void Run(SliceResult& out);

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
    void SnapNearVertices(const std::vector<std::uint32_t>& triangles);
    // Whether the submeshes visit the index list's triangles once each, in order.
    bool VisitsEveryTriangleOnce(const std::vector<SubMesh>& subs) const;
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
    void Finish(SideBuilder& side, std::vector<Mesh>& parts);

    const Mesh& in_;
    Plane plane_;
    SliceDef def_;
    std::uint32_t n_ = 0;
    SliceScratch& work_;
    std::uint8_t* cls_ = nullptr;       // per input vertex: 0 negative, 1 on the plane, 2 positive
    std::uint8_t* used_ = nullptr;      // per input vertex: bit 1 the positive side uses it, bit 2 the negative
    std::uint8_t* category_ = nullptr;  // per triangle visit, in submesh order: see kCornerCases
    std::uint8_t* nearby_ = nullptr;    // per input vertex: 1 when off the plane by at most the weld tolerance
    bool nearOff_ = false;              // some vertex is
    std::uint32_t* vertexCut_ = nullptr;  // per input vertex on the plane: its cut point
    std::size_t triangles_[2] = {0, 0}, vertices_[2] = {0, 0}, splits_ = 0, touching_[2] = {0, 0}, onPlane_ = 0;
    CutPoints* cut_ = &work_.cut;
    ExactPositions* endWeld_ = &work_.endWeld;
    FlatMap<Crossing>* crossings_ = &work_.crossings;
    SideBuilder sides_[2];  // positive, negative
};

}  // namespace Engine::detail
