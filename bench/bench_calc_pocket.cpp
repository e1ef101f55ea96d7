// A whole pocket toolpath from a job's selection: the 500 mm square with 100 round holes of
// bench_offset_pockets, a 2 mm end mill at a stepover of 1 mm, one pass. Beside it in the same run
// its peers as bench_offset_pockets measures them: our group offsets alone (diagram included) and
// Clipper's offsets of the same input polygonised, pass by pass. What the pocket adds over our
// offsets is the selection's contours, the machining order, the linking and the move writing.
// Counters: moves written and moves per second. BM_PocketTravel makes the pocket of the same square
// with 10 mm or 20 mm holes, a 6 mm end mill at 40 % stepover, and reports where the tool goes
// between cuts: the XY length of the rapids, their count, the plunges and the feed length.

#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchPlate.h"
#include "bench/BenchWalks.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcGeometryFilter.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "toolpaths/ToolpathClasses.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr double kClipperScale = 1e4; // 0.1 micrometre
constexpr double kTolerance = 0.05;

// Metric, no progress, and the program's toolpath order optimiser: without the toolpath
// classes' registration the contour orders fall back to the given order, which a program never
// runs with and which leaves the pockets' rapids several times as long.
void Quiet()
{
    SetMetric(true);
    kdProgress::SetSuppressed(true);
    RegisterToolpathClasses();
}

// A job holding the plate, all of it selected, and the pocket's settings for an end mill.
struct PocketJob {
    PocketJob(double holeRadius, double toolDiameter, double stepover)
    {
        Quiet();
        block.SetBlock(true, 600, 600, 20, 0, {0, 0}, mcMaterialBlock::ZSurface);
        InstallJobHooks({{}, [this] { return &block; }, {}});
        job = std::make_unique<KorvaneCadDoc>(&manager);
        job->GetLayers().CreateDefaultLayer();
        for (auto& contour : bench_shapes::SquareWithRoundHoles(holeRadius)->RemoveAll()) {
            auto object = std::make_unique<kcCadContour>(std::move(contour));
            kcCadContour* drawn = object.get();
            job->GetLayers().GetActiveLayer()->AddObject(std::move(object), false);
            job->AddToSelection(drawn);
        }
        mcToolData data;
        data.m_inMM = true;
        data.m_diameter = toolDiameter;
        data.m_stepover = stepover;
        data.m_stepdown = 3;
        tool = std::make_unique<mcEndMillTool>(data);
        settings.params.m_toolpathName = "Pocket";
        settings.params.m_cutDepth = 3;
        settings.params.m_tolerance = kTolerance;
        settings.detectSlots = false;
        pos.SetHome(0, 0, 20);
    }
    ~PocketJob()
    {
        job.reset();
        InstallJobHooks({});
    }
    mcToolpath* Make() { return mcCreatePocketToolpath(settings, pos, tool.get(), nullptr, mcCreationRun()); }

    mcMaterialBlock block;
    mcToolpathManager& manager = mcToolpathManager::Get(); // where pockets are registered
    std::unique_ptr<KorvaneCadDoc> job;
    std::unique_ptr<mcEndMillTool> tool;
    mcPocketToolpathSettings settings;
    mcToolpathPosData pos;
};

