// Z-level roughing of a 1000 x 1000 relief (100 x 100 mm at 0.1 mm, domes on a 20 mm block, 20
// levels of 1 mm) with a 6 mm end mill at a 2.4 mm stepover and an allowance of 0.5, by raster
// lines (strategy 0) and by offset rings (strategy 2). Beside them in the same run, the peer:
// Clipper's offsets of the same level regions (the boundary less the islands of the grown
// relief at each level, made once before timing) at the same stepover, ring after ring until
// nothing is left, from the flat radius inward (round joins; mitred joins as Clipper's floor). What the roughing adds over the peer is the
// island tracing and Booleans of every level, the Voronoi diagram, the linking and the moves.
// Counters: levels made and moves written.

#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchWalks.h"
#include "calc/relief/triReliefMachiningManager.h"
#include "components/cmMeshModel.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdPolygonClipper.h"
#include "geometry/kdProgress.h"
#include "platform/gpcHeap.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcMoveBuffer.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kCells = 1000;
constexpr double kCellSize = 0.1;
constexpr double kSize = kCells * kCellSize;
constexpr double kThickness = 20.0;
constexpr double kStepdown = 1.0;
constexpr double kStepover = 2.4;
constexpr double kFlatRadius = 3.0;
constexpr double kAllowance = 0.5;
constexpr double kTolerance = 0.01;
constexpr double kClipperScale = 1e4;

struct Setup {
    mcMaterialBlock block;
    std::unique_ptr<cmMeshModel> relief;
    std::unique_ptr<kdContourGroup> boundary;
    std::unique_ptr<mcTool> tool;

