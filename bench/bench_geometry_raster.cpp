// Closed contours filled into a 1-bit mask: 100 glyph-like outlines (a curved outer boundary
// with one or two round counters each) over a 4000 x 4000 grid of unit cells. Measured against
// the two fills it replaces or could be replaced by, on the same cells and the same polygons:
// - the per-cell fill with the containment index that the split of the component under edit
//   used (every cell centre asked of every contour, even-odd), on one thread;
// - a straightforward per-row crossing loop (every row against every edge, sorted, filled).
// Each peer's mask is compared with the rasteriser's; the counter "differ" is the number of
// cells in which they disagree, "set" the number of cells inside.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "geometry/ContourRasterising.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

namespace {

constexpr int kCells = 4000;
// Half the mean cell size: the tolerance the rasteriser polygonises at, given to the contours
// too so that the containment index asks the same polygons.
constexpr double kTolerance = 0.5;

// A closed outline of eight Beziers round (cx, cy), its radius wavering between r and 1.3 r.
std::unique_ptr<kdContour> Blob(double cx, double cy, double r, int seed)
{
    auto blob = std::make_unique<kdContour>(0, kTolerance);
    constexpr int n = 8;
    auto at = [&](int i) {
        const double a = 2 * M_PI * (i % n) / n;
        const double radius = r * (1.0 + 0.15 * (1 + std::sin(3.1 * (i % n) + seed)));
        return gePoint2(cx + radius * std::cos(a), cy + radius * std::sin(a));
    };
    for (int i = 0; i < n; ++i) {
        const gePoint2 a = at(i), b = at(i + 1);
        const gePoint2 ta(-(a.y - cy), a.x - cx), tb(-(b.y - cy), b.x - cx);
        const double k = 0.26;
        blob->AddBezier2D(a, b, a + ta * k, b - tb * k);
    }
    return blob;
}

kdContourGroup& Glyphs()
{
    static const std::unique_ptr<kdContourGroup> glyphs = [] {
        auto group = std::make_unique<kdContourGroup>(true);
        const double pitch = kCells / 10.0;
        for (int i = 0; i < 100; ++i) {
            const double cx = (i % 10 + 0.5) * pitch + 7.3, cy = (i / 10 + 0.5) * pitch - 4.1;
            group->AddContour(Blob(cx, cy, 0.33 * pitch, i));
            if (i % 3 == 0) {
                group->AddContour(CreateCircleContour(cx, cy + 0.12 * pitch, 0.09 * pitch, kTolerance, 0.0));
                group->AddContour(CreateCircleContour(cx, cy - 0.14 * pitch, 0.1 * pitch, kTolerance, 0.0));
            } else {
                group->AddContour(CreateCircleContour(cx + 3, cy, 0.16 * pitch, kTolerance, 0.0));
            }
        }
        return group;
    }();
    return *glyphs;
}

const geBox2 kBox(gePoint2(0, 0), gePoint2(kCells, kCells));

const utMonoBitmap& Reference()
{
    static const utMonoBitmap mask = [] {
        utMonoBitmap m;
        InitMonoBitmap(m, kCells, kCells);
        RasteriseContourGroup(&m, kBox, &Glyphs());
        return m;
    }();
    return mask;
}

double Differ(const utMonoBitmap& mask)
{
    const utMonoBitmap& reference = Reference();
    int64_t differ = 0;
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c)
            differ += mask.IsSet(c, r) != reference.IsSet(c, r);
    return static_cast<double>(differ);
}

void Report(benchmark::State& state, const utMonoBitmap& mask)
{
    state.SetItemsProcessed(state.iterations() * int64_t(kCells) * kCells);
    state.counters["contours"] = Glyphs().GetCount();
    state.counters["differ"] = Differ(mask);
    int64_t set = 0;
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c)
            set += mask.IsSet(c, r);
    state.counters["set"] = static_cast<double>(set);
}

void BM_RasteriseContourGroup(benchmark::State& state)
{
    utMonoBitmap mask;
    InitMonoBitmap(mask, kCells, kCells);
    for (auto _ : state) {
        mask.Clear();
        benchmark::DoNotOptimize(RasteriseContourGroup(&mask, kBox, &Glyphs()));
        benchmark::ClobberMemory();
    }
    Report(state, mask);
}

// The split's former fill, on one thread: every cell centre against every contour.
void BM_PerCellContainmentPeer(benchmark::State& state)
{
    std::vector<const kdContour*> closed(Glyphs().GetContourList().begin(), Glyphs().GetContourList().end());
    for (const kdContour* contour : closed)
        contour->GetContainmentIndex();
    utMonoBitmap mask;
    InitMonoBitmap(mask, kCells, kCells);
    for (auto _ : state) {
        mask.Clear();
        for (int r = 0; r < kCells; ++r)
            for (int c = 0; c < kCells; ++c) {
                const gePoint2 point(c + 0.5, r + 0.5);
                bool inside = false;
                for (const kdContour* contour : closed)
                    inside ^= contour->IsPointInside(point);
                if (inside)
                    mask.Set(c, r);
            }
        benchmark::ClobberMemory();
    }
    Report(state, mask);
}

// Every row against every edge of the same polygons.
void BM_PerRowCrossingPeer(benchmark::State& state)
{
    std::vector<std::vector<gePoint2>> polygons;
    for (const kdContour* contour : Glyphs().GetContourList()) {
        std::vector<gePoint2> points;
        points.resize(static_cast<size_t>(contour->GetPolyline(points, kTolerance)));
        polygons.push_back(std::move(points));
    }
    utMonoBitmap mask;
    InitMonoBitmap(mask, kCells, kCells);
    std::vector<double> crossings;
    for (auto _ : state) {
        mask.Clear();
        for (int r = 0; r < kCells; ++r) {
            const double y = r + 0.5;
            crossings.clear();
            for (const auto& polygon : polygons)
                for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
                    const gePoint2& a = polygon[j];
                    const gePoint2& b = polygon[i];
                    if ((a.y <= y) != (b.y <= y))
                        crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
                }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
                const int first = std::max(0, static_cast<int>(std::ceil(crossings[k] - 0.5)));
                const int last = std::min(kCells, static_cast<int>(std::ceil(crossings[k + 1] - 0.5)));
                for (int c = first; c < last; ++c)
                    mask.Set(c, r);
            }
        }
        benchmark::ClobberMemory();
    }
    Report(state, mask);
}

BENCHMARK(BM_RasteriseContourGroup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PerCellContainmentPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PerRowCrossingPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
