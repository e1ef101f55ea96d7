// Offsets against Clipper's and GEOS's on the same shapes, in one run so that the rows compare:
// - pockets: a 500 mm square with 25 or 100 round holes of radius 10, offset inward by 2 mm pass
//   after pass until nothing is left. Ours keeps the holes as arcs (Arcs) or is given them as
//   64-gons (Gons); the peers take the 64-gons, each pass offset from the input.
// - glyph-like contours, 1,000 or 10,000 (letters with round sides, holes and dots), offset
//   outward by 1 mm. The peers take our contours polygonised at the working tolerance.
// Counters: contours made (and passes for the pockets).

#include <benchmark/benchmark.h>

#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"

namespace {

constexpr double kClipperScale = 1e4; // 0.1 micrometre
constexpr double kWorkingTolerance = 0.05;
constexpr double kPocketStep = 2;
constexpr double kGlyphDistance = 1;
constexpr int kGonCorners = 64;

void Quiet()
{
    SetMetric(true);
    kdProgress::SetSuppressed(true);
}

std::unique_ptr<kdContour> PolygonContour(const std::vector<gePoint2>& points)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    c->MoveTo2D(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        c->LineTo2D(points[i]);
    c->LineTo2D(points.front());
    return c;
}

std::vector<gePoint2> Gon(double cx, double cy, double r, bool anticlockwise)
{
    std::vector<gePoint2> points;
    for (int i = 0; i < kGonCorners; ++i) {
        const double a = (anticlockwise ? 2 : -2) * M_PI * i / kGonCorners;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return points;
}

// holesPerSide^2 holes of radius 10 evenly over the square; as arcs or as 64-gons.
std::unique_ptr<kdContourGroup> SquareWithHoles(int holesPerSide, bool gons)
{
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(PolygonContour({{0, 0}, {500, 0}, {500, 500}, {0, 500}}));
    const double pitch = 500.0 / holesPerSide;
    for (int i = 0; i < holesPerSide; ++i)
        for (int j = 0; j < holesPerSide; ++j) {
            const double x = pitch * (i + 0.5), y = pitch * (j + 0.5);
            group->AddContour(gons ? PolygonContour(Gon(x, y, 10, false)) : CreateCircleContour(x, y, -10, 0.001, 0));
        }
    return group;
}

// A rounded rectangle: straight sides and quarter arcs of radius r at the corners.
std::unique_ptr<kdContour> RoundedRect(double x0, double y0, double x1, double y1, double r, bool anticlockwise)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    const double bulge = (anticlockwise ? 1 : -1) * std::tan(M_PI / 8); // a quarter arc's
    if (anticlockwise) {
        c->MoveToXY(x0 + r, y0);
        c->LineToXY(x1 - r, y0);
        c->ArcTo2D({x1, y0 + r}, bulge);
        c->LineToXY(x1, y1 - r);
        c->ArcTo2D({x1 - r, y1}, bulge);
        c->LineToXY(x0 + r, y1);
        c->ArcTo2D({x0, y1 - r}, bulge);
        c->LineToXY(x0, y0 + r);
        c->ArcTo2D({x0 + r, y0}, bulge);
    } else {
        c->MoveToXY(x0 + r, y0);
        c->ArcTo2D({x0, y0 + r}, bulge);
        c->LineToXY(x0, y1 - r);
        c->ArcTo2D({x0 + r, y1}, bulge);
        c->LineToXY(x1 - r, y1);
        c->ArcTo2D({x1, y1 - r}, bulge);
        c->LineToXY(x1, y0 + r);
        c->ArcTo2D({x1 - r, y0}, bulge);
        c->LineToXY(x0 + r, y0);
    }
    return c;
}

// Glyph-like contours on a jittered 16 mm grid (apart by more than twice the offset): an o (two circles), a D-like letter (a rounded
// rectangle with a rounded hole) and a dot (a small circle), until count contours.
std::unique_ptr<kdContourGroup> GlyphPage(int count)
{
    auto group = std::make_unique<kdContourGroup>(true);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    const int columns = static_cast<int>(std::ceil(std::sqrt(count / 1.7)));
    for (int g = 0; group->GetCount() < count; ++g) {
        const double x = 16.0 * (g % columns) + jitter(random), y = 16.0 * (g / columns) + jitter(random);
        switch (random() % 3) {
        case 0:
            group->AddContour(CreateCircleContour(x, y, 5, 0.001, 0));
            if (group->GetCount() < count)
                group->AddContour(CreateCircleContour(x, y, -3, 0.001, 0));
            break;
        case 1:
            group->AddContour(RoundedRect(x - 4, y - 5, x + 4, y + 5, 2.5, true));
            if (group->GetCount() < count)
                group->AddContour(RoundedRect(x - 2, y - 3, x + 2, y + 3, 1, false));
            break;
        default: group->AddContour(CreateCircleContour(x, y, 1.5, 0.001, 0)); break;
        }
    }
    return group;
}

// The contours polygonised at the working tolerance (the closing point dropped).
std::vector<std::vector<gePoint2>> Polygons(const kdContourGroup& group)
{
    std::vector<std::vector<gePoint2>> polygons;
    std::vector<gePoint2> polyline;
    for (const kdContour* c : group.GetContourList()) {
        const int count = c->GetPolyline(polyline, kWorkingTolerance);
        polygons.emplace_back(polyline.begin(), polyline.begin() + (count - 1));
    }
    return polygons;
}

ClipperLib::Paths ClipperPaths(const std::vector<std::vector<gePoint2>>& polygons)
{
    ClipperLib::Paths paths;
    for (const auto& polygon : polygons) {
        ClipperLib::Path path;
        for (const gePoint2& p : polygon)
            path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.x * kClipperScale)),
                            static_cast<ClipperLib::cInt>(std::llround(p.y * kClipperScale))});
        paths.push_back(std::move(path));
    }
    return paths;
}

