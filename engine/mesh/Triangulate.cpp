// Cap triangulation: ear clipping over loops, with holes bridged into their outer loop first.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/mesh/PlaneSlicer.h"
#include "engine/mesh/TriangulateDetail.h"

namespace Engine::detail {
namespace {

double Cross(const P2& o, const P2& a, const P2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double SignedArea(const std::vector<P2>& pts, const std::vector<std::uint32_t>& loop) {
    double a = 0;
    for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++)
        a += (pts[loop[j]].x - pts[loop[i]].x) * (pts[loop[j]].y + pts[loop[i]].y);
    return a * 0.5;
}

bool PointInLoop(const std::vector<P2>& pts, const std::vector<std::uint32_t>& loop, const P2& p) {
    bool inside = false;
    for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const P2& a = pts[loop[i]];
        const P2& b = pts[loop[j]];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// A point of the polygon blocks an ear when it lies inside or on the ear's triangle; points at the
// ear's own corners (the duplicates a bridge makes) do not.
bool InTriangle(const P2& a, const P2& b, const P2& c, const P2& p) {
    if (p == a || p == b || p == c) return false;
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Splices `hole` into `outer` through a bridge from the hole's rightmost point to a visible outer point.
void BridgeHole(const std::vector<P2>& pts, std::vector<std::uint32_t>& outer, const std::vector<std::uint32_t>& hole) {
    std::size_t hi = 0;
    for (std::size_t i = 1; i < hole.size(); ++i)
        if (pts[hole[i]].x > pts[hole[hi]].x) hi = i;
    const P2 h = pts[hole[hi]];

    // Nearest outer edge hit by the ray from h towards +x.
    double qx = std::numeric_limits<double>::infinity();
    std::size_t m = outer.size();
    for (std::size_t i = 0; i < outer.size(); ++i) {
        const P2& a = pts[outer[i]];
        const P2& b = pts[outer[(i + 1) % outer.size()]];
        if (h.y <= std::max(a.y, b.y) && h.y >= std::min(a.y, b.y) && a.y != b.y) {
            const double x = a.x + (h.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x >= h.x && x < qx) {
                qx = x;
                m = a.x > b.x ? i : (i + 1) % outer.size();
            }
        }
    }
    if (m == outer.size()) {  // nothing to the right: bridge to the nearest outer point instead
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < outer.size(); ++i) {
            const double d = glm::length(pts[outer[i]] - h);
            if (d < best) best = d, m = i;
        }
    } else {
        // A reflex outer point inside the triangle (h, hit, m) would block the bridge: take the one
        // closest in angle to the ray.
        const P2 q(qx, h.y);
        const P2 mp = pts[outer[m]];
        double bestTan = std::numeric_limits<double>::infinity();
        double bestDist = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < outer.size(); ++i) {
            const P2& p = pts[outer[i]];
            if (i == m || p.x < h.x || p == mp) continue;
            const bool inside = h.y < mp.y ? InTriangle(h, q, mp, p) || InTriangle(h, mp, q, p)
                                           : InTriangle(h, mp, q, p) || InTriangle(h, q, mp, p);
            if (!inside) continue;
            const double t = std::abs(h.y - p.y) / std::max(p.x - h.x, 1e-300);
            const double d = glm::length(p - h);
            if (t < bestTan || (t == bestTan && d < bestDist)) bestTan = t, bestDist = d, m = i;
        }
    }

    std::vector<std::uint32_t> spliced;
    spliced.reserve(outer.size() + hole.size() + 2);
    spliced.insert(spliced.end(), outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(m) + 1);
    for (std::size_t k = 0; k <= hole.size(); ++k) spliced.push_back(hole[(hi + k) % hole.size()]);
    spliced.push_back(outer[m]);
    spliced.insert(spliced.end(), outer.begin() + static_cast<std::ptrdiff_t>(m) + 1, outer.end());
    outer.swap(spliced);
}

void EarClip(const std::vector<P2>& pts, const std::vector<std::uint32_t>& poly, std::vector<std::uint32_t>& out) {
    const std::size_t n = poly.size();
    if (n < 3) return;
    std::vector<std::uint32_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = static_cast<std::uint32_t>((i + n - 1) % n);
        next[i] = static_cast<std::uint32_t>((i + 1) % n);
    }
    auto emit = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) { out.insert(out.end(), {poly[a], poly[b], poly[c]}); };
    auto remove = [&](std::uint32_t i) {
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
    };
    // Only reflex (or flat) vertices can block an ear, and clipping never makes a vertex reflex, so the
    // list taken now stays complete.
    // Sorted by x, so that an ear only looks at those within its own x range.
    std::vector<std::uint32_t> blockers;
    std::vector<char> removed(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        const P2 &a = pts[poly[prev[i]]], &b = pts[poly[i]], &c = pts[poly[next[i]]];
        if (Cross(a, b, c) <= 1e-9 * glm::length(a - b) * glm::length(c - b)) blockers.push_back(i);
    }
    std::sort(blockers.begin(), blockers.end(), [&](std::uint32_t a, std::uint32_t b) { return pts[poly[a]].x < pts[poly[b]].x; });
    std::vector<double> blockerX(blockers.size());
    for (std::size_t i = 0; i < blockers.size(); ++i) blockerX[i] = pts[poly[blockers[i]]].x;
    std::size_t remaining = n;
    std::uint32_t cur = 0;
    std::size_t stall = 0;
    while (remaining > 3) {
        const std::uint32_t p = prev[cur], nx = next[cur];
        const P2 &a = pts[poly[p]], &b = pts[poly[cur]], &c = pts[poly[nx]];
        const double area = Cross(a, b, c);
        const double scale = glm::length(a - b) * glm::length(c - b);
        bool clip = false;
        if (std::abs(area) <= 1e-9 * scale) {
            clip = true;  // collinear or a spike: a zero-area triangle keeps the vertex's edges matched
        } else if (area > 0) {
            clip = true;
            const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
            const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
            const auto first = std::lower_bound(blockerX.begin(), blockerX.end(), minX) - blockerX.begin();
            for (auto bi = static_cast<std::size_t>(first); bi < blockers.size() && blockerX[bi] <= maxX; ++bi) {
                const std::uint32_t k = blockers[bi];
                if (removed[k] || k == p || k == cur || k == nx) continue;
                const double ky = pts[poly[k]].y;
                if (ky < minY || ky > maxY) continue;
                if (InTriangle(a, b, c, pts[poly[k]])) {
                    clip = false;
                    break;
                }
            }
        }
        if (!clip && stall > remaining) clip = true;  // no ear left (bad input): close it anyway
        if (clip) {
            emit(p, cur, nx);
            remove(cur);
            removed[cur] = 1;
            --remaining;
            cur = p;
            stall = 0;
        } else {
            cur = nx;
            ++stall;
        }
    }
    emit(prev[cur], cur, next[cur]);
}

}  // namespace

