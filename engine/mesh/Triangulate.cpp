// Cap triangulation: ear clipping over loops, with holes bridged into their outer loop first.
#include <algorithm>
#include <bit>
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

// Whether corner b of a, b, c is straight or a spike: the area of the corner small beside the lengths
// of its sides (compared squared, which spares two square roots per ear test), or b off the line
// from a to c by no more than `straight`, the rounding of the float points the loops come from.
bool Flat(double area, const P2& a, const P2& b, const P2& c, double straight) {
    const P2 ab = a - b, cb = c - b, ac = a - c;
    return area * area <= std::max(1e-18 * glm::dot(ab, ab) * glm::dot(cb, cb), straight * straight * glm::dot(ac, ac));
}

// A point of the polygon blocks an ear when it lies inside or on the ear's triangle; points at the
// ear's own corners (the duplicates a bridge makes) do not.
inline bool InTriangle(const P2& a, const P2& b, const P2& c, const P2& p) {
    if (p == a || p == b || p == c) return false;
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// The same for an ear, counting points up to `straight` outside its sides as on them: a border
// point that close to the ear's new side would be left a sliver thinner than the points' rounding.
inline bool NearTriangle(const P2& a, const P2& b, const P2& c, const P2& p, double straight) {
    if (p == a || p == b || p == c) return false;
    return Cross(a, b, p) >= -straight * glm::length(b - a) && Cross(b, c, p) >= -straight * glm::length(c - b) &&
           Cross(c, a, p) >= -straight * glm::length(a - c);
}

// Splices `hole` into `outer` through a bridge from the hole's rightmost point to a visible outer point.
// `spliced` is scratch: it ends up with the storage `outer` had.
void BridgeHole(const std::vector<P2>& pts, std::vector<std::uint32_t>& outer, const std::vector<std::uint32_t>& hole,
                std::vector<std::uint32_t>& spliced) {
    std::size_t hi = 0;
    for (std::size_t i = 1; i < hole.size(); ++i)
        if (pts[hole[i]].x > pts[hole[hi]].x) hi = i;
    const P2 h = pts[hole[hi]];
    // A hole touching its outer loop there (a cut through a vertex of the hole's rim) is joined
    // where it touches: any other bridge would cross the touching point and fold the cap.
    for (std::size_t i = 0; i < outer.size(); ++i)
        if (pts[outer[i]] == h) {
            // No bridge edges: the loop runs through the point twice, once on each loop.
            spliced.assign(outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            for (std::size_t k = 1; k <= hole.size(); ++k) spliced.push_back(hole[(hi + k) % hole.size()]);
            spliced.insert(spliced.end(), outer.begin() + static_cast<std::ptrdiff_t>(i) + 1, outer.end());
            outer.swap(spliced);
            return;
        }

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

    spliced.clear();
    spliced.reserve(outer.size() + hole.size() + 2);
    spliced.insert(spliced.end(), outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(m) + 1);
    for (std::size_t k = 0; k <= hole.size(); ++k) spliced.push_back(hole[(hi + k) % hole.size()]);
    spliced.push_back(outer[m]);
    spliced.insert(spliced.end(), outer.begin() + static_cast<std::ptrdiff_t>(m) + 1, outer.end());
    outer.swap(spliced);
}

// The reflex points of a polygon in a uniform grid over their bounds, about one per cell, so that an
// ear looks only at the points near it: a list sorted along one axis still has the ear scan every
// point in its slab, which on long cap loops (a ring cut along its tube) grows with the loop.
class BlockerGrid {
public:
    // Fills the grid for `blockers`, keeping the storage of earlier fills.
    void Build(const std::vector<P2>& pts, const std::vector<std::uint32_t>& poly, const std::vector<std::uint32_t>& blockers) {
        items_.clear();
        if (blockers.empty()) return;
        lo_ = hi_ = pts[poly[blockers[0]]];
        for (std::uint32_t k : blockers) {
            lo_ = glm::min(lo_, pts[poly[k]]);
            hi_ = glm::max(hi_, pts[poly[k]]);
        }
        const P2 size = hi_ - lo_;
        const double count = static_cast<double>(blockers.size());
        // Cells roughly square; a flat set of points gets one row or column.
        double nx = size.y > 0 ? std::sqrt(count * size.x / size.y) : count;
        if (!(size.x > 0) || !std::isfinite(nx)) nx = 1;  // flat, or broken (NaN) points: one column
        nx_ = static_cast<std::size_t>(std::clamp(std::ceil(nx), 1.0, count));
        ny_ = static_cast<std::size_t>(std::clamp(std::ceil(count / static_cast<double>(nx_)), 1.0, count));
        scale_ = {size.x > 0 && std::isfinite(size.x) ? static_cast<double>(nx_) / size.x : 0,
                  size.y > 0 && std::isfinite(size.y) ? static_cast<double>(ny_) / size.y : 0};
        first_.assign(nx_ * ny_ + 1, 0);
        for (std::uint32_t k : blockers) ++first_[Cell(pts[poly[k]]) + 1];
        for (std::size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
        items_.resize(blockers.size());
        fill_.assign(first_.begin(), first_.end() - 1);
        slot_.resize(poly.size());
        for (std::uint32_t k : blockers) {
            const auto cell = static_cast<std::uint32_t>(Cell(pts[poly[k]]));
            slot_[k] = fill_[cell]++;
            items_[slot_[k]] = {pts[poly[k]], k, cell};
        }
        // fill_ now holds each cell's end: the cell's live items are [first_[c], fill_[c]).
    }

    // Takes out point k (a clipped corner; it blocks nothing any more), if it is one of the grid's.
    void Remove(std::uint32_t k) {
        if (items_.empty() || k >= slot_.size()) return;
        const std::uint32_t at = slot_[k];
        if (at >= items_.size() || items_[at].k != k) return;  // not a blocker
        const std::uint32_t last = --fill_[items_[at].cell];
        items_[at] = items_[last];
        slot_[items_[at].k] = at;
        items_[last].k = kGone;
    }

    // Calls f(k, point) for every reflex point in the box [lo, hi]; f returns false to stop.
    template <class F>
    void Visit(const P2& lo, const P2& hi, F&& f) const {
        if (items_.empty() || hi.x < lo_.x || hi.y < lo_.y || lo.x > hi_.x || lo.y > hi_.y) return;
        const std::size_t x0 = Column(lo.x), x1 = Column(hi.x), y0 = Row(lo.y), y1 = Row(hi.y);
        for (std::size_t y = y0; y <= y1; ++y)
            for (std::size_t x = x0; x <= x1; ++x) {
                const std::size_t c = y * nx_ + x;
                for (std::uint32_t i = first_[c]; i < fill_[c]; ++i) {
                    const Item& it = items_[i];
                    if (it.q.x < lo.x || it.q.x > hi.x || it.q.y < lo.y || it.q.y > hi.y) continue;
                    if (!f(it.k, it.q)) return;
                }
            }
    }

private:
    // Monotonic in the coordinate, so a point inside a box lies in a cell between the box's corner cells.
    std::size_t Column(double x) const { return Index(x - lo_.x, scale_.x, nx_); }
    std::size_t Row(double y) const { return Index(y - lo_.y, scale_.y, ny_); }
    static std::size_t Index(double offset, double scale, std::size_t cells) {
        // Truncation is the floor here (the value is positive), without a library call.
        const double i = offset * scale;
        if (!(i >= 1)) return 0;  // also NaN
        return i >= static_cast<double>(cells) ? cells - 1 : static_cast<std::size_t>(i);
    }
    std::size_t Cell(const P2& p) const { return Row(p.y) * nx_ + Column(p.x); }

    // A point with its coordinates, so that the box test needs no look-up, and its cell.
    struct Item {
        P2 q;
        std::uint32_t k, cell;
    };
    static constexpr std::uint32_t kGone = 0xFFFFFFFFu;
    P2 lo_{0}, hi_{0}, scale_{0};
    std::size_t nx_ = 1, ny_ = 1;
    std::vector<std::uint32_t> first_, fill_;
    std::vector<std::uint32_t> slot_;  // per polygon corner: where its item is, if it has one
    std::vector<Item> items_;

public:
    // Room for polygons of up to `points` corners, all of them reflex.
    void Reserve(std::size_t points) {
        // At most ceil(sqrt) columns, each row holding the rest: fewer than 2 * points cells.
        first_.reserve(2 * points + 2);
        fill_.reserve(2 * points + 2);
        slot_.reserve(points);
        items_.reserve(points);
    }
};

// Ear clipping's working arrays, kept per thread between calls (caps are triangulated on every cut).
// A corner waiting on the point that blocks it, and the next entry for that point.
struct WaitEntry {
    std::uint32_t corner, next;
};

struct EarScratch {
    std::vector<std::uint32_t> prev, next, blockers, notEar, waitHead;
    std::vector<std::uint64_t> open;
    std::vector<WaitEntry> waits;
    std::vector<char> removed;
    BlockerGrid grid;
};

EarScratch& ThreadEarScratch() {
    thread_local EarScratch work;
    return work;
}

// The loops' sorting into outer loops and holes, kept per thread from call to call as the ear
// clipper's own arrays are: a cut makes none anew.
struct PolygonScratch {
    std::vector<double> areas;
    std::vector<std::size_t> outers, holes, orphans;
    std::vector<std::vector<std::size_t>> holesOf;
    std::vector<std::uint32_t> poly, spliced;
};

PolygonScratch& ThreadPolygonScratch() {
    thread_local PolygonScratch work;
    return work;
}

void EarClip(const std::vector<P2>& pts, const std::vector<std::uint32_t>& poly, double straight, std::vector<std::uint32_t>& out) {
    const std::size_t n = poly.size();
    if (n < 3) return;
    EarScratch& work = ThreadEarScratch();
    std::vector<std::uint32_t>& prev = work.prev;
    std::vector<std::uint32_t>& next = work.next;
    prev.resize(n);
    next.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = static_cast<std::uint32_t>(i == 0 ? n - 1 : i - 1);
        next[i] = static_cast<std::uint32_t>(i + 1 == n ? 0 : i + 1);
    }
    out.reserve(out.size() + 3 * (n - 2));
    auto emit = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        out.push_back(poly[a]);
        out.push_back(poly[b]);
        out.push_back(poly[c]);
    };
    auto remove = [&](std::uint32_t i) {
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
    };
    // Only reflex (or flat) vertices can block an ear, and clipping never makes a vertex reflex, so the
    // set taken now stays complete.
    std::vector<std::uint32_t>& blockers = work.blockers;
    std::vector<char>& removed = work.removed;
    blockers.clear();
    removed.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        const P2 &a = pts[poly[prev[i]]], &b = pts[poly[i]], &c = pts[poly[next[i]]];
        const double area = Cross(a, b, c);
        if (area <= 0 || Flat(area, a, b, c, straight)) blockers.push_back(i);
    }
    BlockerGrid& grid = work.grid;
    grid.Build(pts, poly, blockers);
    // Why a corner is not an ear, remembered until that stops being true: a corner stays reflex, and
    // stays blocked by the same point, until one of its neighbours is clipped (or, for a blocked
    // corner, until the blocking point is). Re-testing it before then would give the same answer.
    constexpr std::uint32_t kUntested = 0xFFFFFFFFu, kReflex = 0xFFFFFFFEu;
    std::vector<std::uint32_t>& notEar = work.notEar;
    notEar.assign(n, kUntested);
    // The corners worth testing (untested, or blocked by a point clipped since), a bit each: the walk
    // goes from one to the next instead of stepping over every corner known not to be an ear. The
    // loop keeps its index order (cyclically), so the next set bit is the next such corner in it.
    std::vector<std::uint64_t>& open = work.open;
    open.assign((n + 63) / 64, ~0ull);
    if (n % 64) open.back() = (1ull << (n % 64)) - 1;
    const auto setOpen = [&](std::uint32_t i) { open[i >> 6] |= 1ull << (i & 63); };
    const auto firstOpen = [&](std::uint32_t from) {
        for (std::size_t w = from >> 6, skip = from & 63; w < open.size(); ++w, skip = 0) {
            const std::uint64_t bits = open[w] & (~0ull << skip);
            if (bits) return static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        }
        return static_cast<std::uint32_t>(n);
    };
    // The corners each point blocks, as linked entries; an entry whose corner has moved on is stale.
    constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
    std::vector<std::uint32_t>& waitHead = work.waitHead;
    std::vector<WaitEntry>& waits = work.waits;
    waitHead.assign(n, kNoEntry);
    waits.clear();
    std::size_t remaining = n;
    std::uint32_t start = 0;  // where the walk stood after the last clip
    std::uint32_t at = 0;     // where it goes on from
    while (remaining > 3) {
        std::uint32_t cur = firstOpen(at);
        if (cur == n) cur = firstOpen(0);
        // Every open corner lies ahead of `at` in this round (one behind it was tested and closed),
        // so none open means a whole round without an ear (bad input): close the corner after
        // the start anyway.
        const bool force = cur == n;
        if (force) cur = next[start];
        const std::uint32_t p = prev[cur], nx = next[cur];
        bool clip = force;
        if (!force) {
            open[cur >> 6] &= ~(1ull << (cur & 63));
            const P2 &a = pts[poly[p]], &b = pts[poly[cur]], &c = pts[poly[nx]];
            const double area = Cross(a, b, c);
            if (Flat(area, a, b, c, straight)) {
                // A straight corner is no ear: clipping it would leave a zero-area triangle, and it
                // becomes a proper corner once a neighbour is clipped. A spike (the loop turning back
                // on itself) has nothing to cover, so it goes, keeping its edges matched.
                if (glm::dot(a - b, c - b) > 0) clip = true;
                else notEar[cur] = kReflex;
            } else if (area > 0) {
                clip = true;
                const P2 lo = P2(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y})) - straight;
                const P2 hi = P2(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})) + straight;
                grid.Visit(lo, hi, [&](std::uint32_t k, const P2& q) {
                    if (k == p || k == cur || k == nx) return true;
                    if (NearTriangle(a, b, c, q, straight)) {
                        clip = false;
                        notEar[cur] = k;
                        waits.push_back({cur, waitHead[k]});
                        waitHead[k] = static_cast<std::uint32_t>(waits.size() - 1);
                    }
                    return clip;
                });
            } else {
                notEar[cur] = kReflex;
            }
        }
        if (clip) {
            emit(p, cur, nx);
            remove(cur);
            removed[cur] = 1;
            grid.Remove(cur);
            open[cur >> 6] &= ~(1ull << (cur & 63));
            notEar[p] = notEar[nx] = kUntested;
            setOpen(p);
            setOpen(nx);
            for (std::uint32_t e = waitHead[cur]; e != kNoEntry; e = waits[e].next)
                if (const std::uint32_t w = waits[e].corner; !removed[w] && notEar[w] == cur) setOpen(w);
            --remaining;
            // Go on past the next vertex: stepping back to the previous one instead builds a fan
            // around one point whose long triangles reach across the whole loop.
            start = at = next[nx];
        } else {
            at = cur + 1 == n ? 0 : cur + 1;
        }
    }
    emit(prev[start], start, next[start]);
}

}  // namespace

