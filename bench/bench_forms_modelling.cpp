// The create shape form on a 1000 x 1000 relief with 200 closed vectors selected, against its
// floors in the same run:
// - the flat profile's fill of the shape relief from the selection's mask (the mask made already)
//   against RasteriseContourGroup of the same vectors into that mask: at most 2 times the floor
//   and under 10 ms (the counters fill_ms, floor_ms, ratio);
// - a release of the base height slider (the flat shape built again at the new height, its preview
//   shown, the settings saved) against the model manager's UpdateCompositeModel called once: at
//   most 1.5 times the floor and under 50 ms in Release.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/CommonControls.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "forms/modelling/ModellingForms.h"
#include "forms/modelling/uiShapeForm.h"
#include "forms/modelling/uiShapeFormRules.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "geometry/ContourRasterising.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "shapes/shpShapeCache.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A 200 x 200 x 10 mm job on a relief of about 1000 x 1000 cells, with 200 closed vectors (20 x 10
// rectangles and circles) selected, and the create shape form open on it in the flat profile.
struct ShapeJob {
    ShapeJob()
    {
        RegisterModellingForms();
        block.SetBlock(true, 200, 200, 10, 0, {0, 0}, 0);
        document = std::make_unique<KorvaneCadDoc>(&manager);
        models = document->GetModelManager();
        models->CreateWorkingModel(1000 * 1000, false, false);
        models->CreateCompositeModel(false);
        kcCadLayer* layer = document->GetLayerManager()->GetActiveLayer();
        for (int i = 0; i < 200; ++i) {
            const double x = 2 + 10.0 * (i % 20), y = 2 + 20.0 * (i / 20);
            auto contour = std::make_unique<kdContour>();
            if (i % 2) {
                contour->MoveTo2D({x, y});
                for (gePoint2 p : {gePoint2{x + 7, y}, gePoint2{x + 7, y + 16}, gePoint2{x, y + 16}, gePoint2{x, y}})
                    contour->LineTo2D(p);
                contour->JoinEnds();
            } else {
                contour = CreateCircleContour(x + 3.5, y + 8, 3.5, 0.001, 0);
            }
            auto object = std::make_unique<kcCadContour>(std::move(contour));
            kcCadContour* raw = object.get();
            layer->AddObject(std::move(object), false);
            document->AddToSelection(raw);
        }
        form = std::make_unique<uiShapeForm>(document.get(), false);
        form->Attach(&window);
        form->OnInitDialog();
        window.SetControlText(uiShapeForm::BaseHeight, "1");
        window.SetCheck(uiShapeForm::Flat, 1);
        form->OnCommand(uiShapeForm::Flat);
        form->OnCommand(uiShapeForm::Calculate);
    }
    ~ShapeJob()
    {
        form.reset();
        document.reset();
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    KorvaneModelManager* models = nullptr;
    testsupport::FakeDialogWindow window{uiShapeForm::Template()};
    std::unique_ptr<uiShapeForm> form;
};

void BM_FlatFillAgainstRasterising(benchmark::State& state)
{
    ShapeJob job;
    if (!job.form->HasShape() || !job.form->GetMask()) {
        state.SkipWithError("no flat shape");
        return;
    }
    cmMeshModel& shape = *job.form->GetCache()->GetModel();
    utMonoBitmap mask = *job.form->GetMask();
    geBox2 box;
    job.models->GetEditBaseRelief()->GetBounds(box);
    keEntityGroup selected(job.document.get(), true, true);
    std::unique_ptr<kdContourGroup> contours = job.document->ContoursFromGroup(&selected, nullptr, false, false, false);
    double fill = 0, floor = 0;
    float height = 1.0f;
    for (auto _ : state) {
        height = height == 1.0f ? 2.0f : 1.0f;
        auto start = std::chrono::steady_clock::now();
        const bool filled = shapeform::FillFlatShape(shape, mask, height);
        fill += Seconds(start);
        benchmark::DoNotOptimize(filled);
        mask.Clear();
        start = std::chrono::steady_clock::now();
        const bool rasterised = RasteriseContourGroup(&mask, box, contours.get());
        floor += Seconds(start);
        benchmark::DoNotOptimize(rasterised);
    }
    state.counters["columns"] = shape.GetColumns();
    state.counters["rows"] = shape.GetRows();
    state.counters["fill_ms"] = 1000 * fill / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? fill / floor : 0;
}
BENCHMARK(BM_FlatFillAgainstRasterising)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BaseSliderReleaseAgainstOneCompositeUpdate(benchmark::State& state)
{
    ShapeJob job;
    if (!job.form->HasShape()) {
        state.SkipWithError("no flat shape");
        return;
    }
    double release = 0, floor = 0;
    int position = 60;
    for (auto _ : state) {
        position = position == 60 ? 70 : 60;
        job.window.SetPos(uiShapeForm::BaseSlider, position);
        auto start = std::chrono::steady_clock::now();
        job.form->OnSliderMessage(uiShapeForm::BaseSlider, kNiceSliderReleasedCapture);
        release += Seconds(start);
        start = std::chrono::steady_clock::now();
        job.models->UpdateCompositeModel(false, false);
        floor += Seconds(start);
    }
    state.counters["release_ms"] = 1000 * release / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? release / floor : 0;
}
BENCHMARK(BM_BaseSliderReleaseAgainstOneCompositeUpdate)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
