#include "engine/mesh/MeshQuery.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace Engine {
namespace {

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

// The cells of one weld, in one array with open addressing: a weld only adds cells and looks them up,
// and a node per cell was most of a food model's normal smoothing.
class CellTable {
public:
    explicit CellTable(std::size_t points) {
        while ((std::size_t{1} << bits_) < 2 * points + 16) ++bits_;  // at most half full
        slots_.resize(std::size_t{1} << bits_);
    }
    /// The point kept for `key`, or null.
    const std::uint32_t* Find(const CellKey& key) const {
        for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
            const Slot& s = slots_[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.point;
        }
    }
    /// Keeps `point` for `key` unless the key has one already.
    void Insert(const CellKey& key, std::uint32_t point) {
        for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = {key, point, true};
                return;
            }
            if (s.key == key) return;
        }
    }

private:
    struct Slot {
        CellKey key{};
        std::uint32_t point = 0;
        bool used = false;
    };
    std::size_t Mask() const { return slots_.size() - 1; }
    // The hash's high bits, mixed once more, pick the slot.
    std::size_t Home(const CellKey& key) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(CellHash{}(key)) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }

    int bits_ = 4;
    std::vector<Slot> slots_;
};

}  // namespace

double MeshVolume(const Mesh& mesh) {
    double v = 0;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const glm::dvec3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]],
                         c = mesh.positions[mesh.indices[t + 2]];
        v += glm::dot(a, glm::cross(b, c));
    }
    return v / 6.0;
}

std::vector<std::uint32_t> WeldByPosition(const std::vector<Vector3>& positions, float tolerance) {
    // Points are hashed into cells twice the tolerance wide: every point within the tolerance of p
    // lies in p's cell or in the neighbour on p's nearer side along each axis, eight cells in all.
    const float cellSize = 2 * tolerance;
    CellTable cells(positions.size());
    std::vector<std::uint32_t> out(positions.size());
    for (std::uint32_t i = 0; i < positions.size(); ++i) {
        const Vector3 q = positions[i] / cellSize;
        const Vector3 f = glm::floor(q);
        const CellKey k{static_cast<std::int64_t>(f.x), static_cast<std::int64_t>(f.y), static_cast<std::int64_t>(f.z)};
        const std::int64_t sx = q.x - f.x < 0.5f ? -1 : 1, sy = q.y - f.y < 0.5f ? -1 : 1, sz = q.z - f.z < 0.5f ? -1 : 1;
        std::uint32_t found = i;
        for (int c = 0; c < 8 && found == i; ++c) {
            const std::uint32_t* kept = cells.Find({k.x + (c & 1 ? sx : 0), k.y + (c & 2 ? sy : 0), k.z + (c & 4 ? sz : 0)});
            if (kept && glm::length(positions[*kept] - positions[i]) <= tolerance) found = *kept;
        }
        out[i] = found;
        if (found == i) cells.Insert(k, i);
    }
    return out;
}

std::size_t OpenEdgeCount(const Mesh& mesh, float tolerance) {
    const std::vector<std::uint32_t> weld = WeldByPosition(mesh.positions, tolerance);
    // Directed edge count minus reverse edge count must be zero for every undirected edge, and each
    // undirected edge must appear exactly twice.
    std::unordered_map<std::uint64_t, int> directed;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t v[3] = {weld[mesh.indices[t]], weld[mesh.indices[t + 1]], weld[mesh.indices[t + 2]]};
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
        for (int e = 0; e < 3; ++e)
            ++directed[(static_cast<std::uint64_t>(v[e]) << 32) | v[(e + 1) % 3]];
    }
    std::size_t open = 0;
    for (const auto& [key, count] : directed) {
        const std::uint64_t reverse = (key << 32) | (key >> 32);
        auto it = directed.find(reverse);
        if (count != 1 || it == directed.end() || it->second != 1) ++open;
    }
    return open;
}

bool IsClosed(const Mesh& mesh, float tolerance) { return OpenEdgeCount(mesh, tolerance) == 0; }

}  // namespace Engine
