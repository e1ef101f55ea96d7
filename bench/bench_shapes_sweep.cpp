// Single-rail sweeps: a three-section blend swept along a rail of 10,000 segments over 2000 x 2000
// cells, with round and with square corners, in cells per second; and the extruder against a
// naive loop that asks every cell against every segment (500 x 500 cells, 1,000 segments), which
// must find the same heights. Two rails 1000 long and 100 apart at step 0.1: the build against
// drawing the same triangles alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpSweepExtruder.h"
#include "shapes/shpSweptShapeInterpolator.h"
#include "shapes/shpTwoRailSweep.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;
constexpr double kExtent = 200.0; // mm a side

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void SetThreads(int n)
{
#ifdef _OPENMP
    omp_set_num_threads(n);
#else
    (void)n;
#endif
}

// A rail wandering across the grid in the given number of segments.
std::unique_ptr<kdContour> Rail(int segments)
{
    auto rail = std::make_unique<kdContour>(0, 0.001);
    for (int i = 0; i <= segments; ++i) {
        const double s = double(i) / segments;
        const double x = 10 + 180 * s;
        const double y = 100 + 70 * std::sin(s * 9.0) * std::cos(s * 2.3);
        if (i == 0)
            rail->MoveToXY(x, y);
        else
            rail->LineToXY(x, y);
    }
    return rail;
}

std::unique_ptr<kdContour> Arch(double width, double height, int n = 48)
{
    auto c = std::make_unique<kdContour>(0, 0.0001);
    c->MoveToXY(0, 0);
    for (int i = 1; i <= n; ++i) {
        const double a = M_PI - M_PI * i / n;
        c->LineToXY(width / 2 * (1 + std::cos(a)), height * std::sin(a));
    }
    return c;
}

// Three sections along the rail: two arches and a ridge between them.
struct ThreeSections {
    ThreeSections()
        : arch(Arch(6, 3)), narrow(Arch(4, 1.5)), ridge(std::make_unique<kdContour>(0, 0.0001)),
          a(arch.get(), GUID{}, 0, 0.0, true, 0.02), c(narrow.get(), GUID{}, 0, 1.0, true, 0.02)
    {
        ridge->MoveToXY(0, 0);
        ridge->LineToXY(2.5, 2);
        ridge->LineToXY(5, 0);
        middle = std::make_unique<shpCrossSection>(ridge.get(), GUID{}, 0, 0.5, true, 0.02);
        blend = std::make_unique<shpMultipleVectorSweptShapeInterpolator>(
            std::vector<shpCrossSection*>{&a, middle.get(), &c}, 0.1, true, 0.3);
    }
    std::unique_ptr<kdContour> arch, narrow, ridge;
    shpCrossSection a, c;
    std::unique_ptr<shpCrossSection> middle;
    std::unique_ptr<shpMultipleVectorSweptShapeInterpolator> blend;
};

std::unique_ptr<cmMeshModel> Grid(int size) { return std::make_unique<cmMeshModel>(size, size, kExtent, kExtent); }

void BM_SingleRailSweep(benchmark::State& state)
{
    const bool square = state.range(0) != 0;
    ThreeSections shape;
    const auto rail = Rail(10000);
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = Grid(2000);
        state.ResumeTiming();
        shpSweepExtruder extruder(shape.blend.get(), square, false, 0.001, grid->GetPixelSize());
        if (!extruder.Extrude(rail.get(), nullptr, grid.get(), nullptr))
            state.SkipWithError("the sweep failed");
        benchmark::DoNotOptimize(grid->GetData());
    }
    state.counters["cells_per_s"] =
        benchmark::Counter(double(state.iterations()) * 2000.0 * 2000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SingleRailSweep)->ArgName("square")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The segments the extruder makes of the rail, by its own rule.
std::vector<shpSweepSegment> Segments(const shpSweepExtruder& extruder, const kdContour& rail)
{
    std::vector<const kdSpan*> spans(rail.GetSpanList().begin(), rail.GetSpanList().end());
    const double length = rail.GetPolylineLength();
    std::vector<shpSweepSegment> segments;
    double distance = 0.0;
    for (size_t i = 0; i < spans.size(); ++i) {
        shpSweepSegment segment;
        if (extruder.MakeSegment(spans[i], i > 0 ? spans[i - 1] : nullptr,
                                 i + 1 < spans.size() ? spans[i + 1] : nullptr, distance, length, segment))
            segments.push_back(segment);
    }
    return segments;
}

// The cells a segment may touch, found as the extruder finds them.
struct CellBox {
    CellBox(const shpSweepSegment& segment, const cmMeshModel& grid)
    {
        gePoint2 minimum, maximum;
        segment.GetBounds(minimum, maximum);
        if (!grid.GetCellRange(geBox2(minimum, maximum), first, bottom, last, top))
            last = top = -1;
    }
    bool Holds(int c, int r) const { return c >= first && c <= last && r >= bottom && r <= top; }
    int first = 0, last = -1, bottom = 0, top = -1;
};

