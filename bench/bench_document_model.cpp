// The model commands of the job document on large jobs:
//   the volume text of a 16-million-cell composite  vs  a plain summing loop over the same cells
//     (within 1.5x);
//   a boundary vector around 50 selected components  vs  CreateOutline of the composite alone,
//     the floor: the boundary renders the components into the working relief, traces it and
//     files the vector with its undo step (taken back after each run, outside the timing).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

struct Silent : MessageHandler {
    int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return IDOK; }
};

// A job over a square block of side millimetres with a working relief and composite of cells.
struct ModelJob {
    ModelJob(double side, int cells)
    {
        RegisterDocumentClasses();
        InstallMessageHandler(&silent);
        block.SetBlock(true, side, side, 50, 0, {0, 0}, 0);
        InstallJobHooks({{}, [this] { return &block; }, [this] { return &block; }});
        document = std::make_unique<KorvaneCadDoc>(&manager);
        auto layer = std::make_unique<kcCadLayer>("Layer 1");
        kcCadLayer* raw = layer.get();
        document->GetLayers().AddLayer(std::move(layer), -1);
        document->GetLayers().SetActiveLayer(raw);
        KorvaneModelManager* models = document->GetModelManager();
        models->CreateWorkingModel(cells, false, false);
        models->CreateCompositeModel(false);
    }
    KorvaneModelManager& Models() { return *document->GetModelManager(); }

    Silent silent;
    mcMaterialBlock block;
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
};

// One job at a time is the open document: 50 domes of 300 x 300 cells, every one selected, over
// a working relief and composite of 16 million cells (1 mm each). Its hooks point at itself, so
// it is made in place, once.
ModelJob& Job()
{
    static ModelJob job(4000, 16000000);
    static const bool filled = [] {
        KorvaneModelManager& models = job.Models();
        const double cell = models.GetWorkingRelief()->GetCellSizeX();
        for (int i = 0; i < 50; ++i) {
            cmMeshModel relief(300, 300, 300 * cell, 300 * cell);
            relief.SetOrigin(float((i % 10) * 380 * cell), float((i / 10) * 380 * cell), 0.0f);
            for (int r = 0; r < 300; ++r)
                for (int c = 0; c < 300; ++c) {
                    const double dx = c - 150.0, dy = r - 150.0;
                    const double h = 10.0 - (dx * dx + dy * dy) / 2250.0;
                    relief.SetHeight(c, r, h > 0 ? float(h) : utFloatGrid::NoValue);
                }
            cmInstanceNode* node = models.AddComponentFromRelief(
                &relief, cmCombineMode::Add, true, "Dome " + std::to_string(i), false, nullptr, true, false);
            if (node)
                node->SetSelected(true);
        }
        models.UpdateCompositeModel(false, false);
        return true;
    }();
    (void)filled;
    return job;
}

void BM_ModelVolumeText(benchmark::State& state)
{
    ModelJob& job = Job();
    for (auto _ : state)
        benchmark::DoNotOptimize(job.document->GetModelVolumeText());
    state.counters["cells"] = double(job.Models().GetCompositeRelief()->GetCellCount());
}
BENCHMARK(BM_ModelVolumeText)->Unit(benchmark::kMillisecond);

// The floor: height times cell area summed over the cells with data, nothing else.
void BM_PlainSumOfTheCells(benchmark::State& state)
{
    ModelJob& job = Job();
    const rlfDrawableRelief& composite = *job.Models().GetCompositeRelief();
    const double area = double(composite.GetCellSizeX()) * composite.GetCellSizeY();
    const float* cells = composite.GetData();
    const int64_t n = composite.GetCellCount();
    for (auto _ : state) {
        double sum = 0;
        for (int64_t i = 0; i < n; ++i)
            if (cells[i] != utFloatGrid::NoValue)
                sum += area * cells[i];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainSumOfTheCells)->Unit(benchmark::kMillisecond);

void BM_BoundaryAround50Components(benchmark::State& state)
{
    ModelJob& job = Job();
    for (auto _ : state) {
        if (!job.document->CreateComponentBoundary())
            state.SkipWithError("no boundary");
        state.PauseTiming();
        job.document->OnEditUndo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BoundaryAround50Components)->Unit(benchmark::kMillisecond);

void BM_OutlineOfTheCompositeAlone(benchmark::State& state)
{
    ModelJob& job = Job();
    const rlfDrawableRelief& composite = *job.Models().GetCompositeRelief();
    for (auto _ : state) {
        std::unique_ptr<kdContourGroup> outline = composite.CreateOutline(nullptr);
        if (!outline || outline->GetCount() != 50)
            state.SkipWithError("not 50 outlines");
        benchmark::DoNotOptimize(outline);
    }
}
BENCHMARK(BM_OutlineOfTheCompositeAlone)->Unit(benchmark::kMillisecond);

} // namespace