void TriangulatePolygons(const std::vector<P2>& pts, std::span<const std::vector<std::uint32_t>> loops,
                         std::vector<std::uint32_t>& out) {
    // The points are floats: a corner within a few of their rounding steps of straight is straight
    // (an ear there would be a sliver thinner than the rounding of its own corners).
    double size = 0;
    for (const P2& p : pts) size = std::max({size, std::abs(p.x), std::abs(p.y)});
    const double straight = 4 * size * std::numeric_limits<float>::epsilon();
    PolygonScratch& work = ThreadPolygonScratch();
    std::vector<double>& areas = work.areas;
    std::vector<std::size_t>&outers = work.outers, &holes = work.holes, &orphans = work.orphans;
    areas.assign(loops.size(), 0.0);
    outers.clear();
    holes.clear();
    orphans.clear();
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].size() < 3) continue;
        areas[i] = SignedArea(pts, loops[i]);
        (areas[i] >= 0 ? outers : holes).push_back(i);
    }
    // Each hole joins the smallest outer loop around it; a hole inside none is capped on its own.
    std::vector<std::vector<std::size_t>>& holesOf = work.holesOf;
    if (holesOf.size() < loops.size()) holesOf.resize(loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) holesOf[i].clear();
    for (std::size_t h : holes) {
        // The middle of an edge: a hole may touch its outer loop at a corner (a cut through a vertex
        // of the hole's rim), and a corner there is on that loop, neither inside nor out.
        const P2 probe = (pts[loops[h][0]] + pts[loops[h][1]]) * 0.5;
        std::size_t best = loops.size();
        for (std::size_t o : outers)
            if (PointInLoop(pts, loops[o], probe) && (best == loops.size() || areas[o] < areas[best])) best = o;
        if (best == loops.size()) orphans.push_back(h);
        else holesOf[best].push_back(h);
    }
    for (std::size_t o : outers) {
        std::vector<std::uint32_t>& poly = work.poly;
        poly.assign(loops[o].begin(), loops[o].end());
        auto& hs = holesOf[o];
        auto maxX = [&](std::size_t h) {
            double x = -std::numeric_limits<double>::infinity();
            for (std::uint32_t v : loops[h]) x = std::max(x, pts[v].x);
            return x;
        };
        std::sort(hs.begin(), hs.end(), [&](std::size_t a, std::size_t b) { return maxX(a) > maxX(b); });
        for (std::size_t h : hs) BridgeHole(pts, poly, loops[h], work.spliced);
        EarClip(pts, poly, straight, out);
    }
    for (std::size_t h : orphans) {
        // Triangulate the reversed loop, then flip back so that the loop's own edges stay matched.
        std::vector<std::uint32_t>& rev = work.poly;
        rev.assign(loops[h].rbegin(), loops[h].rend());
        const std::size_t start = out.size();
        EarClip(pts, rev, straight, out);
        for (std::size_t t = start; t < out.size(); t += 3) std::swap(out[t + 1], out[t + 2]);
    }
}

void ReserveTriangulation(std::size_t points, std::size_t loops) {
    EarScratch& ear = ThreadEarScratch();
    for (auto* v : {&ear.prev, &ear.next, &ear.blockers, &ear.notEar, &ear.waitHead}) v->reserve(points);
    ear.open.reserve(points / 64 + 1);
    ear.removed.reserve(points);
    // A corner waits on one point at a time; a few waits each cover corners blocked again.
    ear.waits.reserve(4 * points);
    ear.grid.Reserve(points);
    PolygonScratch& poly = ThreadPolygonScratch();
    poly.areas.reserve(loops);
    for (auto* v : {&poly.outers, &poly.holes, &poly.orphans}) v->reserve(loops);
    if (poly.holesOf.size() < loops) poly.holesOf.resize(loops);
    for (auto& h : poly.holesOf) h.reserve(loops);
    poly.poly.reserve(points);
    poly.spliced.reserve(points);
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
