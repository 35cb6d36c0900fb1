// Split and weld pass: used vertices copied to their sides in input order, whole triangles emitted
// through per-side cursors, and triangles across the plane split at their edge crossings. A
// crossing is made once per input edge (a flat map keyed by the edge's ends) and its point welded
// into the cut's points by a cell grid four tolerances wide, so copies of a seam and both sides
// share one point while most welds look at one cell.
#include "engine/mesh/SlicerPasses.h"

#include <bit>
#include <tuple>
#include <type_traits>

namespace Engine::detail {

std::uint32_t CutPoints::Weld(const Vector3& p) {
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
    // The cell, then its neighbours across the near faces: the subsets of `axes` in increasing order.
    const std::uint64_t home = CellHash(kx, ky, kz);
    for (int i = 0;; i = (i - axes) & axes) {
        const std::int32_t x = kx + (i & 1 ? sx : 0), y = ky + (i & 2 ? sy : 0), z = kz + (i & 4 ? sz : 0);
        const std::uint64_t hash = i == 0 ? home : CellHash(x, y, z);
        if (Occupied(hash)) {
            const Cell& c = cells_[Slot(hash, x, y, z)];
            for (std::uint32_t at = c.head; at != kNone; at = nextInCell_[at])
                if (glm::length(positions_[at] - p) <= tol_) return at;
        }
        if (i == axes) break;
    }
    const auto id = static_cast<std::uint32_t>(positions_.size());
    positions_.push_back(p);
    if (2 * (positions_.size() + 1) > cells_.size()) Grow();
    Cell& c = cells_[Slot(home, kx, ky, kz)];
    const std::uint64_t bit = home >> 52;
    occupied_[bit >> 6] |= 1ull << (bit & 63);
    nextInCell_.push_back(c.head);
    c = {kx, ky, kz, id};
    return id;
}

void CutPoints::Grow() {
    spareCells_.assign(cells_.size() * 2, Cell{});
    spareCells_.swap(cells_);
    mask_ = cells_.size() - 1;
    for (const Cell& c : spareCells_)
        if (c.head != kNone) cells_[Slot(CellHash(c.x, c.y, c.z), c.x, c.y, c.z)] = c;
}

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
    // Cut points closer than the weld tolerance are one point, so a piece of the triangle may have
    // two corners on one point: it has no area, its two remaining edges run both ways and cancel,
    // and it is left out on that side (the other side's piece drops the same cut edge).
    if (zeros == 1) {
        // a on the plane, b and d on opposite sides.
        const int sb = Class(b) > 0 ? 0 : 1, sd = Class(d) > 0 ? 0 : 1;
        const std::uint32_t cutA = vertexCut_[a];
        Crossing& x = CrossingOf(b, d);
        if (x.cut == cutA) return;
        const OnCut xb = VertexAt(x, sb), xd = VertexAt(x, sd);
        sides_[sb].NoteFin(EndWeld(b), xb.cut, cutA);
        sides_[sb].Triangle(sides_[sb].fromInput[a], sides_[sb].fromInput[b], xb.vertex);
        sides_[sb].CutEdges(cutA, kNone, xb.cut);
        sides_[sd].NoteFin(EndWeld(d), cutA, xd.cut);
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
    const std::uint32_t daCut = da.cut;
    Crossing& ab = CrossingOf(a, b);
    const bool oneCutPoint = ab.cut == daCut;
    if (!oneCutPoint) {
        const OnCut lda = VertexAt(crossings_->At(daIndex), lone);
        const OnCut lab = VertexAt(ab, lone);
        sl.NoteFin(EndWeld(a), lab.cut, lda.cut);
        sl.Triangle(sl.fromInput[a], lab.vertex, lda.vertex);
        sl.CutEdges(kNone, lab.cut, lda.cut);
    }
    SideBuilder& sp = sides_[pair];
    const OnCut pab = VertexAt(ab, pair);
    const std::uint32_t pb = sp.fromInput[b], pd = sp.fromInput[d];
    sp.Triangle(pab.vertex, pb, pd);
    sp.CutEdges(pab.cut, kNone, kNone);
    if (oneCutPoint) return;
    const OnCut pda = VertexAt(crossings_->At(daIndex), pair);  // no second look-up of the edge
    sp.Triangle(pab.vertex, pd, pda.vertex);
    sp.CutEdges(pab.cut, kNone, pda.cut);
}

namespace {

// Where the run of bytes equal to b[i] that starts at i ends (at most n), eight at a time.
static_assert(std::endian::native == std::endian::little, "the first of eight bytes read as one word is its lowest");
std::uint32_t RunEnd(const std::uint8_t* b, std::uint32_t i, std::uint32_t n) {
    const std::uint64_t all = 0x0101010101010101ull * b[i];
    std::uint32_t j = i + 1;
    for (; j + 8 <= n; j += 8) {
        std::uint64_t w;
        std::memcpy(&w, b + j, sizeof w);
        if (w != all) return j + static_cast<std::uint32_t>(std::countr_zero(w ^ all)) / 8;
    }
    while (j < n && b[j] == b[i]) ++j;
    return j;
}

}  // namespace

void Slicer::CopyVertices() {
    const std::uint8_t* used = used_;
    const std::uint8_t* cls = cls_;
    // Vertices on the plane first, in input order, each to its cut point: the weld is a call, and a
    // call inside the copy loop below would keep that loop's cursors and pointers in memory. They
    // are listed, so that the copy takes every position as it is and they alone move to their points.
    std::vector<std::uint32_t>& onPlane = work_.onPlaneVertices;
    onPlane.clear();
    if (onPlane_)
        for (std::uint32_t i = 0; i < n_; ++i)
            if (used[i] && cls[i] == 1) [[unlikely]] {
                vertexCut_[i] = cut_->OfVertex(in_.positions[i]);
                onPlane.push_back(i);
            }
    // The used vertices in input order, appended to their sides (LayOut reserved the room).
    const Vector3* positions = in_.positions.data();
    const Vector3* normals = in_.normals.data();
    const Vector2* uvs = in_.uvs.data();
    const std::size_t normalCount = in_.normals.size(), uvCount = in_.uvs.size();
    const Vector3* cutPositions = cut_->Positions().data();  // no point is added until Emit
    const std::uint32_t* vertexCut = vertexCut_;
    const bool outUvs = sides_[0].hasUvs;
    Mesh &pm = sides_[0].mesh, &nm = sides_[1].mesh;
    std::uint32_t* fromPos = sides_[0].fromInput;
    std::uint32_t* fromNeg = sides_[1].fromInput;
    const std::uint32_t n = n_;
    std::uint32_t nextPos = 0, nextNeg = 0;
    // One vertex to the sides that use it; missing normals and UVs get the defaults.
    const auto copyOne = [&](std::uint32_t i) {
        const std::uint8_t u = used[i];
        const Vector3 p = positions[i];
        const Vector3 nrm = i < normalCount ? normals[i] : Vector3(0, 1, 0);
        const Vector2 uv = outUvs && i < uvCount ? uvs[i] : Vector2(0);
        if (u & 1) {
            pm.positions.push_back(p);
            pm.normals.push_back(nrm);
            if (outUvs) pm.uvs.push_back(uv);
            fromPos[i] = nextPos++;
        }
        if (u & 2) {
            nm.positions.push_back(p);
            nm.normals.push_back(nrm);
            if (outUvs) nm.uvs.push_back(uv);
            fromNeg[i] = nextNeg++;
        }
    };
    // The vertices go by runs that one side uses (a mesh's vertices mostly lie in long runs on either
    // side of the plane): with every attribute there, each run's arrays are copied as blocks.
    const bool complete = normalCount >= n && (!outUvs || uvCount >= n);
    for (std::uint32_t i = 0; i < n;) {
        const std::uint8_t u = used[i];
        const std::uint32_t end = RunEnd(used, i, n);
        if (complete && (u == 1 || u == 2)) {
            Mesh& m = u == 1 ? pm : nm;
            std::uint32_t* from = u == 1 ? fromPos : fromNeg;
            std::uint32_t& next = u == 1 ? nextPos : nextNeg;
            m.positions.insert(m.positions.end(), positions + i, positions + end);
            m.normals.insert(m.normals.end(), normals + i, normals + end);
            if (outUvs) m.uvs.insert(m.uvs.end(), uvs + i, uvs + end);
            for (std::uint32_t k = i; k < end; ++k) from[k] = next++;
        } else if (u) {
            for (std::uint32_t k = i; k < end; ++k) copyOne(k);
        }
        i = end;
    }
    for (const std::uint32_t i : onPlane) {
        const Vector3& p = cutPositions[vertexCut[i]];
        if (used[i] & 1) pm.positions[fromPos[i]] = p;
        if (used[i] & 2) nm.positions[fromNeg[i]] = p;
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
        const std::uint32_t* const fromPos = from[0];
        const std::uint32_t* const fromNeg = from[1];
        if (end < sm.indexStart + 3u) continue;
        // A pointer walk over whole triangles, as the counting pass made them.
        const std::uint32_t* const last = idx + sm.indexStart + (end - sm.indexStart) / 3 * 3;
        for (const std::uint32_t* t = idx + sm.indexStart; t != last; t += 3) {
            const std::uint8_t cat = *category++;
            if (cat == kPositive) {
                pos[0] = fromPos[t[0]];
                pos[1] = fromPos[t[1]];
                pos[2] = fromPos[t[2]];
                pos += 3;
            } else if (cat == kNegative) {
                neg[0] = fromNeg[t[0]];
                neg[1] = fromNeg[t[1]];
                neg[2] = fromNeg[t[2]];
                neg += 3;
            } else if (cat != kSkip) {
                sides_[0].out = pos;
                sides_[1].out = neg;
                const std::uint32_t v[3] = {t[0], t[1], t[2]};
                if (cat == kSplit) {
                    SplitTriangle(v);
                } else {
                    const int side = (cat & 3) - 1;
                    const std::uint32_t c0 = cutOf(v[0]), c1 = cutOf(v[1]), c2 = cutOf(v[2]);
                    // Two corners welded into one cut point: no area, left out as a split piece is.
                    const bool collapsed = (c0 != kNone && (c0 == c1 || c0 == c2)) || (c1 != kNone && c1 == c2);
                    if (!collapsed) {
                        sides_[side].Triangle(from[side][v[0]], from[side][v[1]], from[side][v[2]]);
                        sides_[side].CutEdges(c0, c1, c2);
                    }
                }
                pos = sides_[0].out;
                neg = sides_[1].out;
            }
        }
        sides_[0].out = pos;
        sides_[1].out = neg;
    }
    mark();
    // Collapsed triangles were counted but not written.
    for (SideBuilder& sb : sides_) {
        sb.mesh.indices.resize(static_cast<std::size_t>(sb.out - sb.mesh.indices.data()));
        if (cut_->MergedCrossings()) sb.DropFlatFolds();
    }
}

}  // namespace Engine::detail

