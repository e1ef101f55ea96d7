// Trimming a component by a vector: deleting outside a star on a component that covers a working
// grid of 16 million cells, as one undoable step (activation, mask, clearing, the edit finished
// and the composite rebuilt), against the floor of the star filled into a mask of the same size
// plus one pass over the cells. The undo that restores the component between runs is not timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/ContourRasterising.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

constexpr int kCells = 16000000;
constexpr double kSide = 4000.0;

class Quiet : public MessageHandler {
public:
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        last = text;
        return IDOK;
    }
    std::string last;
};

// A five-pointed star round the centre of the block, its points at 0.45 of the side.
std::unique_ptr<kdContour> MakeStar()
{
    auto star = std::make_unique<kdContour>();
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 ? 0.18 : 0.45) * kSide, angle = M_PI / 2 + i * M_PI / 5;
        const gePoint2 p(kSide / 2 + radius * std::cos(angle), kSide / 2 + radius * std::sin(angle));
        i == 0 ? star->MoveTo2D(p) : star->LineTo2D(p);
    }
    star->LineTo2D({kSide / 2, kSide / 2 + 0.45 * kSide});
    star->JoinEnds();
    return star;
}

// A square job whose working grid holds 16 million cells, one component over all of it, and a
// star vector on the first layer.
struct StarJob {
    StarJob()
        : registered((RegisterDocumentClasses(), true)), handler(InstallMessageHandler(&quiet)),
          hooks(InstallJobHooks({{}, [this] { return &block; }, [this] { return &block; }}))
    {
        block.SetBlock(true, kSide, kSide, 10, 0, {0, 0}, 0);
        auto owned = std::make_unique<kcCadLayer>("Layer 1");
        kcCadLayer* layer = owned.get();
        document.GetLayers().AddLayer(std::move(owned), -1);
        KorvaneModelManager& models = *document.GetModelManager();
        if (!models.CreateWorkingModel(kCells, false, false) || !models.CreateCompositeModel(false))
            return;
        std::unique_ptr<cmMeshModel> relief = models.GetWorkingRelief()->Clone(false);
        relief->Reset(1.0f);
        component =
            models.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Plate", false, nullptr, true, false);
        star = std::make_unique<kcCadContour>(MakeStar());
        vector = star.get();
        layer->AddObject(std::move(star), true);
    }
    ~StarJob()
    {
        InstallJobHooks(hooks);
        InstallMessageHandler(handler);
    }
    bool Ready() { return component && vector && document.GetModelManager()->GetWorkingRelief(); }

    bool registered;
    Quiet quiet;
    MessageHandler* handler;
    mcMaterialBlock block;
    utJobHooks hooks;
    mcToolpathManager toolpaths;
    KorvaneCadDoc document{&toolpaths};
    cmObjectNode* component = nullptr;
    std::unique_ptr<kcCadContour> star;
    kcCadContour* vector = nullptr;
};

void BM_DeleteOutsideStar(benchmark::State& state)
{
    // A fresh job each run: the step is undone by throwing the job away, outside the timing.
    for (auto _ : state) {
        state.PauseTiming();
        auto job = std::make_unique<StarJob>();
        if (!job->Ready()) {
            state.SkipWithError("the job cannot be made");
            state.ResumeTiming();
            break;
        }
        KorvaneCadDoc& document = job->document;
        document.AddToSelection(document.FindComponentPreview(job->component));
        document.AddToSelection(job->vector);
        state.ResumeTiming();
        const bool deleted = document.DeleteModelInsideOutsideVectors(true, false);
        state.PauseTiming();
        if (!deleted)
            state.SkipWithError(("nothing was deleted: " + job->quiet.last).c_str());
        job.reset();
        state.ResumeTiming();
        if (!deleted)
            break;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kCells));
}
BENCHMARK(BM_DeleteOutsideStar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The floor: the star into a mask of the grid's size, then every cell outside it cleared.
void BM_RasteriseStarPlusOnePass(benchmark::State& state)
{
    StarJob job;
    if (!job.Ready()) {
        state.SkipWithError("the job cannot be made");
        return;
    }
    const cmMeshModel& working = *job.document.GetModelManager()->GetWorkingRelief();
    std::unique_ptr<cmMeshModel> grid = working.Clone(false);
    kdContourGroup star(true);
    star.AddContour(MakeStar());
    utMonoBitmap mask;
    InitMonoBitmap(mask, grid->GetColumns(), grid->GetRows());
    const geBox2 box = KorvaneModelManager::SampleCentredBox(*grid);
    for (auto _ : state) {
        state.PauseTiming();
        grid->Reset(1.0f);
        mask.Clear();
        state.ResumeTiming();
        RasteriseContourGroup(&mask, box, &star);
        for (int r = 0; r < grid->GetRows(); ++r)
            for (int c = 0; c < grid->GetColumns(); ++c)
                if (!mask.IsSet(c, r) && grid->Get(c, r) != utFloatGrid::NoValue)
                    grid->SetHeight(c, r, utFloatGrid::NoValue);
        benchmark::DoNotOptimize(grid->GetData());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kCells));
}
BENCHMARK(BM_RasteriseStarPlusOnePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
