#include "engine/mesh/PlaneSlicer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <tuple>
#include <numeric>
#include <unordered_map>

#include "engine/core/Errors.h"
#include "engine/mesh/MeshQuery.h"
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

constexpr std::int32_t kNone = -1;

struct CellKey {
    std::int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};
struct CellHash {
    std::size_t operator()(const CellKey& k) const {
        std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};
struct PairHash {
    std::size_t operator()(std::uint64_t k) const { return static_cast<std::size_t>(k * 0x9E3779B97F4A7C15ull ^ (k >> 29)); }
};
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

// The points that lie on the plane (vertices on it and edge crossings), welded by position so that
// every triangle around a point on the cut agrees on its id. Only cut-related vertices get here,
// which keeps the cost proportional to the cut, not to the mesh.
class CutPoints {
public:
    CutPoints(const Plane& plane, float tolerance) : plane_(plane), tol_(tolerance) {}

    std::uint32_t OfVertex(const Vector3& p) {
        // Projected onto the plane so that both sides share exactly the same cut.
        return Weld(p - plane_.normal * plane_.SignedDistance(p));
    }
    std::uint32_t OfEdge(std::uint32_t weldA, std::uint32_t weldB, const Vector3& p) {
        const std::uint64_t key = weldA < weldB ? PairKey(weldA, weldB) : PairKey(weldB, weldA);
        auto [it, inserted] = edges_.try_emplace(key, 0u);
        if (inserted) it->second = Weld(p - plane_.normal * plane_.SignedDistance(p));
        return it->second;
    }
    const std::vector<Vector3>& Positions() const { return positions_; }

private:
    std::uint32_t Weld(const Vector3& p) {
        // Cells twice the tolerance wide: every point within the tolerance lies in this cell or in
        // the neighbour on the nearer side along each axis, eight cells in all.
        const float cell = 2 * tol_;
        const Vector3 q = p / cell;
        const CellKey k{static_cast<std::int64_t>(std::floor(q.x)), static_cast<std::int64_t>(std::floor(q.y)),
                        static_cast<std::int64_t>(std::floor(q.z))};
        const std::int64_t sx = q.x - std::floor(q.x) < 0.5f ? -1 : 1, sy = q.y - std::floor(q.y) < 0.5f ? -1 : 1,
                           sz = q.z - std::floor(q.z) < 0.5f ? -1 : 1;
        for (int i = 0; i < 8; ++i) {
            auto it = cells_.find({k.x + (i & 1 ? sx : 0), k.y + (i & 2 ? sy : 0), k.z + (i & 4 ? sz : 0)});
            if (it != cells_.end() && glm::length(positions_[it->second] - p) <= tol_) return it->second;
        }
        const auto id = static_cast<std::uint32_t>(positions_.size());
        positions_.push_back(p);
        cells_.emplace(k, id);
        return id;
    }

    Plane plane_;
    float tol_;
    std::vector<Vector3> positions_;
    std::unordered_map<CellKey, std::uint32_t, CellHash> cells_;
    std::unordered_map<std::uint64_t, std::uint32_t, PairHash> edges_;
};

// One side's output under construction.
struct SideBuilder {
    Mesh mesh;
    std::vector<std::int32_t> fromInput;  // input vertex -> output vertex
    std::unordered_map<std::uint64_t, std::uint32_t, PairHash> fromCrossing;  // input edge -> output vertex
    std::vector<std::int32_t> cutId;  // output vertex -> cut point id, or kNone
    // Each input submesh's triangles are written straight into mesh.indices from start[s]; the cap
    // is appended after all of them.
    std::vector<std::uint32_t> start, cursor;
    std::vector<std::uint64_t> cutEdges;  // directed edges between cut points, as the triangles run them
    bool hasUvs = false;

