// Raster paths over a 1 m square region with 200 round islands at a spacing of 0.2 mm (5000 scan
// lines cross the region), in strips per second; beside it, the peer: Clipper clipping the same
// scan lines as open paths against the same region polygonised at the builder's tolerance, which
// finds the scan-line pieces but neither links them nor follows the boundary between them.
#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "calc/creation/krRasterLineData.h"
#include "calc/creation/krRasterPathBuilder.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

namespace {

constexpr double kSide = 1000.0;
constexpr double kSpacing = 0.2;
constexpr double kTolerance = 0.01;
constexpr double kScale = 1e5; // Clipper's integer units per millimetre
constexpr int64_t kStripsInRegion = static_cast<int64_t>(kSide / kSpacing);

// The square with 20 x 10 round islands of radius 15.
const kdContourGroup& Region()
{
    static const std::unique_ptr<kdContourGroup> region = [] {
        auto group = std::make_unique<kdContourGroup>(true);
        auto outer = std::make_unique<kdContour>(kTolerance);
        outer->AddLine2D({0, 0}, {kSide, 0});
        outer->LineTo2D({kSide, kSide});
        outer->LineTo2D({0, kSide});
        outer->LineTo2D({0, 0});
        group->AddContour(std::move(outer));
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 10; ++j) {
                // Rows staggered so that the scan lines meet the islands at every height.
                const double cx = 25.0 + 50.0 * i, cy = 50.0 + 100.0 * j + 2.5 * i;
                auto island = std::make_unique<kdContour>(kTolerance);
                island->AddArc2D({cx + 15, cy}, {cx - 15, cy}, 1.0);
                island->ArcTo2D({cx + 15, cy}, 1.0);
                group->AddContour(std::move(island));
            }
        return group;
    }();
    return *region;
}

// The C library gives freed memory back to the system above a threshold that it raises only
// once a large block has been freed. A benchmark run after one that freed such a block keeps its
// pages from one iteration to the next; the same benchmark first in a fresh process faults them in
// again on every iteration, and took twice as long. Each benchmark here starts from the first
// state, so that the figures do not depend on what ran before them.
void KeepFreedMemory()
{
    void* block = std::malloc(size_t(16) << 20); // above the first threshold, below its ceiling
    benchmark::DoNotOptimize(block);
    std::free(block);
}

void RasterPaths(benchmark::State& state)
{
    KeepFreedMemory();
    const kdContourGroup& region = Region();
    int64_t paths = 0, blocks = 0, spans = 0;
    for (auto _ : state) {
        krRasterPathBuilder builder(const_cast<kdContourGroup*>(&region), false, kTolerance);
        std::unique_ptr<kdContourGroup> result = builder.CreateRasterPaths(kSpacing, 0.0);
        paths = result ? result->GetCount() : 0;
        benchmark::DoNotOptimize(result.get());
        state.PauseTiming();
        blocks = spans = 0;
        for (const auto& line : builder.GetLines())
            for (const auto& block : line->blocks) {
                ++blocks;
                spans += block->SpanCount();
            }
        state.ResumeTiming();
    }
    state.counters["paths"] = static_cast<double>(paths);
    state.counters["pieces"] = static_cast<double>(blocks);
    state.counters["piece_spans"] = static_cast<double>(spans);
    state.SetItemsProcessed(state.iterations() * kStripsInRegion);
}
BENCHMARK(RasterPaths)->Unit(benchmark::kMillisecond);

ClipperLib::IntPoint ToClipper(const gePoint2& p)
{
    return {static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
            static_cast<ClipperLib::cInt>(std::llround(p.y * kScale))};
}

void ClipperOpenLines(benchmark::State& state)
{
    KeepFreedMemory();
    const kdContourGroup& region = Region();
    ClipperLib::Paths polygon;
    std::vector<gePoint2> points;
    for (const kdContour* c : region.GetContourList()) {
        const int n = c->GetPolyline(points, kTolerance);
        ClipperLib::Path path;
        for (int i = 0; i + 1 < n; ++i) // the closing repeat left off
            path.push_back(ToClipper(points[static_cast<size_t>(i)]));
        polygon.push_back(std::move(path));
    }
    geBox2 bounds;
    region.GetBounds(bounds);
    std::vector<std::unique_ptr<krRasterLineData>> lines;
    krRasterLineData::BuildLines(bounds, kSpacing, 0.0, lines);
    ClipperLib::Paths scanLines;
    for (const auto& line : lines)
        scanLines.push_back(
            {ToClipper(line->edgeAStart), ToClipper(line->edgeAStart + line->length * line->direction)});
    size_t pieces = 0;
    for (auto _ : state) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(scanLines, ClipperLib::ptSubject, false);
        clipper.AddPaths(polygon, ClipperLib::ptClip, true);
        ClipperLib::PolyTree tree;
        clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        ClipperLib::Paths open;
        ClipperLib::OpenPathsFromPolyTree(tree, open);
        pieces = open.size();
        benchmark::DoNotOptimize(open.data());
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.SetItemsProcessed(state.iterations() * kStripsInRegion);
}
BENCHMARK(ClipperOpenLines)->Unit(benchmark::kMillisecond);

// Not the peer, but the floor under the builder's own clipping: Clipper alone intersecting the
// region with the alternate strips' rectangles as closed polygons, two operations as the builder
// makes them, without the conversions to and from contours.
void ClipperClosedStrips(benchmark::State& state)
{
    KeepFreedMemory();
    const kdContourGroup& region = Region();
    ClipperLib::Paths polygon;
    std::vector<gePoint2> points;
    for (const kdContour* c : region.GetContourList()) {
        const int n = c->GetPolyline(points, kTolerance);
        ClipperLib::Path path;
        for (int i = 0; i + 1 < n; ++i)
            path.push_back(ToClipper(points[static_cast<size_t>(i)]));
        polygon.push_back(std::move(path));
    }
    geBox2 bounds;
    region.GetBounds(bounds);
    std::vector<std::unique_ptr<krRasterLineData>> lines;
    krRasterLineData::BuildLines(bounds, kSpacing, 0.0, lines);
    ClipperLib::Paths strips[2];
    for (const auto& line : lines) {
        const gePoint2 along = line->length * line->direction;
        if (line->edgeBStart.y < bounds.min.y - kSpacing || line->edgeAStart.y > bounds.max.y + kSpacing)
            continue;
        strips[line->reversed ? 1 : 0].push_back({ToClipper(line->edgeAStart), ToClipper(line->edgeAStart + along),
                                                  ToClipper(line->edgeBStart + along), ToClipper(line->edgeBStart)});
    }
    size_t pieces = 0;
    for (auto _ : state) {
        pieces = 0;
        for (const ClipperLib::Paths& group : strips) {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(group, ClipperLib::ptSubject, true);
            clipper.AddPaths(polygon, ClipperLib::ptClip, true);
            ClipperLib::Paths solution;
            clipper.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
            pieces += solution.size();
            benchmark::DoNotOptimize(solution.data());
        }
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.SetItemsProcessed(state.iterations() * kStripsInRegion);
}
BENCHMARK(ClipperClosedStrips)->Unit(benchmark::kMillisecond);

} // namespace