    Setup()
    {
        SetMetric(true);
        kdProgress::SetSuppressed(true);
        block.SetBlock(true, kSize, kSize, kThickness, 0, {0, 0}, mcMaterialBlock::ZSurface);
        InstallJobHooks({{}, [this] { return &block; }, {}});
        relief = std::make_unique<cmMeshModel>(kCells, kCells, kSize, kSize);
        relief->SetOrigin(0.0f, 0.0f, static_cast<float>(-kThickness));
        // A large dome and four small ones: islands that grow and merge level by level.
        const double domes[5][4] = {
            {50, 50, 35, 17}, {18, 18, 12, 9}, {82, 20, 10, 12}, {20, 80, 14, 6}, {80, 80, 9, 15}};
        for (int r = 0; r < kCells; ++r)
            for (int c = 0; c < kCells; ++c) {
                const double x = c * kCellSize, y = r * kCellSize;
                double h = 0.5;
                for (const auto& d : domes) {
                    const double q = 1.0 - (std::pow(x - d[0], 2) + std::pow(y - d[1], 2)) / (d[2] * d[2]);
                    if (q > 0)
                        h = std::max(h, d[3] * std::sqrt(q));
                }
                relief->SetHeight(c, r, static_cast<float>(h));
            }
        boundary = std::make_unique<kdContourGroup>();
        auto rect = std::make_unique<kdContour>(0, 0.001);
        rect->MoveTo2D({0, 0});
        rect->LineTo2D({kSize, 0});
        rect->LineTo2D({kSize, kSize});
        rect->LineTo2D({0, kSize});
        rect->LineTo2D({0, 0});
        boundary->AddContour(std::move(rect));
        mcToolData data;
        data.m_inMM = true;
        data.m_diameter = 2 * kFlatRadius;
        data.m_stepover = kStepover;
        data.m_stepdown = kStepdown;
        tool = std::make_unique<mcEndMillTool>(data);
    }
    ~Setup() { InstallJobHooks({}); }
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

void BM_ZLevelRoughing(benchmark::State& state)
{
    Setup& s = GetSetup();
    const int strategy = static_cast<int>(state.range(0));
    int levels = 0;
    int64_t moves = 0;
    for (auto _ : state) {
        triReliefMachiningManager manager(s.relief.get(), s.block.GetBox(), 6, s.boundary.get(),
                                          static_cast<float>(-kThickness), triModelMargins(), nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
        const bool made = manager.Calculate(s.tool.get(), kAllowance, 0.0, 5.0, kTolerance, true, strategy, 0);
        state.PauseTiming();
        const auto* result = made ? dynamic_cast<const mcCompositeToolpath*>(manager.GetResult(0)) : nullptr;
        levels = result ? result->GetCount() : 0;
        moves = result ? bench_walks::CountMoves(result) : 0;
        state.ResumeTiming();
    }
    state.counters["levels"] = levels;
    state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_ZLevelRoughing)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// The regions the roughing clears, level by level, as Clipper paths.
std::vector<ClipperLib::Paths> LevelRegions()
{
    Setup& s = GetSetup();
    triReliefMachiningData side(s.relief.get(), s.block.GetBox(), 6, s.boundary.get(), static_cast<float>(-kThickness),
                                triModelMargins(), nullptr, nullptr, nullptr, nullptr, nullptr);
    std::unique_ptr<cmMeshModel> grown = side.GetGrid()->CreateWidenedBallOffset(kAllowance, kCellSize, nullptr);
    std::unique_ptr<kdContourGroup> boundary = s.boundary->CreateOffsetSimple(kFlatRadius, 0.0, 0, true);
    std::vector<ClipperLib::Paths> regions;
    std::vector<gePoint2> polyline;
    const float lowest = *std::min_element(grown->GetData(), grown->GetData() + grown->GetCellCount());
    // The roughing's levels: down to the bottom, ending where the grown relief covers the level.
    for (double level = -kStepdown; level >= -kThickness + 0.001 && grown->GetZBase() + lowest < level;
         level -= kStepdown) {
        std::unique_ptr<kdContourGroup> islands = FindIslandsAtLevel(*grown, level);
        std::unique_ptr<kdContourGroup> region;
        if (islands) {
            gpcHeap heap(1000000, 0, 40, 1000);
            std::unique_ptr<kdContourGroup> reduced = islands->CreateReduced(grown->GetPixelSize() / 5.0);
            const kdPolygonClipper clipper(reduced.get(), 0.01);
            region = clipper.Clip(boundary.get(), kdBooleanDifference);
        } else {
            region = boundary->Clone();
        }
        if (!region)
            break;
        ClipperLib::Paths paths;
        for (const kdContour* c : region->GetContourList()) {
            const int count = c->GetPolyline(polyline, kTolerance);
            ClipperLib::Path path;
            for (int i = 0; i + 1 < count; ++i)
                path.push_back({static_cast<ClipperLib::cInt>(std::llround(polyline[i].x * kClipperScale)),
                                static_cast<ClipperLib::cInt>(std::llround(polyline[i].y * kClipperScale))});
            paths.push_back(path);
        }
        regions.push_back(paths);
    }
    return regions;
}

void BM_ZLevelPeerClipperOffsets(benchmark::State& state)
{
    const std::vector<ClipperLib::Paths> regions = LevelRegions();
    // Round joins as the tool's rings need them (the pocket benchmark's peer); mitred joins, which
    // leave the corners sharp, as the floor of what Clipper spends on the staircase outlines.
    const auto join = state.range(0) == 0 ? ClipperLib::jtRound : ClipperLib::jtMiter;
    int rings = 0;
    for (auto _ : state) {
        rings = 0;
        for (const ClipperLib::Paths& region : regions) {
            ClipperLib::ClipperOffset offset;
            offset.ArcTolerance = kTolerance * kClipperScale;
            offset.AddPaths(region, join, ClipperLib::etClosedPolygon);
            for (double distance = kFlatRadius;; distance += kStepover) {
                ClipperLib::Paths solution;
                offset.Execute(solution, -distance * kClipperScale);
                if (solution.empty())
                    break;
                rings += static_cast<int>(solution.size());
                benchmark::DoNotOptimize(solution);
            }
        }
    }
    state.counters["levels"] = static_cast<double>(regions.size());
    state.counters["rings"] = rings;
}
BENCHMARK(BM_ZLevelPeerClipperOffsets)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