    std::uint32_t Add(const Vector3& p, const Vector3& n, const Vector2& uv, std::int32_t cut) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(n);
        if (hasUvs) mesh.uvs.push_back(uv);
        cutId.push_back(cut);
        return static_cast<std::uint32_t>(mesh.positions.size() - 1);
    }
    void Triangle(std::size_t submesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, bool touchesPlane = true) {
        // The first pass counted every triangle, so the slots exist.
        assert(cursor[submesh] + 3 <= (submesh + 1 < start.size() ? start[submesh + 1] : mesh.indices.size()));
        std::uint32_t* out = mesh.indices.data() + cursor[submesh];
        out[0] = a;
        out[1] = b;
        out[2] = c;
        cursor[submesh] += 3;
        if (!touchesPlane) return;
        const std::uint32_t v[3] = {a, b, c};
        for (int e = 0; e < 3; ++e) {
            const std::int32_t u = cutId[v[e]], w = cutId[v[(e + 1) % 3]];
            if (u != kNone && w != kNone && u != w)
                cutEdges.push_back(PairKey(static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(w)));
        }
    }
};

class Slicer {
public:
    Slicer(const Mesh& mesh, const Plane& plane, const SliceDef& def)
        : in_(mesh), plane_(plane), def_(def), cut_(plane, def.weldTolerance) {}

    SliceResult Run();

private:
    // Input vertices were given their output slots up front (see Prepare).
    static std::uint32_t Vertex(const SideBuilder& side, std::uint32_t i) { return static_cast<std::uint32_t>(side.fromInput[i]); }

    // The output vertex where input edge (i, j) crosses the plane.
    std::uint32_t Crossing(SideBuilder& side, std::uint32_t i, std::uint32_t j) {
        const std::uint64_t key = i < j ? PairKey(i, j) : PairKey(j, i);
        auto [it, inserted] = side.fromCrossing.try_emplace(key, 0u);
        if (!inserted) return it->second;
        // Interpolate from a canonical end (the smaller position) so that every copy of this edge,
        // whatever its vertex indices, lands on the same point.
        const Vector3 &pi = in_.positions[i], &pj = in_.positions[j];
        const bool swap = std::tie(pj.x, pj.y, pj.z) < std::tie(pi.x, pi.y, pi.z);
        const std::uint32_t a = swap ? j : i, b = swap ? i : j;
        const float t = dist_[a] / (dist_[a] - dist_[b]);
        const Vector3 p = glm::mix(in_.positions[a], in_.positions[b], t);
        const std::uint32_t id = cut_.OfEdge(CutVertexWeld(a), CutVertexWeld(b), p);
        Vector3 n = glm::mix(Normal(a), Normal(b), t);
        n = glm::length(n) > 1e-12f ? glm::normalize(n) : Normal(a);
        it->second = side.Add(cut_.Positions()[id], n, glm::mix(Uv(a), Uv(b), t), static_cast<std::int32_t>(id));
        return it->second;
    }

    // Weld ids of the ends of crossing edges, so that seams share their crossing points.
    std::uint32_t CutVertexWeld(std::uint32_t i) {
        auto [it, inserted] = endWeld_.try_emplace(in_.positions[i], 0u);
        if (inserted) it->second = static_cast<std::uint32_t>(endWeld_.size() - 1);
        return it->second;
    }
    std::uint32_t CutVertex(std::uint32_t i) { return cut_.OfVertex(in_.positions[i]); }

    Vector3 Normal(std::uint32_t i) const { return i < in_.normals.size() ? in_.normals[i] : Vector3(0, 1, 0); }
    Vector2 Uv(std::uint32_t i) const { return i < in_.uvs.size() ? in_.uvs[i] : Vector2(0); }

    void SplitTriangle(std::size_t sub, const std::uint32_t v[3]);
    // Which side a triangle not crossing the plane belongs to; null when it is dropped.
    SideBuilder* WholeSide(const std::uint32_t v[3]);
    void Prepare(const std::vector<SubMesh>& subs);
    std::uint32_t SubmeshEnd(const SubMesh& sm) const {
        return static_cast<std::uint32_t>(std::min<std::size_t>(std::size_t{sm.indexStart} + sm.indexCount, in_.indices.size()));
    }
    void Cap(SideBuilder& side, bool negativeSide);
    std::vector<Mesh> Finish(SideBuilder& side);

    struct PosHash {
        std::size_t operator()(const Vector3& p) const {
            // Adding zero turns -0 into +0, which compares equal and must hash equal.
            const Vector3 q = p + Vector3(0.0f);
            std::uint32_t b[3];
            std::memcpy(b, &q, sizeof b);
            return (b[0] * 73856093u) ^ (b[1] * 19349663u) ^ (b[2] * 83492791u);
        }
    };