void TriangulatePolygons(const std::vector<P2>& pts, const std::vector<std::vector<std::uint32_t>>& loops,
                         std::vector<std::uint32_t>& out) {
    std::vector<double> areas(loops.size());
    std::vector<std::size_t> outers, holes;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].size() < 3) continue;
        areas[i] = SignedArea(pts, loops[i]);
        (areas[i] >= 0 ? outers : holes).push_back(i);
    }
    // Each hole joins the smallest outer loop around it; a hole inside none is capped on its own.
    std::vector<std::vector<std::size_t>> holesOf(loops.size());
    std::vector<std::size_t> orphans;
    for (std::size_t h : holes) {
        const P2 probe = pts[loops[h][0]];
        std::size_t best = loops.size();
        for (std::size_t o : outers)
            if (PointInLoop(pts, loops[o], probe) && (best == loops.size() || areas[o] < areas[best])) best = o;
        if (best == loops.size()) orphans.push_back(h);
        else holesOf[best].push_back(h);
    }
    for (std::size_t o : outers) {
        std::vector<std::uint32_t> poly = loops[o];
        auto& hs = holesOf[o];
        auto maxX = [&](std::size_t h) {
            double x = -std::numeric_limits<double>::infinity();
            for (std::uint32_t v : loops[h]) x = std::max(x, pts[v].x);
            return x;
        };
        std::sort(hs.begin(), hs.end(), [&](std::size_t a, std::size_t b) { return maxX(a) > maxX(b); });
        for (std::size_t h : hs) BridgeHole(pts, poly, loops[h]);
        EarClip(pts, poly, out);
    }
    for (std::size_t h : orphans) {
        // Triangulate the reversed loop, then flip back so that the loop's own edges stay matched.
        std::vector<std::uint32_t> rev(loops[h].rbegin(), loops[h].rend());
        const std::size_t start = out.size();
        EarClip(pts, rev, out);
        for (std::size_t t = start; t < out.size(); t += 3) std::swap(out[t + 1], out[t + 2]);
    }
}

}  // namespace Engine::detail

namespace Engine {

std::vector<std::uint32_t> TriangulateLoops(const std::vector<std::vector<Vector2>>& loops) {
    std::vector<detail::P2> pts;
    std::vector<std::vector<std::uint32_t>> ids;
    for (const auto& loop : loops) {
        auto& l = ids.emplace_back();
        for (const Vector2& p : loop) {
            l.push_back(static_cast<std::uint32_t>(pts.size()));
            pts.emplace_back(p.x, p.y);
        }
    }
    std::vector<std::uint32_t> out;
    detail::TriangulatePolygons(pts, ids, out);
    return out;
}

}  // namespace Engine
