#include "game/effects/FinishChopCut.h"

namespace {
// Triangles with a corner this near the plane (or past it) go to the slicer; the slicer's own tolerances
// (on the plane, welding crossings) are a hundred times smaller, so every triangle a cut changes is in.
constexpr float kBand = 1e-3f;
constexpr std::uint8_t kEnd = 1, kRest = 2;

void ReserveLike(Engine::Mesh& m, const Engine::Mesh& like) {
    m.positions.reserve(like.positions.capacity());
    m.normals.reserve(like.positions.capacity());
    m.uvs.reserve(like.positions.capacity());
    m.indices.reserve(like.indices.capacity());
    m.submeshes.reserve(like.submeshes.capacity());
}

void Clear(Engine::Mesh& m) {
    m.positions.clear();
    m.normals.clear();
    m.uvs.clear();
    m.indices.clear();
    m.submeshes.clear();
}

// Appends the vertices marked `side`, in the food's order, and where each went.
void TakeVertices(const Engine::Mesh& food, const std::vector<std::uint8_t>& used, std::uint8_t side,
                  Engine::Mesh& to, std::vector<std::uint32_t>& index) {
    const bool uvs = food.uvs.size() == food.positions.size();
    const bool normals = food.normals.size() == food.positions.size();
    for (std::size_t i = 0; i < food.positions.size(); ++i) {
        if (!(used[i] & side)) continue;
        index[i] = static_cast<std::uint32_t>(to.positions.size());
        to.positions.push_back(food.positions[i]);
        if (normals) to.normals.push_back(food.normals[i]);
        if (uvs) to.uvs.push_back(food.uvs[i]);
    }
}

// Appends `from`'s vertices and submesh `s`'s triangles to `to`, whose vertices before `base` are others'.
void AppendSubmesh(const Engine::Mesh& from, std::size_t s, std::uint32_t base, Engine::Mesh& to) {
    if (s >= from.submeshes.size()) return;
    const Engine::SubMesh sm = from.submeshes[s];
    for (std::uint32_t k = sm.indexStart; k < sm.indexStart + sm.indexCount; ++k) to.indices.push_back(from.indices[k] + base);
}

void AppendVertices(const Engine::Mesh& from, Engine::Mesh& to) {
    to.positions.insert(to.positions.end(), from.positions.begin(), from.positions.end());
    to.normals.insert(to.normals.end(), from.normals.begin(), from.normals.end());
    to.uvs.insert(to.uvs.end(), from.uvs.begin(), from.uvs.end());
}
}  // namespace

void ChopCut::Reserve(const Engine::Mesh& food) {
    ReserveLike(end_, food);
    ReserveLike(rest_, food);
    for (auto* list : {&inEnd_, &used_}) list->reserve(food.positions.capacity());
    for (auto* list : {&toEnd_, &toRest_}) list->reserve(food.positions.capacity());
    Engine::ReserveSlice(food, Engine::SliceDef{}, &cut_);
}

bool ChopCut::Cut(Engine::Mesh& food, const Engine::Plane& plane) {
    const std::size_t n = food.positions.size();
    inEnd_.resize(n);
    for (std::size_t i = 0; i < n; ++i) inEnd_[i] = plane.SignedDistance(food.positions[i]) <= kBand;
    used_.assign(n, 0);
    toEnd_.resize(n);
    toRest_.resize(n);
    // Submeshes as the slicer reads them: none given is one over every index.
    const std::size_t subs = food.SubMeshCount();
    const auto range = [&](std::size_t s) {
        return food.submeshes.empty() ? Engine::SubMesh{0, static_cast<std::uint32_t>(food.indices.size())}
                                      : food.submeshes[s];
    };
    const auto sideOf = [&](std::uint32_t k) {
        const std::uint32_t* v = &food.indices[k];
        return inEnd_[v[0]] | inEnd_[v[1]] | inEnd_[v[2]] ? kEnd : kRest;
    };
    for (std::size_t s = 0; s < subs; ++s) {
        const Engine::SubMesh sm = range(s);
        for (std::uint32_t k = sm.indexStart; k + 3 <= sm.indexStart + sm.indexCount; k += 3) {
            const std::uint8_t side = sideOf(k);
            for (int c = 0; c < 3; ++c) used_[food.indices[k + c]] |= side;
        }
    }
    Clear(end_);
    Clear(rest_);
    TakeVertices(food, used_, kEnd, end_, toEnd_);
    TakeVertices(food, used_, kRest, rest_, toRest_);
    for (std::size_t s = 0; s < subs; ++s) {
        const Engine::SubMesh sm = range(s);
        for (Engine::Mesh* m : {&end_, &rest_}) m->submeshes.push_back({static_cast<std::uint32_t>(m->indices.size()), 0});
        for (std::uint32_t k = sm.indexStart; k + 3 <= sm.indexStart + sm.indexCount; k += 3) {
            const bool end = sideOf(k) == kEnd;
            Engine::Mesh& m = end ? end_ : rest_;
            const std::vector<std::uint32_t>& to = end ? toEnd_ : toRest_;
            for (int c = 0; c < 3; ++c) m.indices.push_back(to[food.indices[k + c]]);
            m.submeshes.back().indexCount += 3;
        }
    }
    if (end_.indices.empty()) return false;
    Engine::SliceMesh(end_, plane, Engine::SliceDef{}, cut_);
    if (cut_.negative.Empty() || (cut_.positive.Empty() && rest_.indices.empty())) return false;

    // The food: the untouched triangles, then what the cut left of the end, submesh by submesh (the
    // cut's cap last, as the slicer lays it out).
    const Engine::Mesh* left = cut_.positive.Empty() ? nullptr : &cut_.positive.parts.front();
    Clear(food);
    AppendVertices(rest_, food);
    const auto base = static_cast<std::uint32_t>(food.positions.size());
    if (left) AppendVertices(*left, food);
    for (std::size_t s = 0; s <= subs; ++s) {
        food.submeshes.push_back({static_cast<std::uint32_t>(food.indices.size()), 0});
        AppendSubmesh(rest_, s, 0, food);
        if (left) AppendSubmesh(*left, s, base, food);
        food.submeshes.back().indexCount = static_cast<std::uint32_t>(food.indices.size()) - food.submeshes.back().indexStart;
    }
    return true;
}
