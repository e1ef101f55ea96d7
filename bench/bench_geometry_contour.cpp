// Speed of the contour's passes over its spans: polygonising, area, containment and reduction.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "bench/BenchShapes.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdEnvelopeDistorter.h"

namespace {

// Both rings and the noisy polyline are built from this count, and each row but BM_EnvelopeSides
// reports items per second as spans per second.
constexpr int kSpans = 1000000;

// A closed wavy ring of line spans (or arcs), radius about 1000.
std::unique_ptr<kdContour> Ring(int spans, bool arcs)
{
    auto ring = std::make_unique<kdContour>(0.001);
    auto at = [spans](int i) { return bench_shapes::RingPoint(i, spans); };
    ring->MoveTo2D(at(0));
    // The loop includes i == spans, so a ring of n spans takes n + 1 points, the last closing it.
    for (int i = 1; i <= spans; ++i)
        arcs ? ring->ArcTo2D(at(i), 0.01) : ring->LineTo2D(at(i));
    return ring;
}

kdContour& LineRing()
{
    // Built on the first call and shared from then on; callers fetch it before their timed loop,
    // so the build is not measured.
    static const std::unique_ptr<kdContour> ring = Ring(kSpans, false);
    return *ring;
}

kdContour& ArcRing()
{
    static const std::unique_ptr<kdContour> ring = Ring(kSpans, true);
    return *ring;
}

void BM_Polygonize(benchmark::State& state, const kdContour& contour)
{
    for (auto _ : state) {
        // The sum gives the callback a result that DoNotOptimize keeps alive; otherwise the
        // compiler could drop the work. No points are stored here, unlike in BM_Polyline.
        double sum = 0.0;
        contour.PolygonizeWith(
            [&sum](const gePoint3& p, int, const kdSpan*, int) {
                sum += p.x;
                return true;
            },
            false, contour.GetTolerance());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * contour.GetSpanCount());
}

void BM_Polyline(benchmark::State& state)
{
    const kdContour& contour = LineRing();
    std::vector<gePoint2> points;
    for (auto _ : state)
        benchmark::DoNotOptimize(contour.GetPolyline(points, contour.GetTolerance()));
    state.SetItemsProcessed(state.iterations() * contour.GetSpanCount());
}

// A cached value recomputed from the spans on every pass.
template <class Query> void BM_Recompute(benchmark::State& state, kdContour& contour, Query query)
{
    // The invalidation sits inside the timed loop, since without it later passes would only read
    // the cached value. It acts on the shared ring, hence the non-const reference.
    for (auto _ : state) {
        contour.InvalidateCaches();
        benchmark::DoNotOptimize(query(contour));
    }
    state.SetItemsProcessed(state.iterations() * contour.GetSpanCount());
}

// Free functions around the getters, so that BENCHMARK_CAPTURE can pass them as the query.
double SignedArea(const kdContour& c) { return c.GetSignedArea(); }
geBox2 Bounds(const kdContour& c) { return c.GetBounds(); }

void BM_PointInside(benchmark::State& state)
{
    const kdContour& contour = LineRing();
    // Asked for before the loop so that a box dropped by an earlier BM_Recompute row is made again
    // outside the timing.
    contour.GetBounds();
    bool inside = false;
    for (auto _ : state) {
        inside = contour.IsPointInside({10.0, 20.0});
        benchmark::DoNotOptimize(inside);
    }
    // Checked once after the loop, so the test adds nothing to the measured passes.
    if (!inside)
        state.SkipWithError("the centre should be inside");
    state.SetItemsProcessed(state.iterations() * contour.GetSpanCount());
}

// A long, gently wandering polyline with noise well below the reduction tolerance.
const kdContour& NoisyPolyline()
{
    static const std::unique_ptr<kdContour> line = [] {
        auto c = std::make_unique<kdContour>(0.001);
        const std::vector<gePoint2> points = bench_shapes::NoisyPoints(kSpans);
        // The first point only sets the position, so n points give n - 1 spans.
        c->MoveTo2D(points[0]);
        for (size_t i = 1; i < points.size(); ++i)
            c->LineTo2D(points[i]);
        return c;
    }();
    return *line;
}

void BM_Reduce(benchmark::State& state)
{
    const kdContour& contour = NoisyPolyline();
    int kept = 0;
    for (auto _ : state) {
        auto reduced = contour.CreateReduced(0.05);
        // A null result counts as 0 spans kept.
        kept = reduced ? reduced->GetSpanCount() : 0;
        benchmark::DoNotOptimize(reduced);
    }
    state.counters["kept"] = kept;
    state.SetItemsProcessed(state.iterations() * contour.GetSpanCount());
}

// One move almost all the way round the ring: the carriage steps from span to span.
void BM_CarriageMove(benchmark::State& state)
{
    const kdContour& contour = LineRing();
    // Stopping at 0.999 of the length keeps the move short of a full turn, and the length is found
    // outside the timing.
    const double distance = 0.999 * contour.GetPolylineLength();
    for (auto _ : state) {
        // A new carriage on each pass repeats the same move from the same place; a kept one would
        // carry its position over.
        kdContourCarriage carriage(0, 0.0);
        benchmark::DoNotOptimize(carriage.Move(&contour, distance));
    }
    state.SetItemsProcessed(state.iterations() * contour.GetSpanCount());
}

// The sides of an envelope of four quarter arcs whose fine tolerance flattens each of them into
// thousands of lines.
void BM_EnvelopeSides(benchmark::State& state)
{
    // On a radius of 1000, a chord straying 1e-6 spans 2 * acos(1 - 1e-9), about 8.9e-5 radians,
    // so a quarter turn needs about 17,600 lines.
    const std::unique_ptr<kdContour> circle = CreateCircleContour(0, 0, 1000, 1e-6, 0);
    for (auto _ : state) {
        kdEnvelopeDistorter distorter(circle.get(), {0, 1, 2, 3}, 100);
        if (!distorter.HasEnvelope())
            state.SkipWithError("the sides should be built");
    }
}

} // namespace

// The macro wraps its arguments in a lambda, so LineRing() is called when the row runs and not at
// registration.
BENCHMARK_CAPTURE(BM_Polygonize, lines, LineRing())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Polygonize, arcs, ArcRing())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polyline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recompute, area_lines, LineRing(), SignedArea)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recompute, area_arcs, ArcRing(), SignedArea)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recompute, bounds_lines, LineRing(), Bounds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recompute, bounds_arcs, ArcRing(), Bounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointInside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarriageMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeSides)->Unit(benchmark::kMillisecond);
