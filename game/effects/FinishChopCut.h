#pragma once
// ChopCut: the finish chop's cut of the food. Only the food's end near and past the blade is handed to
// the slicer; the rest of the food, which a cut there leaves as it is, is kept aside and joined to what
// the slicer leaves of the end. The food comes out the surface a cut of the whole mesh gives (the same
// triangles, the untouched ones first), and the slice cut off is the slicer's own output.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/PlaneSlicer.h"

class ChopCut {
public:
    /// Room for cuts of `food` and of what it becomes, so that cutting allocates nothing.
    void Reserve(const Engine::Mesh& food);
    /// Cuts `food` by `plane` (in its own space). False when the plane does not divide it, and the food
    /// is left as it was; else the food is its positive side and Off() the negative side's first part.
    bool Cut(Engine::Mesh& food, const Engine::Plane& plane);
    Engine::Mesh& Off() { return cut_.negative.parts.front(); }

private:
    Engine::Mesh end_;   // the triangles near or past the plane
    Engine::Mesh rest_;  // the others
    std::vector<std::uint8_t> inEnd_;      // per vertex: near or past the plane
    std::vector<std::uint8_t> used_;       // per vertex: 1 used by the end, 2 by the rest
    std::vector<std::uint32_t> toEnd_, toRest_;  // vertex index in each
    Engine::SliceResult cut_;
};
