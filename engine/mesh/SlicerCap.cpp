// Cap pass: a side's edges between cut points cancel where they run both ways; what is left is the
// open border on the plane, chained into loops and triangulated in the cap's plane frame. A closed
// cut gives both sides one border run both ways, so the negative side takes the positive cap turned
// over (checked edge for edge) instead of a second triangulation.
#include "engine/mesh/SlicerPasses.h"

#include <numeric>

namespace Engine::detail {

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
    // Starting from the smallest point keeps the loop order deterministic. A chain that comes back
    // to a point it passed (the section touches itself there: a cut along an edge or through a
    // vertex) gives the part since then as a loop of its own, so every loop is simple and the
    // triangulation sees the touching loops as what they are (a hole touching its outer loop, or
    // two outer loops meeting at a point).
    std::vector<std::uint32_t>& loopPoints = ws.loopPoints;
    std::vector<std::uint32_t>& loopStart = ws.loopStart;
    std::vector<std::uint32_t>& onChain = ws.onChain;  // per point: where it is in the chain walked
    std::vector<std::uint32_t>& pinched = ws.pinched;  // loops cut off chains, each after its size
    loopPoints.clear();
    loopStart.assign(1, 0);
    onChain.assign(points, kNone);
    pinched.clear();
    for (std::uint32_t start = 0; start < points; ++start) {
        while (end[start] > first[start]) {
            const std::size_t begin = loopPoints.size();
            loopPoints.push_back(start);
            onChain[start] = static_cast<std::uint32_t>(begin);
            std::uint32_t at = start;
            bool closed = false;
            while (end[at] > first[at]) {
                const std::uint32_t to = outgoing[--end[at]];
                if (to == start) {
                    closed = true;
                    break;
                }
                if (const std::uint32_t again = onChain[to]; again != kNone) {
                    const auto size = static_cast<std::uint32_t>(loopPoints.size() - again);
                    if (size >= 3) {
                        pinched.push_back(size);
                        pinched.insert(pinched.end(), loopPoints.begin() + again, loopPoints.end());
                    }
                    for (std::size_t k = again + 1; k < loopPoints.size(); ++k) onChain[loopPoints[k]] = kNone;
                    loopPoints.resize(again + 1);
                    at = to;
                    continue;
                }
                onChain[to] = static_cast<std::uint32_t>(loopPoints.size());
                loopPoints.push_back(to);
                at = to;
            }
            for (std::size_t k = begin; k < loopPoints.size(); ++k) onChain[loopPoints[k]] = kNone;
            if (closed && loopPoints.size() - begin >= 3) loopStart.push_back(static_cast<std::uint32_t>(loopPoints.size()));
            else loopPoints.resize(begin);
        }
    }
    for (std::size_t k = 0; k < pinched.size(); k += 1 + pinched[k]) {
        loopPoints.insert(loopPoints.end(), pinched.begin() + static_cast<std::ptrdiff_t>(k + 1),
                          pinched.begin() + static_cast<std::ptrdiff_t>(k + 1 + pinched[k]));
        loopStart.push_back(static_cast<std::uint32_t>(loopPoints.size()));
    }
    if (loopStart.size() == 1) return;
    // Reusable only if every border edge closed a loop: then the cap covers the whole border.
    const bool mirrorable = !negativeSide && loopPoints.size() == borders;

    const CapFrame frame(plane_, negativeSide);
    const auto& cp = cut_->Positions();
    std::vector<detail::P2>& pts = ws.pts;
    pts.resize(loopPoints.size());
    for (std::size_t k = 0; k < loopPoints.size(); ++k) pts[k] = frame.Coordinates(cp[loopPoints[k]]);
    // Never shrunk, so that the loops of an earlier cut keep their storage for later ones.
    std::vector<std::vector<std::uint32_t>>& loops = ws.loops;
    ws.loopCount = loopStart.size() - 1;
    if (loops.size() < ws.loopCount) loops.resize(ws.loopCount);
    for (std::size_t l = 0; l < ws.loopCount; ++l) {
        loops[l].resize(loopStart[l + 1] - loopStart[l]);
        std::iota(loops[l].begin(), loops[l].end(), loopStart[l]);
    }
    std::vector<std::uint32_t>& tris = ws.tris;
    tris.clear();
    detail::TriangulatePolygons(pts, std::span(loops.data(), ws.loopCount), tris);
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
    // Turned over: each triangle's last two corners swap.
    const std::size_t corners[3] = {0, flip ? 2u : 1u, flip ? 1u : 2u};
    for (std::size_t t = 0; t + 3 <= cutIds.size(); t += 3)
        for (const std::size_t c : corners) {
            const std::uint32_t id = cutIds[t + c];
            if (capVertex[id] == kNone) {
                const detail::P2 q = frame.Coordinates(cp[id]);
                const Vector2 uv(static_cast<float>(q.x) * def_.capUvScale, static_cast<float>(q.y) * def_.capUvScale);
                capVertex[id] = side.Add(cp[id], frame.normal, uv);
            }
            list.push_back(capVertex[id]);
        }
}

}  // namespace Engine::detail
