// Shapes: shape from selection over 2000 x 2000 cells (the Voronoi step, the circle merge and the
// row loop on 1, 2, 4 and 8 threads, against a naive loop over every circle), the shape cache's
// height-only update against a full recompute, sculpting dabs against the kernel applied without
// its patch, and the greedy triangulation of a 2000 x 2000 relief (with CGAL's Delaunay
// triangulation of the same vertices as the floor, when CGAL is there).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVoronoiDiagram.h"
#include "shapes/sculptTool.h"
#include "shapes/shpCircleIndex.h"
#include "shapes/shpSelectionHooks.h"
#include "shapes/shpSelectionShaper.h"
#include "shapes/shpShapeCache.h"
#include "shapes/shpShapeParameters.h"
#include "shapes/triGreedyMesh.h"

#ifdef _OPENMP
#include <omp.h>
#endif
#ifdef CALVORA_HAVE_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

constexpr float H = utFloatGrid::NoValue;
constexpr int kSize = 2000;   // cells a side
constexpr double kCell = 0.1; // mm: the grid covers 200 x 200 mm

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void SetThreads(int n)
{
#ifdef _OPENMP
    omp_set_num_threads(n);
#else
    (void)n;
#endif
}

std::unique_ptr<kdContour> Polygon(const std::vector<gePoint2>& points)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    c->MoveToXY(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        c->LineToXY(points[i].x, points[i].y);
    c->LineToXY(points[0].x, points[0].y);
    return c;
}

std::unique_ptr<kdContour> Box(double x0, double y0, double x1, double y1, bool hole = false)
{
    std::vector<gePoint2> p = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (hole)
        std::reverse(p.begin(), p.end());
    return Polygon(p);
}

// 40 block letters of 14 x 18 mm in the upper half (a bar, an L, a T, an O with its hole, a U),
// and one large wavy outline in the lower half.
std::unique_ptr<kdContourGroupList> Scene()
{
    auto list = std::make_unique<kdContourGroupList>(true);
    for (int i = 0; i < 40; ++i) {
        const double x = 8 + (i % 8) * 23.5, y = 105 + (i / 8) * 18.5;
        auto g = std::make_unique<kdContourGroup>(true);
        switch (i % 5) {
        case 0: g->AddContour(Box(x + 5, y, x + 9, y + 16)); break;
        case 1:
            g->AddContour(
                Polygon({{x, y}, {x + 13, y}, {x + 13, y + 4}, {x + 4, y + 4}, {x + 4, y + 16}, {x, y + 16}}));
            break;
        case 2:
            g->AddContour(Polygon({{x + 5, y},
                                   {x + 9, y},
                                   {x + 9, y + 12},
                                   {x + 14, y + 12},
                                   {x + 14, y + 16},
                                   {x, y + 16},
                                   {x, y + 12},
                                   {x + 5, y + 12}}));
            break;
        case 3:
            g->AddContour(Box(x, y, x + 14, y + 16));
            g->AddContour(Box(x + 4, y + 4, x + 10, y + 12, true));
            break;
        default:
            g->AddContour(Polygon({{x, y},
                                   {x + 14, y},
                                   {x + 14, y + 16},
                                   {x + 10, y + 16},
                                   {x + 10, y + 4},
                                   {x + 4, y + 4},
                                   {x + 4, y + 16},
                                   {x, y + 16}}));
        }
        list->AddGroup(std::move(g));
    }
    std::vector<gePoint2> blob;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * M_PI * i / 2000;
        const double r = 1 + 0.12 * std::sin(5 * a) + 0.05 * std::sin(13 * a + 1) + 0.02 * std::sin(41 * a);
        blob.push_back({100 + 90 * r * std::cos(a), 50 + 45 * r * std::sin(a)});
    }
    auto g = std::make_unique<kdContourGroup>(true);
    g->AddContour(Polygon(blob));
    list->AddGroup(std::move(g));
    return list;
}

std::unique_ptr<cmMeshModel> Grid(int size, double cell)
{
    return std::make_unique<cmMeshModel>(size, size, size * cell, size * cell);
}

shpShapeParameters HalfRound()
{
    shpShapeParameters p;
    p.SetAngle(90);
    return p;
}