void BM_SweepAgainstNaive(benchmark::State& state)
{
    const bool square = state.range(0) != 0;
    ThreeSections shape;
    const auto rail = Rail(1000);
    SetThreads(1);
    for (auto _ : state) {
        auto grid = Grid(500);
        shpSweepExtruder extruder(shape.blend.get(), square, false, 0.001, grid->GetPixelSize());
        auto start = Clock::now();
        extruder.Extrude(rail.get(), nullptr, grid.get(), nullptr);
        const double swept = Seconds(start);

        auto naive = Grid(500);
        const std::vector<shpSweepSegment> segments = Segments(extruder, *rail);
        const double meanCell = naive->GetPixelSize();
        std::vector<CellBox> boxes;
        for (const shpSweepSegment& segment : segments)
            boxes.push_back(CellBox(segment, *naive));
        start = Clock::now();
        for (int r = 0; r < 500; ++r)
            for (int c = 0; c < 500; ++c) {
                const gePoint2 h(c * double(naive->GetCellSizeX()), r * double(naive->GetCellSizeY()));
                float best = NoHeight;
                for (size_t k = 0; k < segments.size(); ++k) {
                    float z = 0;
                    // The box only settles the cells on the band of a square mitre that lie
                    // outside it, as the extruder never visits those.
                    if (segments[k].CellHeight(h, meanCell, nullptr, z) && boxes[k].Holds(c, r) &&
                        (best == NoHeight || best < z))
                        best = z;
                }
                naive->SetHeight(c, r, best);
            }
        const double naiveSeconds = Seconds(start);
        if (std::memcmp(grid->GetData(), naive->GetData(), sizeof(float) * grid->GetCellCount()) != 0)
            state.SkipWithError("the naive loop found other heights");
        state.SetIterationTime(swept);
        state.counters["sweep_ms"] = swept * 1e3;
        state.counters["naive_ms"] = naiveSeconds * 1e3;
        state.counters["speedup"] = naiveSeconds / swept;
    }
    SetThreads(8);
}
BENCHMARK(BM_SweepAgainstNaive)
    ->ArgName("square")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Two parallel rails 1000 long, 100 apart, one arch across, step 0.1 over cells of 0.2: rows
// every 0.3 along, columns every 0.3 across. The peer draws the same triangles straight into a
// grid, with the heights the sweep gives them.
constexpr double kLength = 1000, kGap = 100, kStep = 0.1;

void BM_TwoRailSweep(benchmark::State& state)
{
    auto rail1 = std::make_unique<kdContour>(0, 0.001);
    rail1->MoveToXY(0, 0);
    rail1->LineToXY(kLength, 0);
    auto rail2 = std::make_unique<kdContour>(0, 0.001);
    rail2->MoveToXY(0, kGap);
    rail2->LineToXY(kLength, kGap);
    const auto arch = Arch(6, 3);
    shpTwoRailSweep sweep(rail1.get(), false, rail2.get(), false, 0.001, kStep, 0.3);
    sweep.AddCrossSection(arch.get(), 0, 0, true, true);
    const shpCrossSection& section = *sweep.GetSections().front();
    const int rows = static_cast<int>(kLength / (3 * kStep)), across = static_cast<int>(kGap / (3 * kStep));
    auto makeGrid = [] {
        auto grid = std::make_unique<cmMeshModel>(5000, 500, kLength, kGap);
        return grid;
    };
    for (auto _ : state) {
        auto grid = makeGrid();
        auto start = Clock::now();
        if (!sweep.Build(false, false, false, false, grid.get(), nullptr))
            state.SkipWithError("the sweep failed");
        const double built = Seconds(start);

        auto alone = makeGrid();
        std::vector<gePoint3> previous(across + 1), current(across + 1);
        start = Clock::now();
        for (int k = 0; k <= rows; ++k) {
            for (int i = 0; i <= across; ++i)
                current[i] = gePoint3(kLength * k / rows, kGap * i / across, section.GetHeight(-1, double(i) / across));
            if (k > 0)
                for (int i = 0; i < across; ++i) {
                    alone->RenderTriangle(previous[i], previous[i + 1], current[i + 1], true);
                    alone->RenderTriangle(previous[i], current[i + 1], current[i], true);
                }
            std::swap(previous, current);
        }
        const double drawn = Seconds(start);
        if (std::memcmp(grid->GetData(), alone->GetData(), sizeof(float) * grid->GetCellCount()) != 0)
            state.SkipWithError("the triangles alone drew other heights");
        state.SetIterationTime(built);
        state.counters["triangles"] = 2.0 * rows * across;
        state.counters["build_ms"] = built * 1e3;
        state.counters["triangles_alone_ms"] = drawn * 1e3;
        state.counters["ratio"] = built / drawn;
    }
}
BENCHMARK(BM_TwoRailSweep)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
