// Output pass: the submesh ranges closed and, when asked, each side split into its disjoint pieces
// by a union-find over the triangles, pieces copied out in one walk over the indices.
#include "engine/mesh/SlicerPasses.h"

#include <numeric>

namespace Engine::detail {

namespace {

// One mesh as a list, moved (a braced list would copy it).
std::vector<Mesh> Single(Mesh&& m) {
    std::vector<Mesh> out;
    out.push_back(std::move(m));
    return out;
}

}  // namespace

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

}  // namespace Engine::detail