void BM_PocketToolpath(benchmark::State& state)
{
    PocketJob pocket(15, 2, 1);
    int64_t moves = 0;
    for (auto _ : state) {
        mcToolpath* made = pocket.Make();
        state.PauseTiming();
        moves = made ? bench_walks::CountMoves(made) : 0;
        pocket.manager.RemoveAll();
        state.ResumeTiming();
    }
    state.counters["moves"] = static_cast<double>(moves);
    state.counters["moves_per_s"] = benchmark::Counter(
        static_cast<double>(moves) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PocketToolpath)->Unit(benchmark::kMillisecond);

void BM_PocketPeerOurOffsets(benchmark::State& state)
{
    Quiet();
    auto group = bench_shapes::SquareWithRoundHoles();
    int contours = 0;
    for (auto _ : state) {
        auto offsets = group->CreateOffsetSimple(-1, 1, 0, true);
        contours = offsets ? offsets->GetCount() : 0;
        benchmark::DoNotOptimize(offsets);
    }
    state.counters["contours"] = contours;
}
BENCHMARK(BM_PocketPeerOurOffsets)->Unit(benchmark::kMillisecond);

void BM_PocketPeerClipper(benchmark::State& state)
{
    Quiet();
    auto group = bench_shapes::SquareWithRoundHoles();
    ClipperLib::Paths input;
    std::vector<gePoint2> polyline;
    for (const kdContour* c : group->GetContourList()) {
        const int count = c->GetPolyline(polyline, kTolerance);
        ClipperLib::Path path;
        for (int i = 0; i + 1 < count; ++i)
            path.push_back({static_cast<ClipperLib::cInt>(std::llround(polyline[i].x * kClipperScale)),
                            static_cast<ClipperLib::cInt>(std::llround(polyline[i].y * kClipperScale))});
        input.push_back(path);
    }
    int contours = 0;
    for (auto _ : state) {
        contours = 0;
        ClipperLib::ClipperOffset offset;
        offset.ArcTolerance = kTolerance * kClipperScale;
        offset.AddPaths(input, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        for (double distance = 1;; distance += 1) {
            ClipperLib::Paths solution;
            offset.Execute(solution, -distance * kClipperScale);
            if (solution.empty())
                break;
            contours += static_cast<int>(solution.size());
            benchmark::DoNotOptimize(solution);
        }
    }
    state.counters["contours"] = contours;
}
BENCHMARK(BM_PocketPeerClipper)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Where the tool goes between cuts: the XY length of the rapids, the plunges, the feed length.
class TravelOutput : public mcToolpathOutput {
public:
    double rapidXY = 0, feed = 0;
    int64_t plunges = 0, rapids = 0;
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return true; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& m, bool, const mcTool*) override
    {
        if (m_has) {
            if (m.kind == omRapid) {
                const double d = std::hypot(m.x - m_x, m.y - m_y);
                rapidXY += d;
                rapids += d > 1e-6;
            } else if (m.kind == omFeed || m.kind == omPlunge)
                feed += std::sqrt((m.x - m_x) * (m.x - m_x) + (m.y - m_y) * (m.y - m_y) + (m.z - m_z) * (m.z - m_z));
            else if (m.kind == omArcClockwise || m.kind == omArcAntiClockwise)
                feed += m.arcRadius * std::fabs(m.arcSweep) * M_PI / 180;
        }
        plunges += m.kind == omPlunge;
        m_x = m.x, m_y = m.y, m_z = m.z, m_has = true;
        return true;
    }
    bool End() override { return true; }

private:
    double m_x = 0, m_y = 0, m_z = 0;
    bool m_has = false;
};

void BM_PocketTravel(benchmark::State& state)
{
    PocketJob pocket(static_cast<double>(state.range(0)) / 2, 6, 2.4);
    if (state.range(1) != 0)
        pocket.settings.sequencing.SetOption(static_cast<int32_t>(state.range(1)), true);
    TravelOutput travel;
    for (auto _ : state) {
        mcToolpath* made = pocket.Make();
        state.PauseTiming();
        travel = TravelOutput();
        if (made)
            made->Output(&travel, true, nullptr);
        pocket.manager.RemoveAll();
        state.ResumeTiming();
    }
    state.counters["rapid_xy_m"] = travel.rapidXY / 1000;
    state.counters["rapids"] = static_cast<double>(travel.rapids);
    state.counters["plunges"] = static_cast<double>(travel.plunges);
    state.counters["feed_m"] = travel.feed / 1000;
}
// Hole diameter, then the sequencing option (0: none set, so the grid strategies 0, 2 and 6 run;
// 8: the Lin-Kernighan tour). FreeCAD 0.20's Path pocket of the same plate moves 8.2 m at rapid
// for 10 mm holes and 7.1 m for 20 mm holes.
BENCHMARK(BM_PocketTravel)->Args({10, 0})->Args({10, 8})->Args({20, 0})->Args({20, 8})->Unit(benchmark::kMillisecond);

} // namespace