    const Mesh& in_;
    Plane plane_;
    SliceDef def_;
    CutPoints cut_;
    std::vector<float> dist_;
    std::vector<std::int8_t> cls_;
    std::unordered_map<Vector3, std::uint32_t, PosHash> endWeld_;
    // Per input triangle, from the first pass: kSkip, kPositive, kNegative or kSplit, plus kTouches.
    std::vector<std::uint8_t> category_;
    static constexpr std::uint8_t kSkip = 0, kPositive = 1, kNegative = 2, kSplit = 3, kTouches = 4;
    SideBuilder pos_, neg_;
};

void Slicer::SplitTriangle(std::size_t sub, const std::uint32_t v[3]) {
    // Rotate so that the first vertex is the odd one out.
    const int c[3] = {cls_[v[0]], cls_[v[1]], cls_[v[2]]};
    int zeros = (c[0] == 0) + (c[1] == 0) + (c[2] == 0);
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
        SideBuilder& sb = cls_[b] > 0 ? pos_ : neg_;
        SideBuilder& sd = cls_[d] > 0 ? pos_ : neg_;
        sb.Triangle(sub, Vertex(sb, a), Vertex(sb, b), Crossing(sb, b, d));
        sd.Triangle(sub, Vertex(sd, a), Crossing(sd, b, d), Vertex(sd, d));
        return;
    }
    SideBuilder& lone = cls_[a] > 0 ? pos_ : neg_;
    SideBuilder& pair = cls_[a] > 0 ? neg_ : pos_;
    lone.Triangle(sub, Vertex(lone, a), Crossing(lone, a, b), Crossing(lone, d, a));
    const std::uint32_t cab = Crossing(pair, a, b), cda = Crossing(pair, d, a);
    const std::uint32_t pb = Vertex(pair, b), pd = Vertex(pair, d);
    pair.Triangle(sub, cab, pb, pd);
    pair.Triangle(sub, cab, pd, cda);
}

