/*
 * Generates primitive meshes centred on the origin, with normals, UVs and triangles wound
 * counter-clockwise seen from outside. Cylinder, sphere and capsule describe a profile that one
 * shared routine sweeps around Y, the cylinder adding two discs; box and torus lay out their own
 * vertices. Vertices are repeated where UVs wrap or normals break, but at exactly equal positions,
 * so surfaces still close when matched by position. Segment and ring counts below a shape's
 * minimum are raised to it.
 */
#include "engine/mesh/Primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {
namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

void AddVertex(Mesh& m, const Vector3& p, const Vector3& n, const Vector2& uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

void AddTri(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

// A surface of revolution around Y from a profile sampled at `rows` points (bottom to top), each with
// a radius, a height and a profile normal (r, y). Rows of radius zero collapse to a pole.
struct ProfilePoint {
    float radius, y, nr, ny, v;
};

// Appends segments + 1 vertices per profile row, then joins neighbouring rows with quads. The
// extra column repeats the first with u = 1 instead of 0, so the texture does not run backwards
// across the last quad.
void AddRevolution(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    const auto cols = static_cast<std::uint32_t>(segments + 1);
    for (const ProfilePoint& pp : profile) {
        for (int s = 0; s <= segments; ++s) {
            // The modulo gives the last column angle 0 rather than a full turn, whose rounded sine
            // is not zero and would leave a hairline gap at the seam.
            const float a = kTau * static_cast<float>(s % segments) / static_cast<float>(segments);
            const float c = std::cos(a), sn = std::sin(a);
            AddVertex(m, {pp.radius * c, pp.y, pp.radius * sn}, glm::normalize(Vector3(pp.nr * c, pp.ny, pp.nr * sn)),
                      {static_cast<float>(s) / static_cast<float>(segments), pp.v});
        }
    }
    for (std::uint32_t r = 0; r + 1 < profile.size(); ++r) {
        // An exact comparison, so profiles must give a pole a radius of exactly zero, not a
        // rounded cosine.
        const bool bottomPole = profile[r].radius == 0.0f;
        const bool topPole = profile[r + 1].radius == 0.0f;
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // Corners of one quad: a and b on the lower row, c and d above them. With 24 segments
            // there are 25 columns, so row 1, segment 2 gives a = 27, b = 28, c = 52, d = 53 from
            // the base.
            const std::uint32_t a = base + r * cols + s, b = a + 1, c = a + cols, d = c + 1;
            // Counter-clockwise from outside: the angle grows from +X towards +Z. A pole row drops the
            // triangle that would collapse onto it.
            if (!bottomPole) AddTri(m, a, c, b);
            if (!topPole) AddTri(m, b, c, d);
        }
    }
}

// A fan around a centre vertex. The rim has its own vertices for the flat normal, at the same
// angles as the swept side so both edges coincide. UVs are planar, so no seam column is needed and
// the last triangle wraps to the first rim vertex.
void AddDisc(Mesh& m, float radius, float y, int segments, bool up) {
    const auto centre = static_cast<std::uint32_t>(m.positions.size());
    const Vector3 n(0, up ? 1.0f : -1.0f, 0);
    AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    for (int s = 0; s < segments; ++s) {
        const float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
        AddVertex(m, {radius * std::cos(a), y, radius * std::sin(a)}, n,
                  {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) {
        const auto i = centre + 1 + static_cast<std::uint32_t>(s);
        const auto j = centre + 1 + static_cast<std::uint32_t>((s + 1) % segments);
        // Angles grow from +X towards +Z, which is clockwise seen from above, so the upward disc
        // takes its rim points in reverse.
        if (up) AddTri(m, centre, j, i);
        else AddTri(m, centre, i, j);
    }
}

}  // namespace

Mesh MakeBox(const Vector3& size) {
    Mesh m;
    const Vector3 h = size * 0.5f;
    // Each face: normal, and two in-plane axes u, v with u x v = normal.
    const Vector3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        const Vector3 n = f[0], u = f[1], v = f[2];
        const auto b = static_cast<std::uint32_t>(m.positions.size());
        const Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // The product with h is per component. For size (2, 4, 6), h is (1, 2, 3), and the first
        // corner of the +X face is (1, -1, 1) * h = (1, -2, 3).
        for (const Vector2& c : corners)
            AddVertex(m, (n + u * c.x + v * c.y) * h, n, {(c.x + 1) * 0.5f, (c.y + 1) * 0.5f});
        AddTri(m, b, b + 1, b + 2);
        AddTri(m, b, b + 2, b + 3);
    }
    return m;
}

Mesh MakeCylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Mesh m;
    const float h = height * 0.5f;
    AddRevolution(m, {{radius, -h, 1, 0, 0}, {radius, h, 1, 0, 1}}, segments);
    AddDisc(m, radius, h, segments, true);
    AddDisc(m, radius, -h, segments, false);
    return m;
}

