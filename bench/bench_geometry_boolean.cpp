// The union of 2,000 overlapping circles (radius 5, centres scattered over a 200 mm square)
// through UnionOfGroup, against Clipper called directly on the same polygons in the same run:
// once the same way (pairs united round by round, even-odd), which shows what the contours, the
// clipper layer and the heap cost on top, and once as a single union of all circles (non-zero),
// the fastest Clipper offers. Compare the rows' times.

#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/GroupBoundaries.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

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

} // namespace