void Slicer::Cap(SideBuilder& side, bool negativeSide) {
    if (side.cutEdges.empty()) return;
    // Edges run both ways inside the side cancel; what remains is the side's open border on the plane.
    std::unordered_map<std::uint64_t, int, PairHash> count;
    count.reserve(side.cutEdges.size());
    for (std::uint64_t e : side.cutEdges) ++count[e];
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> outgoing;  // the cap runs each border edge reversed
    for (const auto& [e, fwd] : count) {
        auto it = count.find((e << 32) | (e >> 32));
        const int back = it == count.end() ? 0 : it->second;
        for (int k = back; k < fwd; ++k)
            outgoing[static_cast<std::uint32_t>(e)].push_back(static_cast<std::uint32_t>(e >> 32));
    }
    if (outgoing.empty()) return;

    // Chain the reversed border edges into loops; open chains (an open input) are left uncapped.
    std::vector<std::vector<std::uint32_t>> loops;
    std::vector<std::uint32_t> starts;
    for (const auto& [from, _] : outgoing) starts.push_back(from);
    std::sort(starts.begin(), starts.end());  // deterministic loop order
    for (std::uint32_t start : starts) {
        while (!outgoing[start].empty()) {
            std::vector<std::uint32_t> loop{start};
            std::uint32_t at = start;
            bool closed = false;
            while (true) {
                auto& outs = outgoing[at];
                if (outs.empty()) break;
                const std::uint32_t to = outs.back();
                outs.pop_back();
                if (to == start) {
                    closed = true;
                    break;
                }
                loop.push_back(to);
                at = to;
            }
            if (closed && loop.size() >= 3) loops.push_back(std::move(loop));
        }
    }
    if (loops.empty()) return;

    // Plane coordinates with u x v along the cap's outward normal, so outer loops are counter-clockwise.
    const Vector3 capNormal = negativeSide ? plane_.normal : -plane_.normal;
    const Vector3 helper = std::abs(capNormal.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    const Vector3 u = glm::normalize(glm::cross(helper, capNormal));
    const Vector3 w = glm::cross(capNormal, u);
    const auto& cp = cut_.Positions();
    std::vector<detail::P2> pts;
    std::vector<std::uint32_t> ids;  // point index -> cut id
    std::vector<std::vector<std::uint32_t>> local;
    for (const auto& loop : loops) {
        auto& l = local.emplace_back();
        for (std::uint32_t id : loop) {
            l.push_back(static_cast<std::uint32_t>(pts.size()));
            const glm::dvec3 p(cp[id]);
            pts.emplace_back(glm::dot(p, glm::dvec3(u)), glm::dot(p, glm::dvec3(w)));
            ids.push_back(id);
        }
    }
    std::vector<std::uint32_t> tris;
    detail::TriangulatePolygons(pts, local, tris);

    std::unordered_map<std::uint32_t, std::uint32_t> capVertex;
    auto& list = side.mesh.indices;
    list.reserve(list.size() + tris.size());
    for (std::uint32_t t : tris) {
        const std::uint32_t id = ids[t];
        auto [it, inserted] = capVertex.try_emplace(id, 0u);
        if (inserted) {
            const Vector2 uv(static_cast<float>(pts[t].x) * def_.capUvScale, static_cast<float>(pts[t].y) * def_.capUvScale);
            it->second = side.Add(cp[id], capNormal, uv, kNone);
        }
        list.push_back(it->second);
    }
}

// For each point, the first index with bit-for-bit the same position (after turning -0 into +0),
// through an open-addressing table: far cheaper than a tolerance grid on big parts.
std::vector<std::uint32_t> ExactWeld(const std::vector<Vector3>& positions) {
    std::size_t size = 16;
    while (size < positions.size() * 2) size <<= 1;
    constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    std::vector<std::uint32_t> table(size, kEmpty);
    std::vector<std::uint32_t> out(positions.size());
    for (std::uint32_t i = 0; i < positions.size(); ++i) {
        const Vector3 p = positions[i] + Vector3(0.0f);
        std::uint32_t b[3];
        std::memcpy(b, &p, sizeof b);
        std::uint64_t h = (b[0] * 0x9E3779B97F4A7C15ull) ^ (b[1] * 0xC2B2AE3D27D4EB4Full) ^ (b[2] * 0x165667B19E3779F9ull);
        h ^= h >> 29;
        std::size_t slot = static_cast<std::size_t>(h) & (size - 1);
        while (table[slot] != kEmpty && positions[table[slot]] + Vector3(0.0f) != p) slot = (slot + 1) & (size - 1);
        if (table[slot] == kEmpty) table[slot] = i;
        out[i] = table[slot];
    }
    return out;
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
    for (std::size_t s = 0; s < side.start.size(); ++s) m.submeshes.push_back({side.start[s], side.cursor[s] - side.start[s]});
    const std::uint32_t capStart = side.start.empty() ? 0 : side.cursor.back();
    m.submeshes.push_back({capStart, static_cast<std::uint32_t>(m.indices.size()) - capStart});
    if (!def_.splitDisjoint) return Single(std::move(m));

    // Pieces are the connected sets of triangles, vertices joined by position. Copies of one point
    // (seams, hard edges, cap rims) carry exactly the same position here, so exact matching suffices.
    const std::vector<std::uint32_t> weld = ExactWeld(m.positions);
    std::vector<std::uint32_t> parent(m.positions.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](std::uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    auto unite = [&](std::uint32_t a, std::uint32_t b) { parent[find(a)] = find(b); };
    for (std::uint32_t i = 0; i < weld.size(); ++i) unite(i, weld[i]);
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        unite(m.indices[t], m.indices[t + 1]);
        unite(m.indices[t], m.indices[t + 2]);
    }
    std::unordered_map<std::uint32_t, std::size_t> pieceOf;
    std::vector<std::uint32_t> pieceIndex(m.positions.size());
    for (std::uint32_t i = 0; i < m.positions.size(); ++i) {
        auto [it, inserted] = pieceOf.try_emplace(find(i), pieceOf.size());
        pieceIndex[i] = static_cast<std::uint32_t>(it->second);
    }
    if (pieceOf.size() == 1) return Single(std::move(m));

    std::vector<Mesh> pieces(pieceOf.size());
    std::vector<std::int32_t> remap(m.positions.size(), kNone);
    for (std::size_t s = 0; s < m.submeshes.size(); ++s) {
        for (Mesh& p : pieces) p.submeshes.push_back({static_cast<std::uint32_t>(p.indices.size()), 0});
        const SubMesh sm = m.submeshes[s];
        for (std::uint32_t k = sm.indexStart; k < sm.indexStart + sm.indexCount; ++k) {
            const std::uint32_t v = m.indices[k];
            Mesh& p = pieces[pieceIndex[v]];
            if (remap[v] == kNone) {
                remap[v] = static_cast<std::int32_t>(p.positions.size());
                p.positions.push_back(m.positions[v]);
                p.normals.push_back(m.normals[v]);
                if (!m.uvs.empty()) p.uvs.push_back(m.uvs[v]);
            }
            p.indices.push_back(static_cast<std::uint32_t>(remap[v]));
            ++p.submeshes.back().indexCount;
        }
    }
    return pieces;
}

SideBuilder* Slicer::WholeSide(const std::uint32_t v[3]) {
    const int c0 = cls_[v[0]], c1 = cls_[v[1]], c2 = cls_[v[2]];
    if (c0 > 0 || c1 > 0 || c2 > 0) return &pos_;
    if (c0 < 0 || c1 < 0 || c2 < 0) return &neg_;
    // In the plane: it belongs to the side it closes, the one it faces away from.
    const Vector3 fn = glm::cross(in_.positions[v[1]] - in_.positions[v[0]], in_.positions[v[2]] - in_.positions[v[0]]);
    const float f = glm::dot(fn, plane_.normal);
    if (f == 0) return nullptr;
    return f > 0 ? &neg_ : &pos_;
}

void Slicer::Prepare(const std::vector<SubMesh>& subs) {
    // A first pass finds which vertices each side uses and how many triangles each submesh gets, so
    // that the output is laid out in input order and allocated once.
    const std::size_t n = in_.positions.size();
    std::vector<std::uint8_t> used(n, 0);  // bit 1: positive side, bit 2: negative side
    std::vector<std::size_t> count[2] = {std::vector<std::size_t>(subs.size() + 1, 0), std::vector<std::size_t>(subs.size() + 1, 0)};
    std::size_t splits = 0;
    category_.assign(in_.indices.size() / 3, kSkip);
    for (std::size_t s = 0; s < subs.size(); ++s) {
        const std::uint32_t end = SubmeshEnd(subs[s]);
        for (std::uint32_t k = subs[s].indexStart; k + 3 <= end; k += 3) {
            const std::uint32_t v[3] = {in_.indices[k], in_.indices[k + 1], in_.indices[k + 2]};
            std::uint8_t& cat = category_[k / 3];
            if (v[0] >= n || v[1] >= n || v[2] >= n) continue;
            const int c[3] = {cls_[v[0]], cls_[v[1]], cls_[v[2]]};
            const int positives = (c[0] > 0) + (c[1] > 0) + (c[2] > 0);
            const int negatives = (c[0] < 0) + (c[1] < 0) + (c[2] < 0);
            if (positives && negatives) {
                for (int e = 0; e < 3; ++e) used[v[e]] |= c[e] > 0 ? 1 : c[e] < 0 ? 2 : 3;
                const bool onPlane = positives + negatives == 2;
                count[0][s] += onPlane || positives == 1 ? 1 : 2;
                count[1][s] += onPlane || negatives == 1 ? 1 : 2;
                ++splits;
                cat = kSplit;
            } else if (SideBuilder* whole = WholeSide(v)) {
                const int side = whole == &pos_ ? 0 : 1;
                for (std::uint32_t i : v) used[i] |= static_cast<std::uint8_t>(1 << side);
                ++count[side][s];
                cat = static_cast<std::uint8_t>((side == 0 ? kPositive : kNegative) | (positives + negatives < 3 ? kTouches : 0));
            }
        }
    }
    std::size_t vertices[2] = {0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        vertices[0] += used[i] & 1;
        vertices[1] += (used[i] >> 1) & 1;
    }
    SideBuilder* sides[2] = {&pos_, &neg_};
    for (int side = 0; side < 2; ++side) {
        SideBuilder& sb = *sides[side];
        sb.fromInput.assign(n, kNone);
        sb.hasUvs = !in_.uvs.empty();
        sb.start.resize(subs.size());
        std::uint32_t at = 0;
        for (std::size_t s = 0; s < subs.size(); ++s) {
            sb.start[s] = at;
            at += static_cast<std::uint32_t>(3 * count[side][s]);
        }
        sb.cursor = sb.start;
        sb.mesh.indices.resize(at);
        // Crossings add up to two vertices per split triangle, the cap about as many again.
        const std::size_t room = vertices[side] + 4 * splits + 8;
        sb.mesh.positions.reserve(room);
        sb.mesh.normals.reserve(room);
        if (sb.hasUvs) sb.mesh.uvs.reserve(room);
        sb.cutId.reserve(room);
    }
    // Copy the used vertices in input order, straight into place.
    for (int side = 0; side < 2; ++side) {
        SideBuilder& sb = *sides[side];
        sb.mesh.positions.resize(vertices[side]);
        sb.mesh.normals.resize(vertices[side]);
        if (sb.hasUvs) sb.mesh.uvs.resize(vertices[side]);
        sb.cutId.assign(vertices[side], kNone);
    }
    const bool hasNormals = in_.normals.size() >= n, hasUvs = in_.uvs.size() >= n;
    std::uint32_t next[2] = {0, 0};
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t u = used[i];
        if (!u) continue;
        std::int32_t cut = kNone;
        Vector3 p = in_.positions[i];
        if (cls_[i] == 0) {
            cut = static_cast<std::int32_t>(CutVertex(i));
            p = cut_.Positions()[static_cast<std::size_t>(cut)];
        }
        const Vector3 nrm = hasNormals ? in_.normals[i] : Normal(i);
        for (int side = 0; side < 2; ++side) {
            if (!(u & (1 << side))) continue;
            SideBuilder& sb = *sides[side];
            const std::uint32_t at = next[side]++;
            sb.mesh.positions[at] = p;
            sb.mesh.normals[at] = nrm;
            if (sb.hasUvs) sb.mesh.uvs[at] = hasUvs ? in_.uvs[i] : Uv(i);
            if (cut != kNone) sb.cutId[at] = cut;
            sb.fromInput[i] = static_cast<std::int32_t>(at);
        }
    }
}

