#include "engine/mesh/FoodMeshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/mesh/MeshQuery.h"

namespace Engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTau = 2.0f * kPi;

// |x|^e with the sign of x: the superellipse's way of squaring off a circle.
float SignedPow(float x, float e) { return std::copysign(std::pow(std::abs(x), e), x); }

void FlipIfInsideOut(Mesh& m) {
    if (MeshVolume(m) >= 0) return;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
}

// A closed surface of sphere topology from a map of (u around, v from the bottom pole to the top
// pole) to a point; the map must give one point for every u at v = 0 and at v = 1. `region(u, v)`
// numbers the submesh of the quad whose corner is (u, v); submeshes follow each other in the indices.
template <class Surface, class Region>
Mesh Grid(int segments, int rings, int regions, Surface surface, Region region) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Mesh m;
    const auto cols = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            // The seam column repeats the first one exactly, so the surface closes when welded.
            const float u = static_cast<float>(s % segments) / static_cast<float>(segments);
            m.positions.push_back(surface(u, v));
            m.normals.emplace_back(0, 1, 0);
            m.uvs.emplace_back(static_cast<float>(s) / static_cast<float>(segments), v);
        }
    }
    std::vector<std::vector<std::uint32_t>> lists(static_cast<std::size_t>(std::max(regions, 1)));
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = static_cast<std::uint32_t>(r) * cols + static_cast<std::uint32_t>(s), b = a + 1, c = a + cols, d = c + 1;
            const float u = (static_cast<float>(s) + 0.5f) / static_cast<float>(segments);
            const float v = (static_cast<float>(r) + 0.5f) / static_cast<float>(rings);
            auto& list = lists[static_cast<std::size_t>(std::clamp(region(u, v), 0, regions - 1))];
            // A pole row drops the triangle that would collapse onto the pole.
            if (r != 0) list.insert(list.end(), {a, c, b});
            if (r != rings - 1) list.insert(list.end(), {b, c, d});
        }
    for (const auto& list : lists) {
        m.submeshes.push_back({static_cast<std::uint32_t>(m.indices.size()), static_cast<std::uint32_t>(list.size())});
        m.indices.insert(m.indices.end(), list.begin(), list.end());
    }
    if (regions <= 1) m.submeshes.clear();
    FlipIfInsideOut(m);
    SmoothNormals(m);
    return m;
}

// A point around the Y axis at angle `theta` with radii (rx, rz) and height y.
Vector3 Around(float theta, float rx, float rz, float y) { return {rx * std::cos(theta), y, rz * std::sin(theta)}; }

// Turns a model built along Y to lie along X (a proper rotation, so the winding is kept).
Mesh AlongX(Mesh m) {
    for (Vector3& p : m.positions) p = {p.y, -p.x, p.z};
    for (Vector3& n : m.normals) n = {n.y, -n.x, n.z};
    return m;
}

}  // namespace

void SmoothNormals(Mesh& mesh) {
    const std::vector<std::uint32_t> weld = WeldByPosition(mesh.positions);
    std::vector<Vector3> sum(mesh.positions.size(), Vector3(0));
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        const Vector3 n = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        for (const std::uint32_t k : {a, b, c}) sum[weld[k]] += n;
    }
    mesh.normals.resize(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vector3 n = sum[weld[i]];
        const float len = glm::length(n);
        mesh.normals[i] = len > 1e-12f ? n / len : Vector3(0, 1, 0);
    }
}

Mesh MakeTomato(const TomatoDef& d) {
    // The dimple and the flattened bottom take about a tenth off the height: scaled back, so the
    // model is as tall as asked.
    const float h = d.height / 1.78f;
    return Grid(
        d.segments, d.rings, 2,
        [&](float u, float v) {
            const float phi = kPi * v, theta = kTau * u;
            const float s = std::max(0.0f, std::sin(phi)), c = -std::cos(phi);
            const float lobe = 1.0f + d.lobeDepth * std::cos(static_cast<float>(d.lobes) * theta) * s * s;
            // A shallow dimple around the stem and a slightly flattened bottom.
            const float dimple = 0.18f * h * std::exp(-(1 - v) * (1 - v) * 60.0f);
            const float r = d.radius * s * lobe;
            return Around(theta, r, r, h * c * (c < 0 ? 0.92f : 1.0f) - dimple);
        },
        [&](float u, float v) {
            // A five-pointed calyx around the stem.
            const float star = 0.09f + 0.08f * std::pow(std::max(0.0f, std::cos(5.0f * kTau * u)), 2.0f);
            return v > 1.0f - star ? 1 : 0;
        });
}

