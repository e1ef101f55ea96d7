// The contour against its peers in one run: Boost.Geometry, GEOS (prepared geometry) and a
// plain loop over a flat array of the same points, at 1,000 and 1,000,000 spans. Compare the
// times of rows with the same fixture and size; the memory row reports bytes per span.

#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchShapes.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourIndex.h"
#include "geometry/kdLineSpan.h"

namespace {

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<double>;
using BoostPolygon = bg::model::polygon<BoostPoint, false, true>; // anticlockwise, closed
using BoostLine = bg::model::linestring<BoostPoint>;

using bench_shapes::RingPoint;

// One context serves every GEOS call here. It is made on first use and lives until the program
// ends, as do the geometries made with it.
GEOSContextHandle_t Geos()
{
    static GEOSContextHandle_t handle = GEOS_init_r();
    return handle;
}

// One ring in every form.
struct Ring {
    // This contour is never asked for its containment index; rows that need one, or that drop
    // caches, work on a clone, because the linear rows share this object.
    std::unique_ptr<kdContour> contour;
    std::vector<gePoint2> flat; // closed: the first point again at the end
    BoostPolygon boost;
    // The prepared geometry refers to this one, so it has to stay alive as long as prepared is
    // used.
    GEOSGeometry* geos = nullptr;
    const GEOSPreparedGeometry* prepared = nullptr;
    // RunInside masks its counter with 1023, so the number of probes must stay 1024.
    std::vector<gePoint2> probes; // query points, about half of them inside
};

const Ring& RingOf(int n)
{
    static std::map<int, std::unique_ptr<Ring>> rings;
    // operator[] inserts a null pointer for a new size, so null means not built yet. The reference
    // lets the code below fill the map's own slot, and the Ring on the heap keeps its address when
    // other sizes are added.
    std::unique_ptr<Ring>& ring = rings[n];
    if (ring)
        return *ring;
    ring = std::make_unique<Ring>();
    ring->contour = std::make_unique<kdContour>(0.001);
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(Geos(), n + 1, 2);
    // n + 1 points make n spans, since the first only moves. All forms get the same coordinates,
    // so the rows differ only in how they store and walk them.
    for (int i = 0; i <= n; ++i) {
        const gePoint2 p = RingPoint(i, n);
        i == 0 ? ring->contour->MoveTo2D(p) : ring->contour->LineTo2D(p);
        ring->flat.push_back(p);
        ring->boost.outer().emplace_back(p.x, p.y);
        GEOSCoordSeq_setXY_r(Geos(), sequence, i, p.x, p.y);
    }
    // The contour's queries run over its polygon, made once as by any first query.
    ring->contour->GetPolylineLength();
    // The linear ring takes ownership of the sequence and the polygon takes the linear ring, so
    // neither is freed here. GEOS accepts a linear ring only if its last point equals its first.
    // The null and 0 mean no holes.
    ring->geos = GEOSGeom_createPolygon_r(Geos(), GEOSGeom_createLinearRing_r(Geos(), sequence), nullptr, 0);
    ring->prepared = GEOSPrepare_r(Geos(), ring->geos);
    // A fixed seed and a generator local to the call give every ring size the same probes. The
    // square reaches a little past the ring, so both answers occur.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-1100.0, 1100.0);
    for (int i = 0; i < 1024; ++i)
        ring->probes.emplace_back(coordinate(random), coordinate(random));
    return *ring;
}

// --- The flat-array loops: the contour's arithmetic over a plain array ---------------------------

bool FlatInside(const std::vector<gePoint2>& points, const gePoint2& t)
{
    // Even-odd rule: each edge that crosses the horizontal line through t to the right of t flips
    // the answer. No edge is added from the last point to the first, so the array must be closed,
    // and it must not be empty.
    bool inside = false;
    gePoint2 a = points[0];
    for (size_t i = 1; i < points.size(); ++i) {
        const gePoint2 b = points[i];
        // The lower end of an edge counts and the upper does not, so a vertex shared by two edges
        // is not counted twice on the way through. A horizontal edge fails both tests, which keeps
        // a.y - b.y from being zero. For a = (2,0), b = (4,2), t = (1,1) the crossing is at 4 +
        // (-2)(-1)/(-2) = 3, right of 1, so the answer flips.
        if (((t.y >= b.y && a.y > t.y) || (t.y >= a.y && t.y < b.y)) &&
            b.x + (a.x - b.x) * (t.y - b.y) / (a.y - b.y) > t.x)
            inside = !inside;
        a = b;
    }
    return inside;
}

double FlatArea(const std::vector<gePoint2>& points)
{
    // Sums the signed trapezoids between each edge and the x axis; anticlockwise is positive. In
    // the unit square from (0,0) by way of (1,0), only the top edge counts: (1 + 1) * (1 - 0) *
    // 0.5 = 1.
    double sum = 0.0;
    for (size_t i = 1; i < points.size(); ++i)
        sum += (points[i].y + points[i - 1].y) * (points[i - 1].x - points[i].x) * 0.5;
    return sum;
}

geBox2 FlatBounds(const std::vector<gePoint2>& points)
{
    // Starting from the first point avoids sentinel values but needs a non-empty array.
    gePoint2 low = points[0], high = points[0];
    for (const gePoint2& p : points) {
        low.x = std::min(low.x, p.x);
        low.y = std::min(low.y, p.y);
        high.x = std::max(high.x, p.x);
        high.y = std::max(high.y, p.y);
    }
    return geBox2(low, high);
}

// --- Point in contour ---------------------------------------------------------------------------

template <class Inside> void RunInside(benchmark::State& state, const Ring& ring, Inside inside)
{
    size_t k = 0;
    int found = 0;
    for (auto _ : state) {
        // The mask wraps the counter from 1023 back to 0, so the probes are reused in the same
        // order without a division.
        found += inside(ring.probes[k++ & 1023]);
        // Makes the compiler assume that memory has changed, so it cannot carry results over from
        // one pass to the next.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(found);
    // kAvgIterations divides by the iterations, giving the share of probes found inside. Rows run
    // different numbers of iterations, so their shares need agree only over whole rounds of 1024
    // probes.
    state.counters["inside"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

void BM_Inside_Contour(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    RunInside(state, ring, [&](const gePoint2& p) { return ring.contour->IsPointInside(p); });
}

void BM_Inside_Flat(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    RunInside(state, ring, [&](const gePoint2& p) { return FlatInside(ring.flat, p); });
}

void BM_Inside_Boost(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    // within treats the boundary as outside, as does the GEOS contains test below.
    RunInside(state, ring, [&](const gePoint2& p) { return bg::within(BoostPoint(p.x, p.y), ring.boost); });
}

// The contour's index, against a separate ring so that the linear rows above stay linear.
void BM_Inside_ContourIndex(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    // The library may call this function several times to settle the iteration count, so the
    // indexed clone is kept per size.
    static std::map<int, std::unique_ptr<kdContour>> indexed;
    std::unique_ptr<kdContour>& contour = indexed[state.range(0)];
    if (!contour) {
        contour = ring.contour->Clone();
        // Builds the index ahead of the loop, so the queries do not pay for it.
        contour->GetContainmentIndex();
    }
    RunInside(state, ring, [&](const gePoint2& p) { return contour->IsPointInside(p); });
}

void BM_Inside_GeosPrepared(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    RunInside(state, ring, [&](const gePoint2& p) {
        // A point geometry is made and freed for each query, and that cost is part of this row's
        // time.
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(Geos(), p.x, p.y);
        // GEOS returns 1 for true, 0 for false and 2 for an exception, so a failed call counts as
        // outside.
        const bool inside = GEOSPreparedContains_r(Geos(), ring.prepared, point) == 1;
        GEOSGeom_destroy_r(Geos(), point);
        return inside;
    });
}

// Building the index, once per contour change.
void BM_IndexBuild(benchmark::State& state)
{
    // A clone, because the invalidation below would otherwise strip the shared ring of the polygon
    // that other rows expect to be ready.
    auto contour = RingOf(state.range(0)).contour->Clone();
    for (auto _ : state) {
        // Dropping the caches in the loop means that whatever the index needs from them is made
        // again inside the timing.
        contour->InvalidateCaches();
        benchmark::DoNotOptimize(contour->GetContainmentIndex());
    }
}

// GEOS builds its index on the first query of a prepared geometry.
void BM_IndexBuild_Geos(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    for (auto _ : state) {
        // Prepared anew on each pass, since one already queried would have its index.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(Geos(), ring.geos);
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(Geos(), 10.0, 20.0);
        benchmark::DoNotOptimize(GEOSPreparedContains_r(Geos(), prepared, point));
        GEOSGeom_destroy_r(Geos(), point);
        // Frees only the prepared form; the geometry beneath it belongs to the shared ring.
        GEOSPreparedGeom_destroy_r(Geos(), prepared);
    }
}

// --- Signed area and bounds ---------------------------------------------------------------------

void BM_Area_Contour(benchmark::State& state)
{
    // No cache is dropped between passes here, in contrast to BM_Area_ContourAfterEdit.
    const Ring& ring = RingOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ring.contour->ComputeSignedArea());
}

void BM_Area_Flat(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(FlatArea(ring.flat));
}

void BM_Area_Boost(benchmark::State& state)
{
    // The polygon type is declared anticlockwise, so bg::area is positive for such a ring, the
    // same sign as FlatArea gives.
    const Ring& ring = RingOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(bg::area(ring.boost));
}

// After an edit: the polygon is made again from the spans.
void BM_Area_ContourAfterEdit(benchmark::State& state)
{
    auto contour = RingOf(state.range(0)).contour->Clone();
    for (auto _ : state) {
        contour->InvalidateCaches();
        benchmark::DoNotOptimize(contour->GetSignedArea());
    }
}

void BM_Bounds_Contour(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ring.contour->ComputeBounds());
}

void BM_Bounds_Flat(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(FlatBounds(ring.flat));
}

void BM_Bounds_Boost(benchmark::State& state)
{
    const Ring& ring = RingOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(bg::return_envelope<bg::model::box<BoostPoint>>(ring.boost));
}

// After an edit the bounds walk the spans (they do not make the polygon).
void BM_Bounds_ContourAfterEdit(benchmark::State& state)
{
    // A clone again, to leave the shared ring's caches alone.
    auto contour = RingOf(state.range(0)).contour->Clone();
    for (auto _ : state) {
        contour->InvalidateCaches();
        benchmark::DoNotOptimize(contour->GetBounds());
    }
}

// --- Polygonising arcs --------------------------------------------------------------------------

constexpr double kArcTolerance = 0.0001;
// As a bulge b sweeps 4 * atan(b), this one turns through about 0.79 radians, or 45 degrees.
constexpr double kArcBulge = 0.2;

struct FlatArc {
    gePoint2 start, end;
    double bulge;
};

// A ring of n arcs (1,000 or 1,000,000).
const kdContour& ArcRing(int n)
{
    static std::map<int, std::unique_ptr<kdContour>> rings;
    std::unique_ptr<kdContour>& ring = rings[n];
    if (!ring) {
        // The contour's own tolerance equals the one passed to the other arc rows, so the cache
        // fill, which is given none, works to the same fineness.
        ring = std::make_unique<kdContour>(kArcTolerance);
        ring->MoveTo2D(RingPoint(0, n));
        for (int i = 1; i <= n; ++i)
            ring->ArcTo2D(RingPoint(i, n), kArcBulge);
    }
    return *ring;
}

// The arc's polygonising written out over a flat record: the interval count from the angular
// step whose chord strays the tolerance, then points evenly spaced in angle.
void FlatPolygonize(const FlatArc& arc, double tolerance, std::vector<gePoint2>& out)
{
    const gePoint2 d = arc.end - arc.start;
    const double b = arc.bulge, bb = b * b;
    const double sweep = 4.0 * std::atan(std::fabs(b));
    // Half the chord over the sine of half the sweep. With a chord of 10 and a bulge of 0.2 that
    // is 5 / 0.3846 = 13. The bulge must not be 0, as this line and uFromC would then divide by
    // zero.
    const double r = 0.5 * d.length() / std::sin(0.5 * sweep);
    int intervals = 1;
    // A tolerance above the radius leaves one interval, the bare chord, and keeps the acos
    // argument from falling below -1. For radius 13 and tolerance 0.0001 the step is about
    // 0.00784, so a sweep of 0.7896 gives ceil(100.65) = 101 intervals. No step exceeds 0.157
    // radians.
    if (tolerance <= r)
        intervals = int(std::ceil(sweep / std::min(2.0 * std::acos((r - tolerance) / r), 0.15707963267948966)));
    // Half the angular step, signed like the bulge. The pair (c, b * u) is turned by this angle
    // from one point to the next, so sine and cosine are computed once per arc and not once per
    // point.
    const double step = 2.0 * std::atan(b) / intervals;
    const double cosStep = std::cos(step), sinStep = std::sin(step);
    const double uFromC = sinStep / b, cFromU = sinStep * b;
    // c = 1, u = -1 stands for the start of the arc and c = u = 1 for its end; u = 0 is the
    // middle.
    double c = 1.0, u = -1.0;
    for (int k = 1; k < intervals; ++k) {
        // Held apart because the line for u still needs the old c.
        const double nextC = c * cosStep - u * cFromU;
        u = u * cosStep + c * uFromC;
        c = nextC;
        const double sum = c + u;
        const double along = sum * (c + bb * u);
        const double across = b * (c - u) * sum;
        // In exact arithmetic the divisor stays 1 + bb; dividing by its current value cancels any
        // drift in length from the repeated turning. In the middle, where u = 0, along * scale is
        // 0.5 and across * scale is b / 2, so a chord from (0,0) to (10,0) with bulge 0.2 passes
        // through (5,-1).
        const double scale = 0.5 / (c * c + bb * u * u);
        out.emplace_back(arc.start.x + (along * d.x + across * d.y) * scale,
                         arc.start.y + (along * d.y - across * d.x) * scale);
    }
    // The end is copied and not computed, so neighbouring arcs meet exactly. The start is left to
    // the caller, hence an arc adds as many points as it has intervals.
    out.push_back(arc.end);
}

void BM_PolygonizeArcs_Contour(benchmark::State& state)
{
    const kdContour& ring = ArcRing(int(state.range(0)));
    std::vector<gePoint2> points;
    for (auto _ : state) {
        // clear keeps the capacity, so passes after the first need not grow the array.
        points.clear();
        ring.PolygonizeWith(
            [&points](const gePoint3& p, int position, const kdSpan*, int) {
                // The first point of a span repeats the end of the one before, so it is kept only
                // when the array is empty. This gives the same layout as BM_PolygonizeArcs_Flat:
                // one start, then each arc's later points.
                if (position != kdSpan::PositionFirst || points.empty())
                    points.emplace_back(p.x, p.y);
                return true;
            },
            false, kArcTolerance);
        benchmark::DoNotOptimize(points.data());
    }
    // Compare this with the flat row's counter: times are comparable only if both make about the
    // same number of points.
    state.counters["points"] = static_cast<double>(points.size());
}

// The cache fill: the same walk into the contour's own array.
void BM_PolygonizeArcs_ContourFill(benchmark::State& state)
{
    auto ring = ArcRing(int(state.range(0))).Clone();
    for (auto _ : state) {
        ring->InvalidateCaches();
        // Asking for the length makes the contour fill its polygon, which is the work being timed.
        benchmark::DoNotOptimize(ring->GetPolylineLength());
    }
}

void BM_PolygonizeArcs_Flat(benchmark::State& state)
{
    std::vector<FlatArc> arcs;
    for (const kdSpan* span : ArcRing(int(state.range(0))).GetSpanList()) {
        // The cast is unchecked and holds because ArcRing adds its spans only through ArcTo2D.
        const auto& arc = static_cast<const kdArcSpan&>(*span);
        arcs.push_back({{arc.GetStart().x, arc.GetStart().y}, {arc.GetEnd().x, arc.GetEnd().y}, arc.GetBulge()});
    }
    std::vector<gePoint2> points;
    for (auto _ : state) {
        points.clear();
        // Pushed once for the whole ring, as FlatPolygonize never writes an arc's start.
        points.push_back(arcs.front().start);
        for (const FlatArc& arc : arcs)
            FlatPolygonize(arc, kArcTolerance, points);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
}

// --- Building and freeing -----------------------------------------------------------------------

void BM_BuildFree_Contour(benchmark::State& state)
{
    const std::vector<gePoint2>& points = RingOf(state.range(0)).flat;
    for (auto _ : state) {
        // Declared inside the loop, so its destruction is timed along with the building.
        kdContour contour(0.001);
        contour.MoveTo2D(points[0]);
        for (size_t i = 1; i < points.size(); ++i)
            contour.LineTo2D(points[i]);
        benchmark::DoNotOptimize(contour.GetSpanCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuildFree_Vector(benchmark::State& state)
{
    const std::vector<gePoint2>& points = RingOf(state.range(0)).flat;
    for (auto _ : state) {
        // No reserve, so the cost of growing is included, as the points arrive one at a time in
        // the contour row too.
        std::vector<gePoint2> copy;
        for (const gePoint2& p : points)
            copy.push_back(p);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// --- Memory ---------------------------------------------------------------------------------------

// Bytes per span: the span and its list node (pool blocks of their sizes), the polygon and the
// index; the flat array and Boost's ring hold 16 bytes a point.
void BM_MemoryPerSpan(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // A clone, so that asking for the index below does not give the shared ring one.
    auto contour = RingOf(n).contour->Clone();
    for (auto _ : state)
        benchmark::DoNotOptimize(contour->GetSpanCount());
    // Rounds up to a multiple of 8, for example 20 to (27 / 8) * 8 = 24.
    auto rounded = [](size_t size) { return double((size + 7) / 8 * 8); };
    // Worked out from the type sizes, not measured; three pointers stand for the list node.
    const double spans = rounded(sizeof(kdLineSpan)) + rounded(3 * sizeof(void*));
    // The order matters: the cache is read with the polygon alone, then again with the index
    // added, and the difference is the index's share. Asking for the index first would count it as
    // polygon.
    contour->GetPolylineLength();
    const double polygon = double(contour->GetCacheMemoryUsed()) / n;
    contour->GetContainmentIndex();
    const double index = double(contour->GetCacheMemoryUsed()) / n - polygon;
    state.counters["spans"] = spans;
    state.counters["polygon"] = polygon;
    state.counters["index"] = index;
    state.counters["total"] = spans + polygon + index;
}

// --- Reduction (kept ahead of both peers) -----------------------------------------------------

struct Noisy {
    std::unique_ptr<kdContour> contour;
    BoostLine boost;
    GEOSGeometry* geos = nullptr;
};

const Noisy& NoisyLine()
{
    // Built once from a single set of points, so the three reductions work on identical input.
    static const std::unique_ptr<Noisy> line = [] {
        auto noisy = std::make_unique<Noisy>();
        noisy->contour = std::make_unique<kdContour>(0.001);
        const std::vector<gePoint2> points = bench_shapes::NoisyPoints(1000000);
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(Geos(), points.size(), 2);
        for (size_t i = 0; i < points.size(); ++i) {
            i == 0 ? noisy->contour->MoveTo2D(points[i]) : noisy->contour->LineTo2D(points[i]);
            noisy->boost.emplace_back(points[i].x, points[i].y);
            GEOSCoordSeq_setXY_r(Geos(), sequence, i, points[i].x, points[i].y);
        }
        // The line string takes ownership of the sequence.
        noisy->geos = GEOSGeom_createLineString_r(Geos(), sequence);
        return noisy;
    }();
    return *line;
}

void BM_Reduce_Contour(benchmark::State& state)
{
    const Noisy& line = NoisyLine();
    int kept = 0;
    for (auto _ : state) {
        auto reduced = line.contour->CreateReduced(0.05);
        kept = reduced ? reduced->GetSpanCount() : 0;
    }
    // This counts spans, while the Boost and GEOS rows count points, so an equal result shows here
    // as one less.
    state.counters["kept"] = kept;
}

void BM_Reduce_BoostSimplify(benchmark::State& state)
{
    const Noisy& line = NoisyLine();
    size_t kept = 0;
    for (auto _ : state) {
        // A new output line on each pass, so its allocation and release are part of the time, as
        // they are for the GEOS result.
        BoostLine simplified;
        bg::simplify(line.boost, simplified, 0.05);
        kept = simplified.size();
    }
    state.counters["kept"] = static_cast<double>(kept);
}

void BM_Reduce_GeosSimplify(benchmark::State& state)
{
    const Noisy& line = NoisyLine();
    int kept = 0;
    for (auto _ : state) {
        GEOSGeometry* simplified = GEOSSimplify_r(Geos(), line.geos, 0.05);
        kept = GEOSGeomGetNumPoints_r(Geos(), simplified);
        GEOSGeom_destroy_r(Geos(), simplified);
    }
    state.counters["kept"] = kept;
}

} // namespace

// The two arguments reach each function as state.range(0), the number of spans. RingOf and ArcRing
// build a size on its first use and keep it for the rows that follow.
#define CALVORA_BOTH_SIZES(name, unit) BENCHMARK(name)->Arg(1000)->Arg(1000000)->Unit(benchmark::unit)

CALVORA_BOTH_SIZES(BM_Inside_Contour, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Inside_Flat, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Inside_Boost, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Inside_ContourIndex, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Inside_GeosPrepared, kMicrosecond);
CALVORA_BOTH_SIZES(BM_IndexBuild, kMillisecond);
CALVORA_BOTH_SIZES(BM_IndexBuild_Geos, kMillisecond);
CALVORA_BOTH_SIZES(BM_Area_Contour, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Area_Flat, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Area_Boost, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Area_ContourAfterEdit, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Bounds_Contour, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Bounds_Flat, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Bounds_Boost, kMicrosecond);
CALVORA_BOTH_SIZES(BM_Bounds_ContourAfterEdit, kMicrosecond);
CALVORA_BOTH_SIZES(BM_PolygonizeArcs_Contour, kMicrosecond);
CALVORA_BOTH_SIZES(BM_PolygonizeArcs_ContourFill, kMicrosecond);
CALVORA_BOTH_SIZES(BM_PolygonizeArcs_Flat, kMicrosecond);
CALVORA_BOTH_SIZES(BM_BuildFree_Contour, kMicrosecond);
CALVORA_BOTH_SIZES(BM_BuildFree_Vector, kMicrosecond);
CALVORA_BOTH_SIZES(BM_MemoryPerSpan, kNanosecond);
// The reduction rows take no size, because NoisyLine is fixed at 1,000,000 points.
BENCHMARK(BM_Reduce_Contour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce_BoostSimplify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce_GeosSimplify)->Unit(benchmark::kMillisecond);
