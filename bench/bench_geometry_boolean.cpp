// The union of 2,000 overlapping circles (radius 5, centres scattered over a 200 mm square)
// through UnionOfGroup, against Clipper called directly on the same polygons in the same run:
// once the same way (pairs united round by round, even-odd), which shows what the contours, the
// clipper layer and the heap cost on top, and once as a single union of all circles (non-zero),
// the fastest Clipper offers. Compare the rows' times.
//
// Then, at the sizes a user meets, each Boolean against the same Clipper call on the same
// polygons: the union of 100 and 1,000 overlapping circles, and the intersection of two random
// star-shaped polygons of 1,000 and 10,000 vertices. Ours includes turning the contours into
// polygons and the result back into contours; Clipper starts from its integer paths.

#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/GroupBoundaries.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdPolygonClipper.h"
#include "platform/gpcHeap.h"

namespace {

constexpr int kCircles = 2000;
constexpr double kTolerance = 0.001;
// The union polygonises at ten times the contours' tolerance.
constexpr double kPolygonTolerance = 10.0 * kTolerance;

const kdContourGroup& Circles()
{
    static const std::unique_ptr<kdContourGroup> group = [] {
        auto circles = std::make_unique<kdContourGroup>(true);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> at(0.0, 200.0);
        for (int i = 0; i < kCircles; ++i) {
            const double x = at(random), y = at(random);
            circles->AddContour(CreateCircleContour(x, y, 5.0, kTolerance, 0.0));
        }
        return circles;
    }();
    return *group;
}

// The same polygons as the union makes, scaled to Clipper's integers as the clipper layer does.
const ClipperLib::Paths& CirclePaths()
{
    static const ClipperLib::Paths paths = [] {
        const double scale = std::ldexp(1.0, 50 - 8); // coordinates below 2^8
        ClipperLib::Paths all;
        std::vector<gePoint2> points;
        for (const kdContour* contour : Circles().GetContourList()) {
            const int n = contour->GetPolyline(points, kPolygonTolerance);
            ClipperLib::Path path;
            for (int i = 0; i < n; ++i)
                path.emplace_back(std::llround(points[i].x * scale), std::llround(points[i].y * scale));
            all.push_back(std::move(path));
        }
        return all;
    }();
    return paths;
}

void BM_UnionOfGroup_Circles(benchmark::State& state)
{
    const kdContourGroup& circles = Circles();
    for (auto _ : state) {
        std::unique_ptr<kdContourGroup> united = UnionOfGroup(&circles);
        benchmark::DoNotOptimize(united.get());
        state.counters["outlines"] = united ? united->GetCount() : 0;
    }
}
BENCHMARK(BM_UnionOfGroup_Circles)->Unit(benchmark::kMillisecond);

void BM_ClipperDirect_Circles_PairByPair(benchmark::State& state)
{
    const ClipperLib::Paths& paths = CirclePaths();
    for (auto _ : state) {
        std::vector<ClipperLib::Paths> pieces;
        for (const ClipperLib::Path& path : paths)
            pieces.push_back({path});
        while (pieces.size() > 1) {
            std::vector<ClipperLib::Paths> next;
            for (size_t i = 0; i < pieces.size(); i += 2) {
                if (i + 1 == pieces.size()) {
                    next.push_back(std::move(pieces[i]));
                    break;
                }
                ClipperLib::Clipper clipper;
                clipper.StrictlySimple(true);
                clipper.AddPaths(pieces[i], ClipperLib::ptSubject, true);
                clipper.AddPaths(pieces[i + 1], ClipperLib::ptClip, true);
                ClipperLib::Paths both;
                clipper.Execute(ClipperLib::ctUnion, both, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
                next.push_back(std::move(both));
            }
            pieces = std::move(next);
        }
        benchmark::DoNotOptimize(pieces.front().data());
    }
}
BENCHMARK(BM_ClipperDirect_Circles_PairByPair)->Unit(benchmark::kMillisecond);

void BM_ClipperDirect_Circles_AllAtOnce(benchmark::State& state)
{
    const ClipperLib::Paths& paths = CirclePaths();
    for (auto _ : state) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        ClipperLib::Paths united;
        clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        benchmark::DoNotOptimize(united.data());
    }
}
BENCHMARK(BM_ClipperDirect_Circles_AllAtOnce)->Unit(benchmark::kMillisecond);

// --- Circles and random polygons at a user's sizes ---------------------------------------------

// n circles of radius 5 over a square holding them about as densely as the 2,000 above.
std::unique_ptr<kdContourGroup> CirclesOf(int n)
{
    auto circles = std::make_unique<kdContourGroup>(true);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0.0, 200.0 * std::sqrt(n / double(kCircles)));
    for (int i = 0; i < n; ++i) {
        const double x = at(random), y = at(random);
        circles->AddContour(CreateCircleContour(x, y, 5.0, kTolerance, 0.0));
    }
    return circles;
}

