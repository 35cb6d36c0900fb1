#pragma once
// Generators of the food, prop and obstacle models, each from a definition struct whose defaults give
// the shipped shape. Every mesh is closed and wound counter-clockwise seen from outside, so the capped
// plane slicer can cut it; smooth foods have one submesh per material region (skin first).
#include "engine/mesh/Mesh.h"

namespace Engine {

/// A round tomato along Y with shallow lobes; submesh 1 is the green calyx on top.
struct TomatoDef {
    float radius = 0.55f;
    float height = 0.85f;
    int lobes = 6;
    float lobeDepth = 0.06f;
    int segments = 36;
    int rings = 20;
};
Mesh MakeTomato(const TomatoDef& def = {});

/// A cucumber along X: ridged, with tapered rounded ends.
struct CucumberDef {
    float length = 1.9f;
    float radius = 0.32f;
    int ridges = 9;
    float ridgeDepth = 0.04f;
    int segments = 27;
    int rings = 24;
};
Mesh MakeCucumber(const CucumberDef& def = {});

/// A carrot along X, thick end at +X, tapering to a tip at -X, with growth rings; submesh 1 is the
/// leafy green stump at the thick end.
struct CarrotDef {
    float length = 1.9f;
    float radius = 0.27f;
    int rings = 30;
    int segments = 20;
    float ringDepth = 0.025f;
};
Mesh MakeCarrot(const CarrotDef& def = {});

/// A sausage along Y: a long body with rounded ends.
struct SausageDef {
    float length = 3.4f;
    float radius = 0.3f;
    /// Roundness of the ends: 2 is a spindle, larger is blunter.
    float endSharpness = 7.0f;
    int segments = 24;
    int rings = 40;
};
Mesh MakeSausage(const SausageDef& def = {});

/// A bread loaf along X: a flat bottom and a domed crust; submesh 1 is the darker top crust.
struct BreadDef {
    Vector3 size{1.5f, 0.8f, 1.0f};
    int segments = 32;
    int rings = 24;
};
Mesh MakeBread(const BreadDef& def = {});

/// A rounded, bevelled box (a gold bar tapers towards its top).
struct BarDef {
    Vector3 size{1.4f, 0.7f, 1.0f};
    /// Squareness: larger gives sharper edges.
    float squareness = 8.0f;
    /// How much narrower the top is than the bottom (0: a straight box).
    float taper = 0.0f;
    /// Share of the bar's length over which it closes to a point at its bottom -Z corner (a blade's
    /// tip; 0: no tip).
    float tip = 0.0f;
    int segments = 40;
    int rings = 20;
};
Mesh MakeBar(const BarDef& def = {});

/// One half of a split baguette along Y: a D-shaped half with tapered ends whose flat face lies on
/// the plane x = 0 and whose round side bulges towards `side` (+1 or -1) of X.
struct BaguetteHalfDef {
    float length = 10.0f;
    float radius = 0.34f;
    float side = 1.0f;
    int segments = 20;
    int rings = 64;
};
Mesh MakeBaguetteHalf(const BaguetteHalfDef& def = {});

/// A block of cheese with round tunnels running right through it along X, laid out on a grid over
/// its YZ face; `holes` lists which grid cells (row-major from -Y, -Z) have a tunnel.
struct CheeseDef {
    Vector3 size{1.4f, 0.8f, 1.1f};
    int cellsY = 2;
    int cellsZ = 3;
    /// Tunnel radius as a share of half the smaller cell side.
    float holeRadius = 0.55f;
    /// One flag per cell; cells beyond the list have no hole.
    std::vector<bool> holes{true, false, true, false, true, false};
    /// Points on each circle (a multiple of 4, at least 8).
    int holeSegments = 16;
};
Mesh MakeCheese(const CheeseDef& def = {});

/// Recomputes every normal as the area-weighted mean of the faces around its position.
void SmoothNormals(Mesh& mesh);

}  // namespace Engine
