// Slicing closed 10k- and 100k-triangle meshes with caps, beside CGAL's clip of the same mesh and plane.
// Prints the ratio of the two, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/PlaneSlicer.h"
#include "engine/mesh/Primitives.h"

#ifdef SLICEFALL_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using namespace Engine;

// Closed test meshes: a subdivided sphere and a ring, each at about 10k and 100k triangles.
struct TestCase {
    const char* name;
    Mesh (*make)();
};
const TestCase kCases[] = {
    {"sphere-10k", [] { return MakeSphere(1.0f, 71, 71); }},      // 2 * 71 * 70 = 9 940 triangles
    {"sphere-100k", [] { return MakeSphere(1.0f, 224, 224); }},   // 2 * 224 * 223 = 99 904
    {"ring-10k", [] { return MakeTorus(1.0f, 0.3f, 100, 50); }},   // 2 * 100 * 50 = 10 000
    {"ring-100k", [] { return MakeTorus(1.0f, 0.3f, 250, 200); }}, // 2 * 250 * 200 = 100 000
};

const Mesh& TestMesh(const TestCase& c) {
    static std::map<std::string, Mesh> meshes;
    auto it = meshes.find(c.name);
    if (it == meshes.end()) it = meshes.emplace(c.name, c.make()).first;
    return it->second;
}

// Through the sphere's centre region and across one side of the ring's tube and hole.
const Plane kPlane = Plane::FromNormalAndPoint({0.3f, 1.0f, 0.2f}, {0.05f, 0.1f, -0.02f});

// Timed: the whole cut, both sides capped, and freeing its result. The mesh is built once, outside.
void BM_PlaneSlicer(benchmark::State& state, const TestCase* c) {
    const Mesh& mesh = TestMesh(*c);
    for (auto _ : state) {
        SliceResult r = SliceMesh(mesh, kPlane);
        benchmark::DoNotOptimize(r);
    }
    state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
}

// The same cut with each side split into its disjoint pieces, as the asynchronous cut does.
void BM_PlaneSlicerSplit(benchmark::State& state, const TestCase* c) {
    const Mesh& mesh = TestMesh(*c);
    SliceDef def;
    def.splitDisjoint = true;
    for (auto _ : state) {
        SliceResult r = SliceMesh(mesh, kPlane, def);
        benchmark::DoNotOptimize(r);
    }
}

#ifdef SLICEFALL_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalMesh = CGAL::Surface_mesh<Kernel::Point_3>;

CgalMesh ToCgal(const Mesh& mesh) {
    // The builder's UV seams duplicate vertices; CGAL needs one vertex per point to see a closed mesh.
    const std::vector<std::uint32_t> weld = WeldByPosition(mesh.positions);
    CgalMesh out;
    std::vector<CgalMesh::Vertex_index> vertex(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i)
        if (weld[i] == i) vertex[i] = out.add_vertex({mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z});
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const auto a = weld[mesh.indices[t]], b = weld[mesh.indices[t + 1]], c = weld[mesh.indices[t + 2]];
        if (a == b || b == c || a == c) continue;
        out.add_face(vertex[a], vertex[b], vertex[c]);
    }
    return out;
}

// Timed: the clip of a fresh copy and freeing it, as for ours. The conversion (welding the seams) is
// done once and each copy is made with the clock paused, so neither is counted.
void BM_CgalClip(benchmark::State& state, const TestCase* c) {
    const CgalMesh source = ToCgal(TestMesh(*c));
    // CGAL keeps the part on the negative side of its plane; flip ours so both keep the same half.
    const Kernel::Plane_3 plane(-kPlane.normal.x, -kPlane.normal.y, -kPlane.normal.z, kPlane.distance);
    for (auto _ : state) {
        state.PauseTiming();
        CgalMesh mesh = source;
        state.ResumeTiming();
        CGAL::Polygon_mesh_processing::clip(mesh, plane, CGAL::parameters::clip_volume(true));
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["triangles"] = static_cast<double>(source.number_of_faces());
}
#endif

void RegisterAll() {
    for (const TestCase& c : kCases) {
        const std::string name = c.name;
        // The table's figure: the median of many short repetitions, so that a burst of load on the
        // machine moves a few of them rather than the mean of one long run.
        benchmark::RegisterBenchmark(("PlaneSlicer/both-sides-capped/" + name).c_str(), BM_PlaneSlicer, &c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(15)
            ->MinTime(0.1);
        benchmark::RegisterBenchmark(("PlaneSlicer/both-sides-capped-split/" + name).c_str(), BM_PlaneSlicerSplit, &c)
            ->Unit(benchmark::kMillisecond);
#ifdef SLICEFALL_HAVE_CGAL
        benchmark::RegisterBenchmark(("CGAL/clip-one-side-closed/" + name).c_str(), BM_CgalClip, &c)
            ->Unit(benchmark::kMillisecond);
#endif
    }
}

// Remembers each benchmark's time per iteration (the median of its repetitions when it has them)
// so that main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Iteration || median) times[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

// glibc moves its mmap and trim thresholds up to the largest block freed so far, so whether a case's
// output went back to the kernel at every free and was faulted in again at the next cut depended on
// the cases run before it in the process (the 100k ring: 0.75 ms alone, 1.5 ms after the 100k sphere,
// the difference all page faults). Fixed thresholds keep freed blocks in the heap for every case,
// ours and CGAL's alike, as in a long-running game.
void SameHeapForEveryCase() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

int main(int argc, char** argv) {
    SameHeapForEveryCase();
    benchmark::Initialize(&argc, argv);
    RegisterAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const TestCase& c : kCases) {
        const auto ours = reporter.times.find(std::string("PlaneSlicer/both-sides-capped/") + c.name);
        const auto theirs = reporter.times.find(std::string("CGAL/clip-one-side-closed/") + c.name);
        if (ours == reporter.times.end()) continue;
        std::printf("%-12s PlaneSlicer, both sides capped: %8.3f ms", c.name, ours->second);
        if (theirs != reporter.times.end())
            std::printf("   CGAL clip (one side): %9.3f ms   CGAL / ours: %.1fx", theirs->second, theirs->second / ours->second);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
