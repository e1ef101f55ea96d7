// Polygonising spans: how many polygon points per second the arc and Bezier spans deliver.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"

namespace {

// Tolerances 0.1, 0.01 and 0.001 by the argument 1, 2, 3.
double ToleranceOf(const benchmark::State& state) { return std::pow(10.0, -double(state.range(0))); }

// Passes each point to a callback and keeps none, so no container growth is timed; compare Append,
// which stores them.
void Count(benchmark::State& state, const kdSpan& span)
{
    const double tolerance = ToleranceOf(state);
    int64_t points = 0;
    for (auto _ : state) {
        int64_t delivered = 0;
        span.PolygonizeWith(
            [&](const gePoint3& p, int, int) {
                // Keeps the compiler from dropping the computation of points that nothing else
                // reads.
                benchmark::DoNotOptimize(p);
                ++delivered;
                return true;
            },
            false, tolerance);
        points += delivered;
    }
    // The items are points summed over all iterations, so the reported rate is points per second,
    // whereas the counter below gives the mean per pass.
    state.SetItemsProcessed(points);
    state.counters["points/polygon"] = double(points) / double(state.iterations());
}

void Append(benchmark::State& state, const kdSpan& span)
{
    const double tolerance = ToleranceOf(state);
    std::vector<gePoint2> polyline;
    int64_t points = 0;
    for (auto _ : state) {
        // AppendPolyline adds to the vector, so without this it would grow with each iteration;
        // clearing keeps the capacity, so later passes can reuse the storage.
        polyline.clear();
        points += span.AppendPolyline(polyline, tolerance, true);
        benchmark::DoNotOptimize(polyline.data());
    }
    state.SetItemsProcessed(points);
}

// A semicircle of radius 50.
const kdArcSpan& Arc()
{
    static const kdArcSpan arc(gePoint2(50.0, 0.0), gePoint2(-50.0, 0.0), 1.0);
    return arc;
}

// An S-curve about 100 long.
const kdBezierSpan& Curve()
{
    // The control points mirror each other about (50, 0), so the curve crosses its chord there: at
    // t = 0.5, y = (3 * 60 - 3 * 60) / 8 = 0.
    static const kdBezierSpan curve(gePoint3(0.0, 0.0, 0.0), gePoint3(100.0, 0.0, 0.0), gePoint2(30.0, 60.0),
                                    gePoint2(70.0, -60.0));
    return curve;
}

void BM_ArcPolygonize(benchmark::State& state) { Count(state, Arc()); }
void BM_ArcAppendPolyline(benchmark::State& state) { Append(state, Arc()); }
void BM_BezierPolygonize(benchmark::State& state) { Count(state, Curve()); }
void BM_BezierAppendPolyline(benchmark::State& state) { Append(state, Curve()); }

// One item is one whole length computation, so this rate can't be compared with the points per
// second above.
void BM_ArcLength(benchmark::State& state)
{
    const double tolerance = ToleranceOf(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(Arc().GetLength(tolerance));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Both ends of the range are included, giving three runs each; ToleranceOf reads range(0), so a
// registration needs an argument.
BENCHMARK(BM_ArcPolygonize)->DenseRange(1, 3);
BENCHMARK(BM_ArcAppendPolyline)->DenseRange(1, 3);
BENCHMARK(BM_BezierPolygonize)->DenseRange(1, 3);
BENCHMARK(BM_BezierAppendPolyline)->DenseRange(1, 3);
BENCHMARK(BM_ArcLength)->DenseRange(1, 3);