namespace Engine::detail {

void SideBuilder::DropFlatFolds() {
    // Only after a weld merged crossings (rare): without that, no two fins share their three points.
    std::sort(fins.begin(), fins.end(), [](const Fin& x, const Fin& y) { return x.Key() < y.Key(); });
    bool dropped = false;
    for (std::size_t i = 0; i < fins.size();) {
        std::size_t j = i;
        while (j < fins.size() && fins[j].Key() == fins[i].Key()) ++j;
        // Pair the turns one way with the turns the other way.
        std::size_t up = i, down = i;
        for (;;) {
            while (up < j && !(fins[up].triangle & 1)) ++up;
            while (down < j && (fins[down].triangle & 1)) ++down;
            if (up == j || down == j) break;
            for (const std::size_t f : {up, down}) std::fill_n(mesh.indices.begin() + 3 * (fins[f].triangle >> 1), 3, kNone);
            dropped = true;
            ++up;
            ++down;
        }
        i = j;
    }
    if (!dropped) return;
    std::size_t kept = 0, at = 0;
    for (std::uint32_t& s : start) {
        for (; at < s; at += 3)
            if (mesh.indices[at] != kNone) {
                std::copy_n(mesh.indices.begin() + static_cast<std::ptrdiff_t>(at), 3, mesh.indices.begin() + static_cast<std::ptrdiff_t>(kept));
                kept += 3;
            }
        s = static_cast<std::uint32_t>(kept);
    }
    for (; at < mesh.indices.size(); at += 3)
        if (mesh.indices[at] != kNone) {
            std::copy_n(mesh.indices.begin() + static_cast<std::ptrdiff_t>(at), 3, mesh.indices.begin() + static_cast<std::ptrdiff_t>(kept));
            kept += 3;
        }
    mesh.indices.resize(kept);
    out = mesh.indices.data() + kept;
}

}  // namespace Engine::detail