Mesh MakeCucumber(const CucumberDef& d) {
    const float h = d.length * 0.5f;
    return AlongX(Grid(
        d.segments, d.rings, 1,
        [&](float u, float v) {
            const float s = std::max(0.0f, std::sin(kPi * v)), c = -std::cos(kPi * v), theta = kTau * u;
            const float taper = 0.72f + 0.28f * s;
            const float ridge = 1.0f + d.ridgeDepth * std::cos(static_cast<float>(d.ridges) * theta);
            const float r = d.radius * std::pow(s, 0.6f) * taper * ridge;
            return Around(theta, r, r, h * SignedPow(c, 0.75f));
        },
        [](float, float) { return 0; }));
}

Mesh MakeCarrot(const CarrotDef& d) {
    return AlongX(Grid(
        d.segments, d.rings, 2,
        [&](float u, float v) {
            const float theta = kTau * u;
            // v = 0 is the tip, v = 1 the middle of the flat top.
            const float body = std::pow(v, 0.85f) * std::sqrt(std::max(0.0f, 1.0f - std::pow(v, 14.0f)));
            const float ringing = 1.0f + d.ringDepth * std::sin(kTau * 9.0f * v);
            const float r = d.radius * body * ringing;
            return Around(theta, r, r, d.length * (v - 0.5f));
        },
        [](float, float v) { return v > 0.96f ? 1 : 0; }));
}

Mesh MakeSausage(const SausageDef& d) {
    const float e = 2.0f / std::max(d.endSharpness, 1.0f);
    return Grid(
        d.segments, d.rings, 1,
        [&](float u, float v) {
            const float s = std::max(0.0f, std::sin(kPi * v)), c = -std::cos(kPi * v);
            const float r = d.radius * std::pow(s, e);
            return Around(kTau * u, r, r, d.length * 0.5f * SignedPow(c, e));
        },
        [](float, float) { return 0; });
}

Mesh MakeBread(const BreadDef& d) {
    const Vector3 half = d.size * 0.5f;
    // Built along Y (the loaf's length), the cross-section in the XZ plane: the loaf's height runs
    // along the section's X, which AlongX turns into Y.
    Mesh m = Grid(
        d.segments, d.rings, 2,
        [&](float u, float v) {
            const float s = std::max(0.0f, std::sin(kPi * v)), c = -std::cos(kPi * v), theta = kTau * u;
            const float along = std::pow(s, 0.35f);  // blunt, rounded ends
            const float up = SignedPow(std::cos(theta), 0.6f);
            // A flat bottom, a tall dome on top.
            const float height = up > 0 ? up * (half.y * 1.25f) : up * (half.y * 0.75f);
            const float width = SignedPow(std::sin(theta), 0.6f) * half.z;
            return Vector3(-(height - half.y * 0.25f) * along, half.x * SignedPow(c, 0.6f), width * along);
        },
        [](float u, float) { return std::cos(kTau * u) > 0.45f ? 1 : 0; });
    return AlongX(std::move(m));
}

