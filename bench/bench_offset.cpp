// The Voronoi kernel against Boost.Polygon's Voronoi builder on the same inputs: random points,
// segments of polygonised outlines and clustered points; arcs, which Boost lacks, on their own.
// Each iteration feeds the input and builds the diagram. Counters: sites, and for the kernel the
// peak bytes of its tables per site.

#include <benchmark/benchmark.h>

#include <boost/polygon/voronoi.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "offset/voronoi/VDDiagram.h"
#include "offset/voronoi/VDKernel.h"

namespace {

// Boost's default Voronoi traits take 32-bit integer coordinates; the largest used here, about 100
// million, fits well.
struct IPoint {
    int x, y;
};
struct ISegment {
    IPoint p0, p1;
};

} // namespace

namespace boost::polygon {
// The concept tells Boost.Polygon to treat the struct as a point, and the traits below tell it how
// to read one. Both specialise Boost's own templates, so they have to stand in its namespace,
// which is why the unnamed namespace is closed and opened again around them.
template <> struct geometry_concept<IPoint> {
    typedef point_concept type;
};
template <> struct point_traits<IPoint> {
    typedef int coordinate_type;
    static coordinate_type get(const IPoint& p, orientation_2d o) { return o == HORIZONTAL ? p.x : p.y; }
};
template <> struct geometry_concept<ISegment> {
    typedef segment_concept type;
};
template <> struct segment_traits<ISegment> {
    typedef int coordinate_type;
    typedef IPoint point_type;
    // The low direction converts to 0 and gives the start, the high one to 1 and gives the end.
    static point_type get(const ISegment& s, direction_1d d) { return d.to_int() ? s.p1 : s.p0; }
};
} // namespace boost::polygon

namespace {

// Inputs on an integer grid, so that both builders see exactly the same coordinates.
std::vector<IPoint> RandomPoints(int count)
{
    // A fixed seed, so the two benchmarks that build this input separately get the same points.
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> u(0, 100000000);
    std::vector<IPoint> points(count);
    for (IPoint& p : points)
        p = {u(rng), u(rng)};
    return points;
}

// Blobs a thousandth of the box wide, and a few points spread over it: the kernel's sample sees
// a handful of grid cells holding nearly everything and changes to its quadtree.
std::vector<IPoint> ClusteredPoints(int count)
{
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> centre(0, 100000000);
    std::normal_distribution<double> spread(0, 20000);
    std::vector<IPoint> points;
    std::vector<IPoint> centres(20);
    for (IPoint& c : centres)
        c = {centre(rng), centre(rng)};
    // These come first and are always added, so a count below 100 still returns 100 points.
    for (int i = 0; i < 100; ++i)
        points.push_back({centre(rng), centre(rng)});
    while ((int)points.size() < count) {
        // The growing size deals the points out to the centres in turn. For 200000 points, 199900
        // fall in the blobs, 9995 to each of the 20.
        const IPoint& c = centres[points.size() % centres.size()];
        points.push_back({c.x + (int)spread(rng), c.y + (int)spread(rng)});
    }
    return points;
}

// Closed outlines: in each cell of a grid, a 64-gon with a 34-gon hole, 98 segments a cell.
std::vector<std::vector<IPoint>> Outlines(int segments)
{
    std::vector<std::vector<IPoint>> loops;
    // Rounded up to a full square of cells, so the input can be larger than asked: 100000 / 98 is
    // about 1020, its root rounds up to 32, and 1024 cells give 100352 segments.
    const int cells = (int)std::ceil(std::sqrt(segments / 98.0));
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            for (int k = 0; k < 2; ++k) {
                const int n = k == 0 ? 64 : 34;
                // Cells are 100000 wide, so outlines of radius 40000 stay 20000 apart and the hole
                // of 15000 lies well inside. No segments cross.
                const double r = k == 0 ? 40000 : 15000;
                std::vector<IPoint> loop;
                for (int v = 0; v < n; ++v) {
                    // The sign makes the hole run against its outline. The last term turns the
                    // polygons by 0.1 radian from one cell to the next, so neighbouring cells are
                    // not exact copies.
                    const double a = (k == 0 ? 1 : -1) * 2 * M_PI * v / n + 0.1 * (i + j);
                    loop.push_back({i * 100000 + 50000 + (int)std::lround(r * std::cos(a)),
                                    j * 100000 + 50000 + (int)std::lround(r * std::sin(a))});
                }
                loops.push_back(loop);
            }
        }
    return loops;
}

// Boost's runs pass null for the kernel and get no memory figure.
void Counters(benchmark::State& state, int64_t sites, const VDKernel* kernel)
{
    state.counters["sites"] = (double)sites;
    if (kernel)
        state.counters["bytes_per_site"] = (double)kernel->GetPeakBytes() / (double)sites;
}

void Ours(benchmark::State& state, const std::vector<IPoint>& points)
{
    for (auto _ : state) {
        // Made anew in each pass, so building the kernel, feeding it and freeing it are all part
        // of the time, as they are for Boost's diagram.
        VDKernel kernel;
        kernel.ResetInput();
        for (const IPoint& p : points)
            kernel.AddInputPoint(p.x, p.y);
        const VDRunResult result = kernel.Compute();
        if (!result.complete)
            state.SkipWithError("diagram not complete");
        benchmark::DoNotOptimize(result);
        // The kernel lives only inside the pass, so its memory has to be read here; the clock is
        // stopped while that is done.
        state.PauseTiming();
        Counters(state, (int64_t)points.size(), &kernel);
        state.ResumeTiming();
    }
}