SliceResult Slicer::Run() {
    const std::size_t n = in_.positions.size();
    dist_.resize(n);
    cls_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        dist_[i] = plane_.SignedDistance(in_.positions[i]);
        cls_[i] = static_cast<std::int8_t>(dist_[i] > def_.planeEpsilon ? 1 : dist_[i] < -def_.planeEpsilon ? -1 : 0);
    }
    const std::vector<SubMesh> subs = in_.SubMeshesOrWhole();
    Prepare(subs);
    for (std::size_t s = 0; s < subs.size(); ++s) {
        const std::uint32_t end = SubmeshEnd(subs[s]);
        for (std::uint32_t k = subs[s].indexStart; k + 3 <= end; k += 3) {
            const std::uint8_t cat = category_[k / 3];
            if (cat == kSkip) continue;
            const std::uint32_t v[3] = {in_.indices[k], in_.indices[k + 1], in_.indices[k + 2]};
            if (cat == kSplit) {
                SplitTriangle(s, v);
                continue;
            }
            SideBuilder& whole = (cat & 3) == kPositive ? pos_ : neg_;
            whole.Triangle(s, Vertex(whole, v[0]), Vertex(whole, v[1]), Vertex(whole, v[2]), (cat & kTouches) != 0);
        }
    }
    if (def_.cap) {
        Cap(pos_, false);
        Cap(neg_, true);
    }
    SliceResult result;
    result.positive.parts = Finish(pos_);
    result.negative.parts = Finish(neg_);
    return result;
}

}  // namespace

SliceResult SliceMesh(const Mesh& mesh, const Plane& plane, const SliceDef& def) {
    Slicer slicer(mesh, Checked(plane), def);
    return slicer.Run();
}

}  // namespace Engine