Mesh MakeSphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        const float phi = std::numbers::pi_v<float> * (t - 0.5f);  // -pi/2 at the bottom pole
        // Poles are set exactly because the float cosine of half pi is not zero, and the sweep
        // would then keep collapsed triangles there.
        const float c = (r == 0 || r == rings) ? 0.0f : std::cos(phi);
        const float s = r == 0 ? -1.0f : r == rings ? 1.0f : std::sin(phi);
        profile.push_back({radius * c, radius * s, c, s, t});
    }
    Mesh m;
    AddRevolution(m, profile, segments);
    return m;
}

Mesh MakeCapsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // The height includes both ends: radius 0.5 and height 2 leave half = 0.5. A height below
    // twice the radius gives a plain sphere of that radius, taller than asked.
    const float half = std::max(height * 0.5f - radius, 0.0f);  // half length of the straight part
    const float total = 2 * (half + radius);
    std::vector<ProfilePoint> profile;
    auto push = [&](float c, float s, float centreY) {
        const float y = centreY + radius * s;
        // v follows height rather than arc length, so the straight part gets its proportional
        // share of the texture; a total of zero would divide by zero.
        profile.push_back({radius * c, y, c, s, total > 0 ? (y + half + radius) / total : 0});
    };
    for (int r = 0; r <= rings; ++r) {  // bottom hemisphere, pole to equator
        const float phi = -0.5f * std::numbers::pi_v<float> * (1.0f - static_cast<float>(r) / static_cast<float>(rings));
        push(r == 0 ? 0.0f : std::cos(phi), r == 0 ? -1.0f : std::sin(phi), -half);
    }
    for (int r = 0; r <= rings; ++r) {  // top hemisphere, equator to pole
        const float phi = 0.5f * std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(rings);
        push(r == rings ? 0.0f : std::cos(phi), r == rings ? 1.0f : std::sin(phi), half);
    }
    // Index rings + 1 is the top half's equator, which here coincides with the bottom's and would
    // add a band of zero-area triangles. Otherwise the band between those two rows is the straight
    // side.
    if (half == 0.0f) profile.erase(profile.begin() + rings + 1);  // no straight part: drop the repeated equator
    Mesh m;
    AddRevolution(m, profile, segments);
    return m;
}

Mesh MakeTorus(float major, float minor, int segments, int sides) {
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    Mesh m;
    const auto cols = static_cast<std::uint32_t>(sides + 1);
    // Both directions repeat their first line of vertices at the end, for u and for v, with the
    // angles wrapped by modulo so the positions match exactly.
    for (int i = 0; i <= segments; ++i) {
        const float a = kTau * static_cast<float>(i % segments) / static_cast<float>(segments);
        const Vector3 dir(std::cos(a), 0, std::sin(a));
        for (int j = 0; j <= sides; ++j) {
            const float b = kTau * static_cast<float>(j % sides) / static_cast<float>(sides);
            const Vector3 n = dir * std::cos(b) + Vector3(0, std::sin(b), 0);
            AddVertex(m, dir * major + n * minor, n,
                      {static_cast<float>(i) / static_cast<float>(segments), static_cast<float>(j) / static_cast<float>(sides)});
        }
    }
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i)
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(sides); ++j) {
            // Here b is the next step around the tube and c the next around the ring, so the
            // winding differs from the swept shapes. With 16 sides, i = 2 and j = 3 give a = 37, b
            // = 38, c = 54, d = 55.
            const std::uint32_t a = i * cols + j, b = a + 1, c = a + cols, d = c + 1;
            AddTri(m, a, b, d);
            AddTri(m, a, d, c);
        }
    return m;
}

}  // namespace Engine
