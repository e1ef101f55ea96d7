// V-bit carving with a flat bottom and a clearance tool over a text-like drawing of 300 glyph
// regions (letters "O" with their counters and "I" bars, 10 mm tall), against its peer: the same
// regions' diagrams, medial-axis carving paths and clearance offsets alone, without sorting,
// cleaning or building toolpaths. Counters: regions, and moves per second of the creation.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cad/kcGeometryFilter.h"
#include "calc/creation/ChamfrelToolpathCreation.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdProgress.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVBitPassPlanner.h"
#include "offset/kdVoronoiDiagram.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 15;
constexpr double kFlatDepth = 0.8;

std::unique_ptr<kdContour> Rect(double x0, double y0, double x1, double y1, bool clockwise)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    c->MoveToXY(x0, y0);
    if (clockwise) {
        c->LineToXY(x0, y1);
        c->LineToXY(x1, y1);
        c->LineToXY(x1, y0);
    } else {
        c->LineToXY(x1, y0);
        c->LineToXY(x1, y1);
        c->LineToXY(x0, y1);
    }
    c->LineToXY(x0, y0);
    return c;
}

// One group per glyph: an "O" (outline and counter) or an "I" bar, alternately.
std::unique_ptr<kdContourGroupList> Glyphs()
{
    auto list = std::make_unique<kdContourGroupList>(true);
    int index = 0;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const double x = column * 10.0, y = row * 12.0;
            auto glyph = std::make_unique<kdContourGroup>(true);
            if ((row + column) % 2 == 0) {
                glyph->AddContour(Rect(x, y, x + 8, y + 10, false));
                glyph->AddContour(Rect(x + 2.5, y + 2.5, x + 5.5, y + 7.5, true));
            } else {
                glyph->AddContour(Rect(x + 2.75, y, x + 5.25, y + 10, false));
            }
            for (kdContour* contour : glyph->GetContourList())
                contour->SetOrderIndex(index++);
            list->AddGroup(std::move(glyph));
        }
    return list;
}

mcToolData Data(double diameter, double stepover, double stepdown)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepover = stepover;
    data.m_stepdown = stepdown;
    return data;
}

void Quiet()
{
    SetMetric(true);
    kdProgress::SetSuppressed(true);
}

void BM_VBitCarvingWithFlatBottom(benchmark::State& state)
{
    Quiet();
    mcVBitTool vbit(90.0, Data(12, 0.5, 10));
    mcEndMillTool flatTool(Data(0.5, 0.2, 0.4));
    mcChamfrelToolpathSettings settings;
    settings.chamfrel.m_toolpathName = "Carve";
    settings.chamfrel.m_doFlatBottom = true;
    settings.chamfrel.m_flatDepth = kFlatDepth;
    settings.chamfrel.m_tolerance = 0.01;
    settings.pocket.m_tolerance = 0.01;
    mcToolpathPosData pos;
    pos.SetHome(0, 0, 20);
    mcToolpathManager& manager = mcToolpathManager::Get();
    double moves = 0;
    int regions = 0, toolpaths = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto glyphs = Glyphs();
        regions = glyphs->GetCount();
        state.ResumeTiming();
        mcToolpath* carving = CreateChamfrelToolpathFromRegions("Carve", *glyphs, nullptr, nullptr, settings, pos,
                                                                &vbit, &flatTool, mcCreationRun());
        benchmark::DoNotOptimize(carving);
        state.PauseTiming();
        toolpaths = manager.GetCount();
        for (int i = 0; i < manager.GetCount(); ++i) {
            if (auto* composite = dynamic_cast<mcCompositeToolpath*>(manager.GetToolpath(i)))
                for (int j = 0; j < composite->GetCount(); ++j)
                    moves += composite->GetChild(j)->GetMovesLength();
        }
        manager.RemoveAll();
        state.ResumeTiming();
    }
    state.counters["regions"] = regions;
    state.counters["toolpaths"] = toolpaths;
    state.counters["move bytes/s"] = benchmark::Counter(moves, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VBitCarvingWithFlatBottom)->Unit(benchmark::kMillisecond);

// The peer: per glyph its diagram, the carving tool's depth path of each last pass, the rings of
// the passes that need them, and the clearance tool's offsets at each of its levels.
void BM_VBitPeerDiagramPathsAndOffsets(benchmark::State& state)
{
    Quiet();
    mcVBitTool vbit(90.0, Data(12, 0.5, 10));
    mcEndMillTool flatTool(Data(0.5, 0.2, 0.4));
    int contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto glyphs = Glyphs();
        state.ResumeTiming();
        contours = 0;
        for (kdContourGroup* glyph : glyphs->GetGroups()) {
            kdVoronoiDiagram diagram(glyph, true, true, true, true, 1, false, nullptr);
            kdOffsetCreator creator(true, 0.01);
            kdVBitPassPlanner planner(diagram, kFlatDepth, &vbit.AsProfile(), &flatTool.AsProfile());
            for (int i = 0; i < planner.GetVBitPassCount(); ++i) {
                double d = 0, p = 0, s = 0, b = 0, overlap = 0;
                int n = 0;
                bool last = false;
                planner.GetVBitPass(i, d, p, s, n, b, overlap, last);
                if (last || n == 0)
                    if (auto path = creator.CreateOffset(p, last, diagram, last ? &vbit.AsProfile() : nullptr))
                        contours += path->GetCount();
                if (n > 0)
                    if (auto rings = creator.CreateOffsets(p, s, d, n, 0.0, false, false, diagram))
                        contours += rings->GetCount();
            }
            for (int i = 0; i < planner.GetClearPassCount(); ++i) {
                double depth = 0, first = 0, stepover = 0;
                planner.GetClearPass(i, depth, first, stepover);
                if (auto rings = creator.CreateOffsets(first, stepover, depth, 0, 0.25, false, true, diagram))
                    contours += rings->GetCount();
            }
        }
        benchmark::DoNotOptimize(contours);
    }
    state.counters["contours"] = contours;
}
BENCHMARK(BM_VBitPeerDiagramPathsAndOffsets)->Unit(benchmark::kMillisecond);

} // namespace
