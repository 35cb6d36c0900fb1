// Slicing a closed 100k-triangle mesh with caps, beside CGAL's clip of the same mesh and plane.
// Prints the ratio of the two, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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

const Mesh& TestMesh() {
    // 2 * 224 * 223 = 99 904 triangles.
    static const Mesh mesh = MakeSphere(1.0f, 224, 224);
    return mesh;
}

const Plane kPlane = Plane::FromNormalAndPoint({0.3f, 1.0f, 0.2f}, {0.05f, 0.1f, -0.02f});

void BM_PlaneSlicer(benchmark::State& state) {
    const Mesh& mesh = TestMesh();
    for (auto _ : state) {
        SliceResult r = SliceMesh(mesh, kPlane);
        benchmark::DoNotOptimize(r);
    }
    state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
}
BENCHMARK(BM_PlaneSlicer)->Unit(benchmark::kMillisecond)->Name("PlaneSlicer/both-sides-capped");

// The same cut with each side split into its disjoint pieces, as the asynchronous cut does.
void BM_PlaneSlicerSplit(benchmark::State& state) {
    const Mesh& mesh = TestMesh();
    SliceDef def;
    def.splitDisjoint = true;
    for (auto _ : state) {
        SliceResult r = SliceMesh(mesh, kPlane, def);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PlaneSlicerSplit)->Unit(benchmark::kMillisecond)->Name("PlaneSlicer/both-sides-capped-split");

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

void BM_CgalClip(benchmark::State& state) {
    static const CgalMesh source = ToCgal(TestMesh());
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
BENCHMARK(BM_CgalClip)->Unit(benchmark::kMillisecond)->Name("CGAL/clip-one-side-closed");
#endif

// Remembers each benchmark's mean time per iteration so that main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.times.find("PlaneSlicer/both-sides-capped");
    const auto theirs = reporter.times.find("CGAL/clip-one-side-closed");
    if (ours != reporter.times.end()) std::printf("\nPlaneSlicer, 100k triangles, both sides capped: %.3f ms (goal 5 ms)\n", ours->second);
    if (ours != reporter.times.end() && theirs != reporter.times.end())
        std::printf("CGAL clip / PlaneSlicer time ratio: %.1fx (CGAL %.3f ms for one side)\n", theirs->second / ours->second,
                    theirs->second);
    else
        std::printf("CGAL not available in this build: no ratio.\n");
    benchmark::Shutdown();
    return 0;
}