void BoostPoints(benchmark::State& state, const std::vector<IPoint>& points)
{
    for (auto _ : state) {
        boost::polygon::voronoi_diagram<double> vd;
        boost::polygon::construct_voronoi(points.begin(), points.end(), &vd);
        // Using the result keeps the compiler from dropping the construction as unused.
        benchmark::DoNotOptimize(vd.num_vertices());
    }
    Counters(state, (int64_t)points.size(), nullptr);
}

// The points are made as the argument, before the timed loop is entered; this holds for all four
// point benchmarks.
void BM_Points_Ours(benchmark::State& state) { Ours(state, RandomPoints((int)state.range(0))); }
void BM_Points_Boost(benchmark::State& state) { BoostPoints(state, RandomPoints((int)state.range(0))); }
void BM_ClusteredPoints_Ours(benchmark::State& state) { Ours(state, ClusteredPoints((int)state.range(0))); }
void BM_ClusteredPoints_Boost(benchmark::State& state) { BoostPoints(state, ClusteredPoints((int)state.range(0))); }

void BM_Segments_Ours(benchmark::State& state)
{
    const auto loops = Outlines((int)state.range(0));
    int64_t segments = 0;
    for (const auto& loop : loops)
        segments += (int64_t)loop.size();
    for (auto _ : state) {
        VDKernel kernel;
        kernel.ResetInput();
        for (const auto& loop : loops) {
            // Each loop is fed as a chain from its first point. The closing segment goes back to
            // that point by its index and does not add it a second time: 64 points give one start,
            // 63 chained segments and one that closes.
            const int first = kernel.AddInputPoint(loop[0].x, loop[0].y);
            int current = first;
            for (size_t v = 1; v < loop.size(); ++v)
                kernel.AddInputSegmentTo(current, loop[v].x, loop[v].y);
            kernel.AddInputSegment(current, first);
        }
        const VDRunResult result = kernel.Compute();
        // Stricter than the runs on points: a diagram that was completed only after a restart is
        // also refused.
        if (!result.complete || result.restarts > 0)
            state.SkipWithError("diagram not complete, or repaired");
        state.PauseTiming();
        Counters(state, segments, &kernel);
        state.ResumeTiming();
    }
}

void BM_Segments_Boost(benchmark::State& state)
{
    const auto loops = Outlines((int)state.range(0));
    std::vector<ISegment> segments;
    // Boost takes each segment with both its ends, so shared corners appear twice; the remainder
    // adds the segment that closes the loop.
    for (const auto& loop : loops)
        for (size_t v = 0; v < loop.size(); ++v)
            segments.push_back({loop[v], loop[(v + 1) % loop.size()]});
    for (auto _ : state) {
        boost::polygon::voronoi_diagram<double> vd;
        boost::polygon::construct_voronoi(segments.begin(), segments.end(), &vd);
        benchmark::DoNotOptimize(vd.num_vertices());
    }
    Counters(state, (int64_t)segments.size(), nullptr);
}

// Circles of radius 0.4 in unit cells, each fed as two half circles.
void BM_CirclesAsArcs_Ours(benchmark::State& state)
{
    const int circles = (int)state.range(0);
    // The smallest square that holds all the cells: 1000 circles need 32 to a side, and the last
    // row is only partly filled.
    const int side = (int)std::ceil(std::sqrt((double)circles));
    for (auto _ : state) {
        VDKernel kernel;
        kernel.ResetInput();
        for (int c = 0; c < circles; ++c) {
            // Circle 33 is in column 1 and row 1, with its centre at (1.5, 1.5). Neighbouring
            // circles are 0.2 apart at the nearest.
            const double cx = c % side + 0.5, cy = c / side + 0.5;
            int current = kernel.AddInputPoint(cx + 0.4, cy);
            // Kept before current is handed on, so that the second half circle can end on the
            // starting point already in the kernel.
            const int first = current;
            kernel.AddInputArcTo(current, cx - 0.4, cy, cx, cy, 1);
            kernel.AddInputArc(current, first, cx, cy, 1);
        }
        const VDRunResult result = kernel.Compute();
        if (!result.complete)
            state.SkipWithError("diagram not complete");
        state.PauseTiming();
        // Each half circle counts as one site, so 1000 circles report 2000.
        Counters(state, 2 * circles, &kernel);
        state.counters["segments"] = (double)kernel.Diagram().SegmentCount();
        state.ResumeTiming();
    }
}

} // namespace

// Each pair gets the same argument and so the same input, which makes the two times directly
// comparable; the arcs have no counterpart.
BENCHMARK(BM_Points_Ours)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Points_Boost)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Segments_Ours)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Segments_Boost)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusteredPoints_Ours)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusteredPoints_Boost)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CirclesAsArcs_Ours)->Arg(1000)->Unit(benchmark::kMillisecond);
