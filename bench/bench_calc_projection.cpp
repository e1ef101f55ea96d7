// Projection onto the model: 500 raster lines across a 2000 x 2000 relief with a 6 mm ball nose,
// beside the tool's contact heights (GetContactHeights) at the same sample points, run by run as
// the projection asks for them. Both report samples per second.
//
// The reduction of one straight flat run of 100,000 points: the projector's SimplifyPolyline
// beside the chord-by-chord rule it must match (every interior point tested against every
// chord, quadratic in the run's length). The label says whether both kept the same points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "calc/creation/mcToolpathProjector.h"
#include "components/cmMeshModel.h"
#include "geometry/kdContour.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kCells = 2000;
constexpr double kCellSize = 0.1; // 200 x 200 mm
constexpr int kLines = 500;

std::unique_ptr<cmMeshModel> Relief()
{
    auto grid = std::make_unique<cmMeshModel>(kCells, kCells, kCells * kCellSize, kCells * kCellSize);
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c)
            grid->SetHeight(c, r, float(3.0 + 2.5 * std::sin(c * kCellSize * 0.05) * std::cos(r * kCellSize * 0.07)));
    return grid;
}

mcToolData Millimetres(double diameter)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    return data;
}

// Raster line j from just inside the left edge to just inside the right.
std::vector<gePoint2> Line(int j)
{
    const double y = (j + 0.5) * (kCells * kCellSize / kLines);
    return {{0.05, y}, {kCells * kCellSize - 0.05, y}};
}

// The samples the projection takes along a line: its start, then steps of about a pixel.
std::vector<gePoint2> Samples(const std::vector<gePoint2>& line, double pixel)
{
    const gePoint2 a = line[0];
    const gePoint2 b = line[1];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    int n = int(std::floor(length / pixel));
    if (length - n * pixel > pixel / 2)
        ++n;
    std::vector<gePoint2> points = {a};
    for (int i = 1; i < n; ++i)
        points.emplace_back(a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n);
    points.push_back(b);
    return points;
}

struct Fixture {
    std::unique_ptr<cmMeshModel> grid = Relief();
    mcBallNoseTool ball{Millimetres(6)};
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_ProjectRasterLines(benchmark::State& state)
{
    Fixture& f = Shared();
    mcToolpathProjector projector(&f.ball, f.grid.get(), true, false, 0.0f, true, nullptr);
    if (!projector.HasTool()) {
        state.SkipWithError("no projection");
        return;
    }
    std::vector<std::vector<gePoint2>> lines;
    int64_t samples = 0;
    for (int j = 0; j < kLines; ++j) {
        lines.push_back(Line(j));
        samples += int64_t(Samples(lines.back(), f.grid->GetPixelSize()).size());
    }
    int64_t spans = 0;
    for (auto _ : state) {
        spans = 0;
        for (const auto& line : lines) {
            auto contour = projector.ProjectPolyline2D(line.data(), 2, true, 0.01, 10.0f, 0.0f, -100.0f, false);
            spans += contour ? contour->GetSpanCount() : 0;
        }
        benchmark::DoNotOptimize(spans);
    }
    state.SetItemsProcessed(state.iterations() * samples);
    state.counters["spans kept"] = double(spans);
}
BENCHMARK(BM_ProjectRasterLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContactHeightsAtTheSamples(benchmark::State& state)
{
    Fixture& f = Shared();
    auto tool = f.ball.Clone(true);
    if (!tool->PrepareForProjection(f.grid.get(), nullptr, true, 0.0f)) {
        state.SkipWithError("no projection");
        return;
    }
    std::vector<std::vector<gePoint2>> runs;
    int64_t samples = 0;
    for (int j = 0; j < kLines; ++j) {
        runs.push_back(Samples(Line(j), f.grid->GetPixelSize()));
        samples += int64_t(runs.back().size());
    }
    std::vector<float> heights;
    for (auto _ : state) {
        for (const auto& run : runs) {
            heights.resize(run.size());
            tool->GetContactHeights(run, true, f.grid.get(), heights);
            benchmark::DoNotOptimize(heights.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * samples);
    tool->ReleaseProjectionData();
}
BENCHMARK(BM_ContactHeightsAtTheSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

// -- The reduction.

constexpr int kRunPoints = 100000;

std::vector<gePoint3> StraightRun()
{
    std::vector<gePoint3> points;
    points.reserve(kRunPoints);
    for (int i = 0; i < kRunPoints; ++i)
        points.emplace_back(0.1 * i, 25.0, -3.0);
    return points;
}

// Every chord from the anchor is tested against all points after it.
int ChordByChord(std::vector<gePoint3>& p, double tolerance)
{
    int kept = 1;
    int anchor = 0;
    const int count = int(p.size());
    for (int i = 1; i < count; ++i)
        if (!mcToolpathProjector::FitsChord(p.data(), anchor, i, tolerance * tolerance)) {
            anchor = i - 1;
            p[size_t(kept++)] = p[size_t(anchor)];
        }
    p[size_t(kept++)] = p.back();
    return kept;
}

void BM_SimplifyStraightRun(benchmark::State& state)
{
    const std::vector<gePoint3> run = StraightRun();
    mcToolpathProjector projector(nullptr, nullptr, true, false, 0.0f, true, nullptr);
    int kept = 0;
    std::vector<gePoint3> p;
    for (auto _ : state) {
        state.PauseTiming();
        p = run;
        state.ResumeTiming();
        kept = projector.SimplifyPolyline(p.data(), int(p.size()), 0.01);
        benchmark::DoNotOptimize(p.data());
    }
    std::vector<gePoint3> reference = run;
    const int expected = ChordByChord(reference, 0.01);
    bool same = kept == expected;
    for (int i = 0; same && i < kept; ++i)
        same = p[size_t(i)] == reference[size_t(i)];
    state.SetItemsProcessed(state.iterations() * kRunPoints);
    state.counters["kept"] = kept;
    state.SetLabel(same ? "same points as chord by chord" : "DIFFERS from chord by chord");
}
BENCHMARK(BM_SimplifyStraightRun)->Unit(benchmark::kMillisecond);

void BM_SimplifyStraightRunChordByChord(benchmark::State& state)
{
    const std::vector<gePoint3> run = StraightRun();
    std::vector<gePoint3> p;
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p = run;
        state.ResumeTiming();
        kept = ChordByChord(p, 0.01);
        benchmark::DoNotOptimize(p.data());
    }
    state.SetItemsProcessed(state.iterations() * kRunPoints);
    state.counters["kept"] = kept;
}
BENCHMARK(BM_SimplifyStraightRunChordByChord)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
