// 3D raster finishing against its floor, in the same run: the whole finishing calculation over the
// material rectangle of a 2,500 x 1,200 mm job whose composite relief holds about 8 million cells
// (the raster pattern at depth 0, then its projection onto the relief) against the projection of
// the same pattern alone. Finishing should take at most 1.05 times the floor (the ratio counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "cad/kcGeometryFilter.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/ReliefToolpathCreation.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathSettings.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class FinishJob : public toolpathtest::ToolpathJobFake {
public:
    explicit FinishJob(mcToolpathManager* manager) : toolpathtest::ToolpathJobFake(manager) {}
    KorvaneModelManager* GetModelManager() override { return &models; }
    KorvaneModelManager models;
};

void BM_RasterFinishing8MCells(benchmark::State& state)
{
    kdProgress::SetSuppressed(true);
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    block.SetBlock(true, 2500, 1200, 20, 0, {0, 0}, mcMaterialBlock::ZSurface);
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    mcToolpathManager manager;
    FinishJob job(&manager);
    job.Activate();
    (void)job.models.CreateWorkingModel(8000000, false, false);
    (void)job.models.AddNode(std::make_unique<nodetest::FlatLeaf>(2.0f, geBox2({-5, -5}, {2505, 1205})), true,
                             GUID::Null());
    job.models.UpdateBounds();
    (void)job.models.UpdateCompositeModel(false, false);
    rlfDrawableRelief* relief = job.models.GetCompositeRelief();
    if (!relief) {
        state.SkipWithError("no composite relief");
        return;
    }
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 12.0;
    data.m_stepover = 6.0;
    data.m_stepdown = 3.0;
    mcBallNoseTool tool(data);
    mcPocketParameterData params;
    params.m_toolpathName = "Finish";
    params.m_cutDepth = 0.0;
    params.m_tolerance = 0.01;
    params.m_doRaster = true;
    params.m_pocketProfileType = 0;
    params.m_preserveArcs = false;
    mcToolpathPosData pos;
    kcGeometryFilter filter;
    std::unique_ptr<kdContourGroup> boundary = MaterialRectangleBoundary(geBox2({0, 0}, {2500, 1200}));
    const double tolerance = mcToolpathSettings::GetDefaultTolerance(true, 0);

    double finishing = 0, floor = 0;
    bool floorFirst = true;
    for (auto _ : state) {
        // The floor: the same pattern (made as finishing makes it), outside the clock, projected alone. The two take turns
        // at going first, so that neither always runs on memory the other warmed.
        auto floorRun = [&] {
            bool failed = false;
            std::unique_ptr<mcToolpath> pattern = CreateFinishPattern(*boundary, tool, params, pos, nullptr, failed);
            const auto start = std::chrono::steady_clock::now();
            std::unique_ptr<mcToolpath> projected =
                ProjectToolpathOntoRelief(pattern.get(), relief, tolerance, nullptr);
            floor += Seconds(start);
            benchmark::DoNotOptimize(projected);
        };
        auto finishingRun = [&] {
            const auto start = std::chrono::steady_clock::now();
            bool told = false;
            std::unique_ptr<mcToolpath> made =
                CreateFinishToolpathFromBoundary(*boundary, nullptr, tool, params, pos, filter, {}, told);
            finishing += Seconds(start);
            benchmark::DoNotOptimize(made);
        };
        if (floorFirst) {
            floorRun();
            finishingRun();
        } else {
            finishingRun();
            floorRun();
        }
        floorFirst = !floorFirst;
    }
    state.counters["cells_m"] = double(relief->GetColumns()) * relief->GetRows() / 1e6;
    state.counters["finishing_ms"] = 1000 * finishing / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? finishing / floor : 0;
    manager.RemoveAll();
    kdProgress::SetSuppressed(false);
}
BENCHMARK(BM_RasterFinishing8MCells)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
