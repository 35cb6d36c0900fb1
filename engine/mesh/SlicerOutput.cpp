// Output pass: the submesh ranges closed and, when asked, each side split into its disjoint pieces
// by a union-find over the triangles, pieces copied out in one walk over the indices.
#include "engine/mesh/SlicerPasses.h"

#include <numeric>

namespace Engine::detail {

namespace {

// One mesh as the whole list, moved into the list's own first slot (no new list).
void Single(Mesh&& m, std::vector<Mesh>& parts) {
    parts.resize(1);
    parts.front() = std::move(m);
}

}  // namespace

void Slicer::Finish(SideBuilder& side, std::vector<Mesh>& parts) {
    Mesh& m = side.mesh;
    Mesh& spare = work_.spare[&side == &sides_[0] ? 0 : 1];
    if (m.indices.empty()) {
        spare = std::move(m);  // its storage serves the next cut
        parts.clear();
        return;
    }
    // start holds one entry per input submesh and one where the cap begins.
    for (std::size_t s = 0; s + 1 < side.start.size(); ++s) m.submeshes.push_back({side.start[s], side.start[s + 1] - side.start[s]});
    const std::uint32_t capStart = side.start.back();
    m.submeshes.push_back({capStart, static_cast<std::uint32_t>(m.indices.size()) - capStart});
    if (!def_.splitDisjoint) return Single(std::move(m), parts);

    // Pieces are the sets of triangles connected through shared edges, not shared points: two
    // solids meeting at one point are two pieces. Edges are matched by the positions of their ends:
    // copies of one point (seams, hard edges, cap rims) carry exactly the same position here.
    const auto count = static_cast<std::uint32_t>(m.positions.size());
    const auto triangles = static_cast<std::uint32_t>(m.indices.size() / 3);
    PieceScratch& ws = work_.pieces;
    std::vector<std::uint32_t>& positionOf = ws.positionOf;
    positionOf.resize(count);
    ws.weld.Reset(m.positions, count);
    for (std::uint32_t i = 0; i < count; ++i) positionOf[i] = ws.weld.Add(i);
    std::vector<std::uint32_t>& parent = ws.parent;
    parent.resize(triangles);
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](std::uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    {
        // Edges listed under their smaller end (a counting sort, no hashing): the triangles of one
        // end's list that share the other end share the edge.
        using EdgeEnd = PieceScratch::EdgeEnd;
        std::vector<std::uint32_t>& corner = ws.corner;  // each corner's position
        corner.resize(m.indices.size());
        for (std::size_t k = 0; k < corner.size(); ++k) corner[k] = positionOf[m.indices[k]];
        std::vector<std::uint32_t>& first = ws.first;
        first.assign(count + 1, 0);
        for (std::size_t k = 0; k < corner.size(); k += 3) {
            const std::uint32_t a = corner[k], b = corner[k + 1], c = corner[k + 2];
            ++first[std::min(a, b) + 1];
            ++first[std::min(b, c) + 1];
            ++first[std::min(c, a) + 1];
        }
        std::partial_sum(first.begin(), first.end(), first.begin());
        std::vector<EdgeEnd>& edges = ws.edges;
        edges.resize(first.back());
        for (std::uint32_t t = 0; t < triangles; ++t) {
            const std::uint32_t a = corner[3 * t], b = corner[3 * t + 1], c = corner[3 * t + 2];
            // first[lo] is the fill cursor of lo's list here; it ends at the next list's start.
            edges[first[std::min(a, b)]++] = {std::max(a, b), t};
            edges[first[std::min(b, c)]++] = {std::max(b, c), t};
            edges[first[std::min(c, a)]++] = {std::max(c, a), t};
        }
        // The cursors moved each list's start onto the next one's: shift back.
        for (std::uint32_t v = count; v > 0; --v) first[v] = first[v - 1];
        first[0] = 0;
        for (std::uint32_t v = 0; v < count; ++v) {
            const auto begin = edges.begin() + first[v], end = edges.begin() + first[v + 1];
            if (end - begin < 2) continue;
            if (end - begin > 8) {  // a fan's centre: sorted, so that equal ends sit side by side
                std::sort(begin, end, [](const EdgeEnd& x, const EdgeEnd& y) { return x.other < y.other; });
                for (auto it = begin + 1; it < end; ++it)
                    if (it->other == (it - 1)->other) parent[find(it->triangle)] = find((it - 1)->triangle);
                continue;
            }
            for (auto it = begin + 1; it < end; ++it)
                for (auto jt = begin; jt < it; ++jt)
                    if (jt->other == it->other) {
                        parent[find(it->triangle)] = find(jt->triangle);
                        break;
                    }
        }
    }
    for (std::uint32_t t = 0; t < triangles; ++t) parent[t] = find(t);  // every triangle straight to its root
    // Pieces are numbered in the order of their first vertex (then of their first triangle).
    std::vector<std::uint32_t>& rootOfVertex = ws.rootOfVertex;
    rootOfVertex.assign(count, kNone);
    for (std::uint32_t t = 0; t < triangles; ++t)
        for (int c = 0; c < 3; ++c)
            if (std::uint32_t& r = rootOfVertex[m.indices[3 * t + c]]; r == kNone) r = parent[t];
    std::vector<std::uint32_t>& pieceOfRoot = ws.pieceOfRoot;
    pieceOfRoot.assign(triangles, kNone);
    std::uint32_t pieceCount = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (rootOfVertex[i] != kNone && pieceOfRoot[rootOfVertex[i]] == kNone) pieceOfRoot[rootOfVertex[i]] = pieceCount++;
    for (std::uint32_t t = 0; t < triangles; ++t)
        if (pieceOfRoot[parent[t]] == kNone) pieceOfRoot[parent[t]] = pieceCount++;
    if (pieceCount == 1) return Single(std::move(m), parts);

    // Each piece gets its own copy of a vertex; one shared by pieces (where they touch) is copied
    // into each of them.
    // The pieces go into the list's own meshes, whose storage a caller keeping its result reuses;
    // the whole side's storage is kept for the next cut.
    std::vector<Mesh>& pieces = parts;
    pieces.resize(pieceCount);
    for (Mesh& p : pieces) {
        p.positions.clear();
        p.normals.clear();
        p.uvs.clear();
        p.indices.clear();
        p.submeshes.clear();
        p.MarkChanged();
    }
    std::vector<std::uint32_t>& remap = ws.remap;
    std::vector<std::uint32_t>& remapPiece = ws.remapPiece;
    remap.assign(count, kNone);
    remapPiece.assign(count, kNone);
    FlatMap<std::uint32_t>& shared = ws.shared;
    shared.Reset(0);
    for (std::size_t s = 0; s < m.submeshes.size(); ++s) {
        for (Mesh& p : pieces) p.submeshes.push_back({static_cast<std::uint32_t>(p.indices.size()), 0});
        const SubMesh sm = m.submeshes[s];
        for (std::uint32_t k = sm.indexStart; k < sm.indexStart + sm.indexCount; ++k) {
            const std::uint32_t v = m.indices[k];
            const std::uint32_t piece = pieceOfRoot[parent[k / 3]];
            Mesh& p = pieces[piece];
            std::uint32_t* at = &remap[v];
            if (remapPiece[v] == kNone) remapPiece[v] = piece;
            else if (remapPiece[v] != piece) at = shared.Emplace(PairKey(piece, v), kNone).first;
            if (*at == kNone) {
                *at = static_cast<std::uint32_t>(p.positions.size());
                p.positions.push_back(m.positions[v]);
                p.normals.push_back(m.normals[v]);
                if (!m.uvs.empty()) p.uvs.push_back(m.uvs[v]);
            }
            p.indices.push_back(*at);
            ++p.submeshes.back().indexCount;
        }
    }
    spare = std::move(m);
}

}  // namespace Engine::detail