// GEOS's polygons: every anticlockwise ring a shell, every clockwise one a hole of the shell
// before it (the shapes above list a shell's holes right after it).
class GeosInput {
public:
    explicit GeosInput(const std::vector<std::vector<gePoint2>>& polygons) : h(GEOS_init_r())
    {
        std::vector<GEOSGeometry*> shells;
        GEOSGeometry* shell = nullptr;
        std::vector<GEOSGeometry*> holes;
        auto flush = [&] {
            if (shell)
                shells.push_back(GEOSGeom_createPolygon_r(h, shell, holes.data(), (unsigned)holes.size()));
            shell = nullptr;
            holes.clear();
        };
        for (const auto& polygon : polygons) {
            double area = 0;
            for (size_t i = 0; i < polygon.size(); ++i) {
                const gePoint2& a = polygon[i];
                const gePoint2& b = polygon[(i + 1) % polygon.size()];
                area += a.x * b.y - a.y * b.x;
            }
            GEOSCoordSequence* ring = GEOSCoordSeq_create_r(h, (unsigned)polygon.size() + 1, 2);
            for (size_t i = 0; i <= polygon.size(); ++i)
                GEOSCoordSeq_setXY_r(h, ring, (unsigned)i, polygon[i % polygon.size()].x,
                                     polygon[i % polygon.size()].y);
            GEOSGeometry* linear = GEOSGeom_createLinearRing_r(h, ring);
            if (area > 0) {
                flush();
                shell = linear;
            } else
                holes.push_back(linear);
        }
        flush();
        geometry = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, shells.data(), (unsigned)shells.size());
    }
    ~GeosInput()
    {
        GEOSGeom_destroy_r(h, geometry);
        GEOS_finish_r(h);
    }
    GeosInput(const GeosInput&) = delete;
    GeosInput& operator=(const GeosInput&) = delete;

    // Polygons of the buffer; 0 when it is empty.
    int Buffer(double distance) const
    {
        GEOSGeometry* buffer = GEOSBuffer_r(h, geometry, distance, 8);
        const int count = GEOSisEmpty_r(h, buffer) ? 0 : GEOSGetNumGeometries_r(h, buffer);
        benchmark::DoNotOptimize(buffer);
        GEOSGeom_destroy_r(h, buffer);
        return count;
    }

    GEOSContextHandle_t h;
    GEOSGeometry* geometry = nullptr;
};