Mesh MakeBar(const BarDef& d) {
    const Vector3 half = d.size * 0.5f;
    const float e = 2.0f / std::max(d.squareness, 1.0f);
    return Grid(
        d.segments, d.rings, 1,
        [&](float u, float v) {
            const float s = std::max(0.0f, std::sin(kPi * v)), c = -std::cos(kPi * v), theta = kTau * u;
            const float y = half.y * SignedPow(c, e);
            const float narrow = 1.0f - d.taper * (y / d.size.y + 0.5f);
            const float ring = std::pow(s, e) * narrow;
            const float z = half.z * SignedPow(std::sin(theta), e) * ring;
            // Towards the -Z end the height sinks onto the bottom edge, which stays straight.
            const float pointed = d.tip > 0 ? std::clamp((-z / half.z - (1.0f - d.tip)) / d.tip, 0.0f, 1.0f) : 0.0f;
            const float bottom = -half.y * std::pow(s, e);
            return Vector3(half.x * SignedPow(std::cos(theta), e) * ring, y + (bottom - y) * pointed * 0.92f, z);
        },
        [](float, float) { return 0; });
}

Mesh MakeBaguetteHalf(const BaguetteHalfDef& d) {
    const float side = d.side < 0 ? -1.0f : 1.0f;
    return Grid(
        d.segments, d.rings, 1,
        [&](float u, float v) {
            const float s = std::max(0.0f, std::sin(kPi * v)), c = -std::cos(kPi * v), theta = kTau * u;
            const float along = std::pow(s, 0.2f);  // long and straight, rounded only near the tips
            // The round back of the half; the other half of the circle folds onto the flat face x = 0.
            const float x = side * d.radius * std::max(0.0f, std::cos(theta)) * along;
            return Vector3(x, d.length * 0.5f * SignedPow(c, 0.4f), d.radius * std::sin(theta) * along);
        },
        [](float, float) { return 0; });
}