// The circles of every group of the scene, with the time of the Voronoi step and of the merge.
struct Circles {
    std::vector<std::unique_ptr<shpCircleIndex>> indexes;
    double voronoiSeconds = 0, mergeSeconds = 0;
};

Circles SceneCircles(double cell)
{
    SetMetric(true);
    Circles result;
    auto scene = Scene();
    for (kdContourGroup* group : scene->GetGroups()) {
        auto start = Clock::now();
        kdVoronoiDiagram diagram(group, true, true, false, true, 1, false, nullptr);
        kdOffsetCreator creator(true, 0.05);
        auto lines = creator.CreateOffset(999999.99, true, diagram, nullptr);
        result.voronoiSeconds += Seconds(start);
        start = Clock::now();
        if (lines && !lines->IsEmpty())
            if (auto index = shpSelectionShaper::IndexCentreLines(*lines, cell))
                result.indexes.push_back(std::move(index));
        result.mergeSeconds += Seconds(start);
    }
    return result;
}

uint64_t Hash(const utFloatGrid& g)
{
    uint64_t h = 1469598103934665603ull;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(g.GetData());
    for (size_t i = 0; i < sizeof(float) * g.GetCellCount(); ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

void BM_ShapeFromSelectionStages(benchmark::State& state)
{
    const Circles circles = SceneCircles(kCell);
    const shpShapeParameters p = HalfRound();
    static uint64_t reference = 0;
    for (auto _ : state) {
        auto model = Grid(kSize, kCell);
        utFloatGrid radii(kSize, kSize, H), distances(kSize, kSize, H), ratios(kSize, kSize, H);
        model->Fill(shpSelectionShaper::WorkingEmpty);
        SetThreads(static_cast<int>(state.range(0)));
        const auto start = Clock::now();
        for (const auto& index : circles.indexes)
            shpSelectionShaper::RenderCircles(*index, p, *model, &radii, &distances, &ratios, nullptr);
        const double rows = Seconds(start);
        SetThreads(8);
        const uint64_t hash = Hash(*model) ^ (Hash(radii) * 3) ^ (Hash(distances) * 5) ^ (Hash(ratios) * 7);
        if (!reference)
            reference = hash;
        if (hash != reference)
            state.SkipWithError("the grids differ from those of one thread");
        state.SetIterationTime(rows);
        state.counters["voronoi_ms"] = circles.voronoiSeconds * 1000;
        state.counters["merge_ms"] = circles.mergeSeconds * 1000;
        state.counters["rows_ms"] = rows * 1000;
        state.counters["cells_per_s"] = double(kSize) * kSize / rows;
    }
}
BENCHMARK(BM_ShapeFromSelectionStages)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The row loop against testing every circle at every cell, on 20 rows spread over the grid, on
// one thread.
void BM_RowLoopAgainstNaive(benchmark::State& state)
{
    const Circles circles = SceneCircles(kCell);
    const shpShapeParameters p = HalfRound();
    const shpProfileFunction height = p.GetProfileFunction();
    for (auto _ : state) {
        SetThreads(1);
        auto model = Grid(kSize, kCell);
        model->Fill(shpSelectionShaper::WorkingEmpty);
        auto start = Clock::now();
        for (const auto& index : circles.indexes)
            shpSelectionShaper::RenderCircles(*index, p, *model, nullptr, nullptr, nullptr, nullptr);
        const double indexedPerRow = Seconds(start) / kSize;

        std::vector<float> naive(20 * kSize, shpSelectionShaper::WorkingEmpty);
        start = Clock::now();
        for (int k = 0; k < 20; ++k) {
            const int row = 50 + k * 99;
            const double y = model->GetOriginY() + row * double(model->GetCellSizeY());
            for (int c = 0; c < kSize; ++c) {
                const double x = model->GetOriginX() + c * double(model->GetCellSizeX());
                double best = -1e300;
                for (const auto& index : circles.indexes)
                    for (const shpCircleData& circle : index->GetCircles()) {
                        if (circle.centre.isUnset())
                            continue;
                        const double dx = x - circle.centre.x, dy = y - circle.centre.y;
                        const double sq = dx * dx + dy * dy;
                        if (sq <= circle.radiusSquared)
                            best = std::max(best, height(p, std::sqrt(sq), circle.radius));
                    }
                if (best > naive[k * kSize + c])
                    naive[k * kSize + c] = static_cast<float>(best);
            }
        }
        const double naivePerRow = Seconds(start) / 20;
        bool same = true;
        for (int k = 0; k < 20; ++k)
            for (int c = 0; c < kSize; ++c)
                same &= naive[k * kSize + c] == model->Get(c, 50 + k * 99);
        if (!same)
            state.SkipWithError("the naive loop found other heights");
        size_t count = 0, listed = 0, buckets = 0;
        for (const auto& index : circles.indexes) {
            for (const shpCircleData& circle : index->GetCircles())
                count += !circle.centre.isUnset();
            for (const shpCircleBucket& bucket : index->GetBuckets())
                listed += bucket.circles.size();
            buckets += index->GetBuckets().size();
        }
        state.SetIterationTime(indexedPerRow * kSize);
        state.counters["circles"] = double(count);
        state.counters["per_bucket"] = double(listed) / double(buckets);
        state.counters["indexed_row_us"] = indexedPerRow * 1e6;
        state.counters["naive_row_us"] = naivePerRow * 1e6;
        state.counters["speedup"] = naivePerRow / indexedPerRow;
    }
    SetThreads(8);
}
BENCHMARK(BM_RowLoopAgainstNaive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The shape cache on the scene through the selection hooks: a settings change against a full
// recompute.
void BM_ShapeCache(benchmark::State& state)
{
    SetMetric(true);
    shpSelectionHooks hooks;
    hooks.hasDocument = [] { return true; };
    hooks.activeComponent = [](GUID& id) {
        id = GUID::Create();
        return true;
    };
    hooks.selection = [](double) { return Scene(); };
    const shpSelectionHooks saved = InstallShapeSelectionHooks(hooks);
    auto grid = Grid(kSize, kCell);
    shpShapeCache cache(grid.get());
    shpShapeParameters p = HalfRound();
    cache.Update(p, false);
    for (auto _ : state) {
        shpShapeParameters angle = p, base = p;
        angle.SetAngle(60);
        base.SetBaseHeight(1.5f);
        auto start = Clock::now();
        cache.Update(angle, false);
        const double angleSeconds = Seconds(start);
        start = Clock::now();
        cache.Update(base, false);
        const double baseSeconds = Seconds(start);
        start = Clock::now();
        cache.Reset();
        cache.Update(angle, false);
        const double fullSeconds = Seconds(start);
        state.SetIterationTime(angleSeconds);
        state.counters["angle_ms"] = angleSeconds * 1000;
        state.counters["base_ms"] = baseSeconds * 1000;
        state.counters["full_ms"] = fullSeconds * 1000;
        state.counters["full_over_angle"] = fullSeconds / angleSeconds;
        state.counters["full_over_base"] = fullSeconds / baseSeconds;
    }
    InstallShapeSelectionHooks(saved);
}
BENCHMARK(BM_ShapeCache)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

std::unique_ptr<cmMeshModel> Relief(int size)
{
    auto grid = Grid(size, 1);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            grid->SetHeight(c, r,
                            5.0f + 3.0f * std::sin(c * 0.01f) * std::cos(r * 0.013f) + ((c * 7 + r * 13) % 5) * 0.1f);
    return grid;
}

void BM_SmoothingStroke(benchmark::State& state)
{
    auto grid = Relief(4000);
    sculptSmoothingTool tool(45, 0.5f, 2, 0.3f, 0.4);
    geBox3 bounds;
    int dabs = 0;
    for (auto _ : state) {
        // 200 cells across the middle: the spacing of radius 45 at step factor 0.4 is 18 cells.
        tool.Stroke(gePoint2(1900, 2000), 1, gePoint2(2100, 2000), 1, false, false, false, grid.get(), nullptr, bounds);
        dabs += std::max(2, static_cast<int>(std::floor(200 / 18.0 + 0.5)));
    }
    state.counters["dabs_per_s"] = benchmark::Counter(dabs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmoothingStroke)->Unit(benchmark::kMillisecond);

// One smoothing dab of radius 1000, with the patch or (the peer) computing each cell's distance and
// falloff as it goes and writing through a copy of the window.
void BM_LargeDab(benchmark::State& state)
{
    const bool patch = state.range(0) == 1;
    auto grid = Relief(4000);
    const int radius = 1000;
    sculptSmoothingTool tool(radius, 0.5f, 2, 0.3f, 0.4);
    kdContour curve(0, 0.0001);
    curve.MoveTo2D(gePoint2(0, 0));
    curve.BezierTo2D(gePoint2(1, 1), gePoint2(0.3, 0), gePoint2(0.7, 1));
    const utCurveInterpolator falloff(&curve, 0.001, false);
    geBox3 bounds;
    for (auto _ : state) {
        if (patch) {
            tool.ApplyDab(gePoint2(2000, 2000), 0.5f, false, false, false, grid.get(), nullptr, bounds);
            continue;
        }
        const int size = 2 * radius + 1;
        std::vector<float> window(size_t(size) * size, H);
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i) {
                const int c = 2000 - radius + i, r = 2000 - radius + j;
                const float h = grid->Get(c, r);
                const double d = std::hypot(double(i - radius), double(j - radius));
                if (d > radius)
                    continue;
                const float w = falloff.GetValue(1.0 - d / radius) * 0.5f;
                window[i + size_t(j) * size] = tool.Kernel(c, r, i, j, h, float(d), w, *grid, nullptr, false);
            }
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
                if (window[i + size_t(j) * size] != H)
                    grid->SetHeight(2000 - radius + i, 2000 - radius + j, window[i + size_t(j) * size]);
    }
    state.counters["dabs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LargeDab)->ArgName("patch")->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

// The memory the mesh holds at its largest: the pools' blocks, the heap's pairs and the used mask.
double MeshMegabytes(int cells)
{
    const triMeshPools& pools = triMeshPools::Get();
    const double bytes =
        1000.0 * (pools.vertices.Blocks() * sizeof(gePoint2) + pools.edges.Blocks() * sizeof(triQuadEdge) +
                  pools.triangles.Blocks() * sizeof(triMeshTriangle)) +
        double(cells) * (16 + 1);
    return bytes / (1024.0 * 1024.0);
}

// The greedy triangulation of a 2000 x 2000 relief (heights in cells) up to n triangles.
void BM_Triangulation(benchmark::State& state)
{
    const size_t target = static_cast<size_t>(state.range(0));
    triHeightMap map(kSize, kSize);
    std::mt19937 random(4);
    std::uniform_real_distribution<double> noise(0, 0.6);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            map.At(x, y) =
                40 * std::sin(x * 0.004) * std::cos(y * 0.005) + 6 * std::sin(x * 0.05 + y * 0.03) + noise(random);
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        std::vector<gePoint2> vertices;
        size_t heapOperations = 0;
        {
            triGreedyMesh mesh;
            mesh.Init(&map);
            while (mesh.TriangleCount() < target && mesh.InsertNext()) {}
            const double seconds = Seconds(start);
            const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
            state.counters["cpu_triangles_per_s"] = mesh.TriangleCount() / cpu;
            heapOperations = mesh.HeapOperations();
            state.SetIterationTime(seconds);
            state.counters["triangles"] = double(mesh.TriangleCount());
            state.counters["triangles_per_s"] = mesh.TriangleCount() / seconds;
            state.counters["us_per_nlogn_x1e6"] =
                seconds * 1e6 / (double(mesh.TriangleCount()) * std::log2(double(mesh.TriangleCount()))) * 1e6;
            state.counters["heap_operations"] = double(heapOperations);
            state.counters["max_error"] = mesh.MaxError();
            state.counters["mesh_mb"] = MeshMegabytes(kSize * kSize);
#ifdef CALVORA_HAVE_CGAL
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    if (mesh.IsUsed(x, y) && map.Value(x, y) != utFloatGrid::NoValue)
                        vertices.push_back(gePoint2(x, y));
#endif
        }
        triGreedyMesh::ClearPools();
#ifdef CALVORA_HAVE_CGAL
        using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
        std::vector<Kernel::Point_2> points;
        points.reserve(vertices.size());
        for (const gePoint2& v : vertices)
            points.emplace_back(v.x, v.y);
        const auto cgalStart = Clock::now();
        CGAL::Delaunay_triangulation_2<Kernel> delaunay(points.begin(), points.end());
        const double cgal = Seconds(cgalStart);
        state.counters["cgal_ms"] = cgal * 1000;
        state.counters["cgal_faces"] = double(delaunay.number_of_faces());
#endif
    }
}
BENCHMARK(BM_Triangulation)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