// ---- pockets

void PocketOurs(benchmark::State& state, bool gons)
{
    Quiet();
    auto group = SquareWithHoles(static_cast<int>(std::lround(std::sqrt(state.range(0)))), gons);
    int contours = 0;
    for (auto _ : state) {
        auto offsets = group->CreateOffsetSimple(-kPocketStep, kPocketStep, 0, true);
        contours = offsets ? offsets->GetCount() : 0;
        benchmark::DoNotOptimize(offsets);
    }
    state.counters["contours"] = contours;
}

void BM_PocketHoles_OursArcs(benchmark::State& state) { PocketOurs(state, false); }
void BM_PocketHoles_OursGons(benchmark::State& state) { PocketOurs(state, true); }

void BM_PocketHoles_ClipperGons(benchmark::State& state)
{
    Quiet();
    const ClipperLib::Paths input =
        ClipperPaths(Polygons(*SquareWithHoles(static_cast<int>(std::lround(std::sqrt(state.range(0)))), true)));
    int contours = 0, passes = 0;
    for (auto _ : state) {
        contours = passes = 0;
        ClipperLib::ClipperOffset offset;
        offset.ArcTolerance = kWorkingTolerance * kClipperScale;
        offset.AddPaths(input, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        for (double distance = kPocketStep;; distance += kPocketStep) {
            ClipperLib::Paths solution;
            offset.Execute(solution, -distance * kClipperScale);
            if (solution.empty())
                break;
            contours += static_cast<int>(solution.size());
            ++passes;
            benchmark::DoNotOptimize(solution);
        }
    }
    state.counters["contours"] = contours;
    state.counters["passes"] = passes;
}

void BM_PocketHoles_GeosGons(benchmark::State& state)
{
    Quiet();
    const GeosInput input(Polygons(*SquareWithHoles(static_cast<int>(std::lround(std::sqrt(state.range(0)))), true)));
    int contours = 0, passes = 0;
    for (auto _ : state) {
        contours = passes = 0;
        for (double distance = kPocketStep;; distance += kPocketStep) {
            const int count = input.Buffer(-distance);
            if (count == 0)
                break;
            contours += count;
            ++passes;
        }
    }
    state.counters["polygons"] = contours;
    state.counters["passes"] = passes;
}

// ---- glyphs

void BM_GlyphsOutward_Ours(benchmark::State& state)
{
    Quiet();
    auto group = GlyphPage(static_cast<int>(state.range(0)));
    int contours = 0;
    for (auto _ : state) {
        auto offsets = group->CreateOffsetSimple(kGlyphDistance, 0, 0, true);
        contours = offsets ? offsets->GetCount() : 0;
        benchmark::DoNotOptimize(offsets);
    }
    state.counters["contours"] = contours;
}

void BM_GlyphsOutward_Clipper(benchmark::State& state)
{
    Quiet();
    const ClipperLib::Paths input = ClipperPaths(Polygons(*GlyphPage(static_cast<int>(state.range(0)))));
    int contours = 0;
    for (auto _ : state) {
        ClipperLib::ClipperOffset offset;
        offset.ArcTolerance = kWorkingTolerance * kClipperScale;
        offset.AddPaths(input, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        ClipperLib::Paths solution;
        offset.Execute(solution, kGlyphDistance * kClipperScale);
        contours = static_cast<int>(solution.size());
        benchmark::DoNotOptimize(solution);
    }
    state.counters["contours"] = contours;
}

void BM_GlyphsOutward_Geos(benchmark::State& state)
{
    Quiet();
    const GeosInput input(Polygons(*GlyphPage(static_cast<int>(state.range(0)))));
    int polygons = 0;
    for (auto _ : state)
        polygons = input.Buffer(kGlyphDistance);
    state.counters["polygons"] = polygons;
}

BENCHMARK(BM_PocketHoles_OursArcs)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PocketHoles_OursGons)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PocketHoles_ClipperGons)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PocketHoles_GeosGons)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphsOutward_Ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphsOutward_Clipper)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphsOutward_Geos)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