Mesh MakeCheese(const CheeseDef& d) {
    Mesh m;
    const Vector3 half = d.size * 0.5f;
    const int cy = std::max(d.cellsY, 1), cz = std::max(d.cellsZ, 1);
    const int k = std::max(8, (d.holeSegments + 3) / 4 * 4);
    const float hy = half.y / static_cast<float>(cy), hz = half.z / static_cast<float>(cz);
    const float radius = std::clamp(d.holeRadius, 0.05f, 0.9f) * std::min(hy, hz);
    auto add = [&](const Vector3& p, const Vector3& n, const Vector2& uv) {
        m.positions.push_back(p);
        m.normals.push_back(n);
        m.uvs.push_back(uv);
        return static_cast<std::uint32_t>(m.positions.size() - 1);
    };
    // Each triangle is wound so that its face looks along `out`, the side away from the solid.
    auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& out) {
        const Vector3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        if (glm::dot(n, out) < 0) std::swap(b, c);
        m.indices.insert(m.indices.end(), {a, b, c});
    };
    auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t e, const Vector3& out) {
        tri(a, b, c, out);
        tri(a, c, e, out);
    };
    // Points of a cell's border, starting at a corner, in the unit square; the same on both sides of
    // a shared border, so neighbouring cells meet without cracks.
    auto border = [&](int i) {
        const float theta = kPi * 0.25f + kTau * static_cast<float>(i % k) / static_cast<float>(k);
        const float c = std::cos(theta), s = std::sin(theta);
        const float scale = 1.0f / std::max(std::abs(c), std::abs(s));
        return Vector2(c * scale, s * scale);
    };
    auto circle = [&](int i) {
        const float theta = kPi * 0.25f + kTau * static_cast<float>(i % k) / static_cast<float>(k);
        return Vector2(std::cos(theta), std::sin(theta));
    };
    auto at = [&](float x, float y, float z) { return Vector3(x, y, z); };
    auto uvOf = [&](float y, float z) { return Vector2(y / d.size.y + 0.5f, z / d.size.z + 0.5f); };
    for (int iy = 0; iy < cy; ++iy)
        for (int iz = 0; iz < cz; ++iz) {
            const float centreY = -half.y + hy * (2.0f * static_cast<float>(iy) + 1.0f);
            const float centreZ = -half.z + hz * (2.0f * static_cast<float>(iz) + 1.0f);
            const std::size_t cell = static_cast<std::size_t>(iy * cz + iz);
            const bool hole = cell < d.holes.size() && d.holes[cell];
            for (const float sx : {1.0f, -1.0f}) {
                const float x = sx * half.x;
                const Vector3 out(sx, 0, 0);
                if (hole) {
                    for (int i = 0; i < k; ++i) {
                        const Vector2 b0 = border(i), b1 = border(i + 1), c0 = circle(i), c1 = circle(i + 1);
                        const Vector3 p[4] = {at(x, centreY + b0.x * hy, centreZ + b0.y * hz), at(x, centreY + b1.x * hy, centreZ + b1.y * hz),
                                              at(x, centreY + c1.x * radius, centreZ + c1.y * radius), at(x, centreY + c0.x * radius, centreZ + c0.y * radius)};
                        std::uint32_t idx[4];
                        for (int j = 0; j < 4; ++j) idx[j] = add(p[j], out, uvOf(p[j].y, p[j].z));
                        quad(idx[0], idx[1], idx[2], idx[3], out);
                    }
                } else {
                    const std::uint32_t centre = add(at(x, centreY, centreZ), out, uvOf(centreY, centreZ));
                    for (int i = 0; i < k; ++i) {
                        const Vector2 b0 = border(i), b1 = border(i + 1);
                        const Vector3 p0 = at(x, centreY + b0.x * hy, centreZ + b0.y * hz), p1 = at(x, centreY + b1.x * hy, centreZ + b1.y * hz);
                        tri(centre, add(p0, out, uvOf(p0.y, p0.z)), add(p1, out, uvOf(p1.y, p1.z)), out);
                    }
                }
            }
            if (hole) {
                // The tunnel's wall: its outside (away from the cheese) faces the tunnel's axis.
                for (int i = 0; i < k; ++i) {
                    const Vector2 c0 = circle(i), c1 = circle(i + 1);
                    const Vector3 n0(0, -c0.x, -c0.y), n1(0, -c1.x, -c1.y);
                    const float u0 = static_cast<float>(i) / static_cast<float>(k), u1 = static_cast<float>(i + 1) / static_cast<float>(k);
                    const std::uint32_t a = add(at(-half.x, centreY + c0.x * radius, centreZ + c0.y * radius), n0, {u0, 0});
                    const std::uint32_t b = add(at(-half.x, centreY + c1.x * radius, centreZ + c1.y * radius), n1, {u1, 0});
                    const std::uint32_t c = add(at(half.x, centreY + c1.x * radius, centreZ + c1.y * radius), n1, {u1, 1});
                    const std::uint32_t e = add(at(half.x, centreY + c0.x * radius, centreZ + c0.y * radius), n0, {u0, 1});
                    quad(a, b, c, e, n0 + n1);
                }
            }
            // The block's four long sides, along the rim cells' outer borders. Border points k/4 apart
            // lie on one side of the cell: +Z, -Y, -Z, +Y in turn from the first corner.
            const int quarter = k / 4;
            const bool rim[4] = {iz == cz - 1, iy == 0, iz == 0, iy == cy - 1};
            const Vector3 outs[4] = {{0, 0, 1}, {0, -1, 0}, {0, 0, -1}, {0, 1, 0}};
            for (int sideIndex = 0; sideIndex < 4; ++sideIndex) {
                if (!rim[sideIndex]) continue;
                const Vector3 out = outs[sideIndex];
                for (int i = sideIndex * quarter; i < (sideIndex + 1) * quarter; ++i) {
                    const Vector2 b0 = border(i), b1 = border(i + 1);
                    const float y0 = centreY + b0.x * hy, z0 = centreZ + b0.y * hz, y1 = centreY + b1.x * hy, z1 = centreZ + b1.y * hz;
                    const std::uint32_t a = add(at(-half.x, y0, z0), out, {0, y0 + z0});
                    const std::uint32_t b = add(at(-half.x, y1, z1), out, {0, y1 + z1});
                    const std::uint32_t c = add(at(half.x, y1, z1), out, {1, y1 + z1});
                    const std::uint32_t e = add(at(half.x, y0, z0), out, {1, y0 + z0});
                    quad(a, b, c, e, out);
                }
            }
        }
    return m;
}

}  // namespace Engine
