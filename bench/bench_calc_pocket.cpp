// A whole pocket toolpath from a job's selection: the 500 mm square with 100 round holes of
// bench_offset_pockets, a 2 mm end mill at a stepover of 1 mm, one pass. Beside it in the same run
// its peers as bench_offset_pockets measures them: our group offsets alone (diagram included) and
// Clipper's offsets of the same input polygonised, pass by pass. What the pocket adds over our
// offsets is the selection's contours, the machining order, the linking and the move writing.
// Counters: moves written and moves per second.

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

void Quiet()
{
    SetMetric(true);
    kdProgress::SetSuppressed(true);
}

void BM_PocketToolpath(benchmark::State& state)
{
    Quiet();
    mcMaterialBlock block;
    block.SetBlock(true, 600, 600, 20, 0, {0, 0}, mcMaterialBlock::ZSurface);
    InstallJobHooks({{}, [&block] { return &block; }, {}});
    mcToolpathManager& manager = mcToolpathManager::Get(); // where pockets are registered
    auto job = std::make_unique<KorvaneCadDoc>(&manager);
    job->GetLayers().CreateDefaultLayer();
    for (auto& contour : bench_shapes::SquareWithRoundHoles()->RemoveAll()) {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* drawn = object.get();
        job->GetLayers().GetActiveLayer()->AddObject(std::move(object), false);
        job->AddToSelection(drawn);
    }
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 2;
    data.m_stepover = 1;
    data.m_stepdown = 3;
    mcEndMillTool tool(data);
    mcPocketToolpathSettings settings;
    settings.params.m_toolpathName = "Pocket";
    settings.params.m_cutDepth = 3;
    settings.params.m_tolerance = kTolerance;
    settings.detectSlots = false;
    mcToolpathPosData pos;
    pos.SetHome(0, 0, 20);
    int64_t moves = 0;
    for (auto _ : state) {
        mcToolpath* made = mcCreatePocketToolpath(settings, pos, &tool, nullptr, mcCreationRun());
        state.PauseTiming();
        moves = made ? bench_walks::CountMoves(made) : 0;
        manager.RemoveAll();
        state.ResumeTiming();
    }
    state.counters["moves"] = static_cast<double>(moves);
    state.counters["moves_per_s"] = benchmark::Counter(
        static_cast<double>(moves) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    job.reset();
    InstallJobHooks({});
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