// A star-shaped polygon of n vertices at random radii about a centre: simple, with many
// crossings against another of its kind.
std::unique_ptr<kdContourGroup> RandomPolygon(int n, unsigned seed, double cx)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> radius(50.0, 100.0);
    auto contour = std::make_unique<kdContour>(kTolerance);
    gePoint2 first;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.141592653589793 * i / n, r = radius(random);
        const gePoint2 p(cx + r * std::cos(a), r * std::sin(a));
        if (i == 0)
            contour->MoveTo2D(first = p);
        else
            contour->LineTo2D(p);
    }
    contour->LineTo2D(first);
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(std::move(contour));
    return group;
}

ClipperLib::Paths PathsOf(const kdContourGroup& group, double tolerance)
{
    const double scale = std::ldexp(1.0, 50 - 9); // coordinates below 2^9
    ClipperLib::Paths all;
    std::vector<gePoint2> points;
    for (const kdContour* contour : group.GetContourList()) {
        const int n = contour->GetPolyline(points, tolerance);
        ClipperLib::Path path;
        path.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            path.emplace_back(std::llround(points[i].x * scale), std::llround(points[i].y * scale));
        all.push_back(std::move(path));
    }
    return all;
}

void BM_Union_Circles(benchmark::State& state)
{
    const auto circles = CirclesOf(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<kdContourGroup> united = UnionOfGroup(circles.get());
        benchmark::DoNotOptimize(united.get());
        state.counters["outlines"] = united ? united->GetCount() : 0;
    }
}
BENCHMARK(BM_Union_Circles)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Union_CirclesClipper(benchmark::State& state)
{
    const ClipperLib::Paths paths = PathsOf(*CirclesOf(int(state.range(0))), kPolygonTolerance);
    for (auto _ : state) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        ClipperLib::Paths united;
        clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        benchmark::DoNotOptimize(united.data());
    }
}
BENCHMARK(BM_Union_CirclesClipper)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Intersection_Random(benchmark::State& state)
{
    const int n = int(state.range(0));
    const auto a = RandomPolygon(n, 1, 0.0), b = RandomPolygon(n, 2, 20.0);
    for (auto _ : state) {
        gpcHeap heap(1000000, 0, 40, 1000);
        std::unique_ptr<kdContourGroup> both = BooleanOfGroups(a.get(), b.get(), kdBooleanIntersection, kTolerance);
        benchmark::DoNotOptimize(both.get());
        state.counters["contours"] = both ? both->GetCount() : 0;
    }
}
BENCHMARK(BM_Intersection_Random)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Intersection_RandomClipper(benchmark::State& state)
{
    const int n = int(state.range(0));
    const ClipperLib::Paths a = PathsOf(*RandomPolygon(n, 1, 0.0), kTolerance);
    const ClipperLib::Paths b = PathsOf(*RandomPolygon(n, 2, 20.0), kTolerance);
    for (auto _ : state) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(a, ClipperLib::ptSubject, true);
        clipper.AddPaths(b, ClipperLib::ptClip, true);
        ClipperLib::Paths both;
        clipper.Execute(ClipperLib::ctIntersection, both, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        benchmark::DoNotOptimize(both.data());
    }
}
BENCHMARK(BM_Intersection_RandomClipper)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
