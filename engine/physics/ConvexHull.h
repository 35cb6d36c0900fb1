#pragma once
// Convex hulls of meshes for colliders. A hull keeps a few dozen well-spread points of the mesh's hull
// (the narrow phase scans every hull point for each support query, and smooth food keeps hundreds),
// shrunk inward by the collision margin so that the margin-rounded shape lies on the mesh: the halves
// of a cut then touch at the cut instead of overlapping by both margins. A world keeps the hulls it
// built, so identical meshes at the same scale are hulled once per run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"

class btCollisionShape;

namespace Engine::detail {

struct ConvexHull {
    std::vector<Vector3> points;  ///< vertices of the shrunk hull
    float margin = 0;             ///< the rounding that brings the shrunk hull back out to the mesh
};

/// Most points a hull of many points keeps (the extreme points along this many spread directions).
inline constexpr std::size_t kHullDirections = 64;
/// Meshes of at most this many points are hulled from every point; bigger ones from their extreme points
/// along the spread directions (see BuildConvexHull).
inline constexpr std::size_t kExactHullPoints = 4 * kHullDirections;
/// The margin a hull is rounded by; a thin hull is pulled in by at most a quarter of its inner radius, and
/// its margin is then that amount.
inline constexpr float kHullMargin = 0.005f;

/// The hull of `positions` each multiplied by `scale` (signed: a mirrored mesh gives a mirrored hull).
/// A big mesh is hulled from its extreme points along the spread directions (those are the points a hull
/// of many vertices keeps), unless they are few and miss some of its points: a hull of few corners keeps
/// every one. Throws EngineError when there are no positions.
ConvexHull BuildConvexHull(std::span<const Vector3> positions, const Vector3& scale);
/// The same, written into `hull`, whose list keeps its storage.
void BuildConvexHull(std::span<const Vector3> positions, const Vector3& scale, ConvexHull& hull);

/// The collision shape of a hull: Bullet's convex hull of its points, rounded by its margin, whose support
/// search (the narrow phase's inner loop) scans four points at a time and picks the same point.
std::unique_ptr<btCollisionShape> MakeHullShape(const ConvexHull& hull);

/// Hulls built in one world, by mesh content and scale: a hit is checked point by point, never trusted
/// to a hash alone. Keeps the most recent few (and their meshes' points, to check against), so a long
/// run does not pile up meshes; a mesh too big for the budget is hulled every time.
class ConvexHullCache {
public:
    ConvexHullCache() {
        entries_.reserve(kCapacity);
        spare_.reserve(kCapacity);
    }
    std::shared_ptr<const ConvexHull> Get(std::span<const Vector3> positions, const Vector3& scale);
    std::size_t Size() const { return entries_.size(); }
    /// Storage for `entries` new entries of meshes of up to `points` points, and room in this thread's
    /// build lists for them, so that hulling new meshes (cut pieces) in play allocates nothing.
    void Reserve(std::size_t entries, std::size_t points);

    static constexpr std::size_t kCapacity = 32;
    static constexpr std::size_t kPointBudget = 1u << 16;  // kept mesh points over all entries

private:
    struct Entry {
        std::uint64_t hash;
        Vector3 scale;
        std::vector<Vector3> positions;
        std::shared_ptr<ConvexHull> hull;
    };
    std::vector<Entry> entries_;  // oldest first
    std::vector<Entry> spare_;    // storage of entries that left (or were reserved), for the next ones
    std::size_t storedPoints_ = 0;
};

}  // namespace Engine::detail
