// The sweep forms against their floors in the same run, on a 200 x 200 mm job of about
// 1000 x 1000 cells:
// - Calculate of the extrude form with 10 rails holding 20 sections against shpSweepExtruder
//   called directly on the same rails and sections: at most 1.2 times the floor, with one
//   composite rebuild a Calculate (the counters calc_ms, floor_ms, ratio, rebuilds; composite_ms
//   is one whole rebuild of the composite alone, of which a Calculate renders again only the
//   cells its shapes reach; shown_ms is that render alone, the shape shown again, and
//   shown_ratio the Calculate against the floor and it together; best_* the fastest run of each);
// - the draw callback of 20 rails holding 50 sections each against drawing the rails' vectors
//   alone as the 2D view draws them: at most 3 times the floor and under 5 ms (draw_ms, floor_ms,
//   ratio). The rails are wavy vectors of 16 Bezier spans each (points: the rails' polygon points
//   over all rails, drawn_points: the points the floor drew). The section markers and width lines
//   the form must draw make most of the callback: replay_ms issues the callback's own recorded
//   calls straight to the view, and ratio_to_replay is the callback against them;
// - GatherSectionData over those 1,000 sections against one pass reading their vector ids: at most
//   5 times the floor and under 1 ms (gather_ms, floor_ms, ratio).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "forms/modelling/ModellingForms.h"
#include "forms/modelling/uiExtrudeForm.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpDriveRail.h"
#include "shapes/shpSweepExtruder.h"
#include "shapes/shpSweptShapeInterpolator.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class RebuildCounter : public cmModelTreeMonitor {
public:
    void OnCompositeUpdated() override { ++rebuilds; }
    int rebuilds = 0;
};

// The job with the extrude form open, rails collected from `rails` horizontal vectors (wavy
// curves when asked, else three-point lines) and `perRail` sections of one tent vector on each.
struct SweepJob {
    SweepJob(int rails, int perRail, bool curved = false)
    {
        RegisterModellingForms();
        block.SetBlock(true, 200, 200, 10, 0, {0, 0}, 0);
        document = std::make_unique<KorvaneCadDoc>(&manager);
        models = document->GetModelManager();
        models->CreateWorkingModel(1000 * 1000, false, false);
        models->CreateCompositeModel(false);
        counter.AttachTree(models);
        kcCadLayer* layer = document->GetLayerManager()->GetActiveLayer();
        const auto add = [&](std::vector<gePoint2> points) {
            auto contour = std::make_unique<kdContour>();
            contour->MoveTo2D(points.front());
            for (size_t i = 1; i < points.size(); ++i)
                contour->LineTo2D(points[i]);
            auto object = std::make_unique<kcCadContour>(std::move(contour));
            kcCadContour* raw = object.get();
            layer->AddObject(std::move(object), false);
            return raw;
        };
        // A wave along x at height y: Bezier spans of 11.25 mm, 2 mm up and down.
        const auto addWave = [&](double y) {
            auto contour = std::make_unique<kdContour>();
            contour->MoveTo2D({10, y});
            constexpr int kSpans = 16;
            const double length = 180.0 / kSpans;
            for (int k = 0; k < kSpans; ++k) {
                const double x0 = 10 + length * k, swing = k % 2 ? -2.0 : 2.0;
                contour->BezierTo2D({x0 + length, y}, {x0 + length / 3, y + swing}, {x0 + 2 * length / 3, y + swing});
            }
            auto object = std::make_unique<kcCadContour>(std::move(contour));
            kcCadContour* raw = object.get();
            layer->AddObject(std::move(object), false);
            return raw;
        };
        const double spacing = 180.0 / rails;
        for (int i = 0; i < rails; ++i)
            document->AddToSelection(
                curved ? addWave(10 + spacing * i)
                       : add({{10, 10 + spacing * i}, {100, 12 + spacing * i}, {190, 10 + spacing * i}}));
        section = add({{0, 195}, {2, 197}, {4, 195}});
        form = std::make_unique<uiExtrudeForm>(document.get(), GUID::Null());
        form->Attach(&window);
        form->OnInitDialog();
        form->OnCommand(uiExtrudeForm::SelectRails);
        form->AddSectionToAllRails(section->GetContour(), section->GetId(), uint32_t(section->GetRevision()),
                                   models->GetCompositeRelief()->GetPixelSize() * 0.25);
        for (const auto& rail : form->GetRails())
            for (int k = 1; k + 1 < perRail; ++k) {
                auto placed = std::make_unique<shpCrossSection>(section->GetContour(), section->GetId(),
                                                                uint32_t(section->GetRevision()),
                                                                double(k) / (perRail - 1), true, 0.05);
                if (rail->AddSection(placed.get()))
                    placed.release();
            }
        form->GatherSectionData();
    }
    ~SweepJob()
    {
        form.reset();
        counter.DetachTree();
        document.reset();
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> tools{&MakeView2dTool};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    KorvaneModelManager* models = nullptr;
    RebuildCounter counter;
    kcCadContour* section = nullptr;
    testsupport::FakeDialogWindow window{uiExtrudeForm::Template()};
    std::unique_ptr<uiExtrudeForm> form;
};

void BM_ExtrudeCalculateAgainstTheExtruder(benchmark::State& state)
{
    SweepJob job(10, 2);
    if (job.form->GetRails().size() != 10 || !job.form->GetShapeGrid()) {
        state.SkipWithError("no rails");
        return;
    }
    std::unique_ptr<cmMeshModel> grid = job.form->GetShapeGrid()->Clone(false);
    const double cell = grid->GetPixelSize();
    double calc = 0, floor = 0, composite = 0, shown = 0;
    // The best of the runs too: on a shared machine the means carry the other jobs' load.
    double bestCalc = 1e9, bestFloor = 1e9, bestComposite = 1e9, bestShown = 1e9;
    int rebuilds = 0;
    for (auto _ : state) {
        const int before = job.counter.rebuilds;
        auto start = std::chrono::steady_clock::now();
        job.form->OnCommand(uiExtrudeForm::Calculate);
        double took = Seconds(start);
        calc += took;
        bestCalc = std::min(bestCalc, took);
        rebuilds += job.counter.rebuilds - before;
        start = std::chrono::steady_clock::now();
        grid->Reset(utFloatGrid::NoValue);
        for (const auto& rail : job.form->GetRails()) {
            shpMultipleVectorSweptShapeInterpolator interpolator(rail->GetSections(), cell, true, 0.3);
            shpSweepExtruder extruder(&interpolator, true, false, GetJobBaseTolerance(), cell);
            benchmark::DoNotOptimize(extruder.Extrude(rail->GetPolyline(), nullptr, grid.get(), nullptr));
        }
        took = Seconds(start);
        floor += took;
        bestFloor = std::min(bestFloor, took);
        start = std::chrono::steady_clock::now();
        job.models->UpdateCompositeModel(false, false);
        took = Seconds(start);
        composite += took;
        bestComposite = std::min(bestComposite, took);
        // The composite's part of a Calculate alone: the shape shown again, the cells it reaches
        // rendered again as after every build.
        start = std::chrono::steady_clock::now();
        job.models->SetPreviewOverlay(job.form->GetShapeGrid(), job.form->GetPendingMode(), true);
        took = Seconds(start);
        shown += took;
        bestShown = std::min(bestShown, took);
    }
    state.counters["composite_ms"] = 1000 * composite / state.iterations();
    state.counters["calc_ms"] = 1000 * calc / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? calc / floor : 0;
    state.counters["best_calc_ms"] = 1000 * bestCalc;
    state.counters["best_floor_ms"] = 1000 * bestFloor;
    state.counters["best_composite_ms"] = 1000 * bestComposite;
    state.counters["best_ratio"] = bestCalc / bestFloor;
    state.counters["shown_ms"] = 1000 * shown / state.iterations();
    state.counters["best_shown_ms"] = 1000 * bestShown;
    // Against the sweep and the render of the shape's cells together, which a Calculate must do.
    state.counters["shown_ratio"] = floor + shown > 0 ? calc / (floor + shown) : 0;
    state.counters["best_shown_ratio"] = bestCalc / (bestFloor + bestShown);
    state.counters["rebuilds"] = double(rebuilds) / state.iterations();
    state.counters["pending"] = job.form->GetPendingMode();
}
BENCHMARK(BM_ExtrudeCalculateAgainstTheExtruder)->Unit(benchmark::kMillisecond)->Iterations(15);

// The recording view with markers counted and not kept, so that both sides pay the view alike.
class CountingView : public testsupport::RecordingGraphicsView {
public:
    void DrawMarker(const gePoint2&, int, uint32_t, bool, bool, uint32_t) override { ++markers; }
    size_t markers = 0;
};

void BM_DrawAgainstTheRails(benchmark::State& state)
{
    SweepJob job(20, 50, true);
    CountingView view;
    view.keepCalls = false;
    view.unitsPerPixel = 0.2;
    const kcCadLayer* layer = job.document->GetLayerManager()->GetActiveLayer();
    std::vector<kcCadObject*> vectors;
    for (const auto& rail : job.form->GetRails())
        if (kcCadObject* vector = job.document->GetLayers().FindObjectById(rail->GetSourceId()))
            vectors.push_back(vector);
    double draw = 0, floor = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        job.form->OnDraw(job.document.get(), &view, false);
        draw += Seconds(start);
        start = std::chrono::steady_clock::now();
        // The rails' vectors as the 2D view draws them, on the same view.
        for (kcCadObject* vector : vectors)
            vector->Draw(&view, layer, nullptr);
        floor += Seconds(start);
    }
    view.Clear();
    view.markers = 0;
    job.form->OnDraw(job.document.get(), &view, false);
    state.counters["callback_points"] = double(view.pointCount);
    state.counters["callback_calls"] = double(view.polylineCount + view.markers);
    view.Clear();
    view.markers = 0;
    for (kcCadObject* vector : vectors)
        vector->Draw(&view, layer, nullptr);
    state.counters["drawn_points"] = double(view.pointCount);
    state.counters["drawn_calls"] = double(view.polylineCount + view.markers);
    size_t sections = 0, points = 0;
    for (const auto& rail : job.form->GetRails()) {
        sections += rail->GetSections().size();
        points += rail->GetPolyline()->GetSpanList().size() + 1;
    }
    state.counters["sections"] = double(sections);
    state.counters["points"] = double(points);
    // What the callback must draw, issued straight to the same view: its pens, polylines and
    // markers recorded once and replayed. What lies above this is the rails' sampling.
    testsupport::RecordingGraphicsView recorder;
    recorder.unitsPerPixel = view.unitsPerPixel;
    job.form->OnDraw(job.document.get(), &recorder, false);
    double replay = 0;
    for (int run = 0; run < int(state.iterations()); ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& call : recorder.calls) {
            if (call.what == "pen")
                view.SetPen(call.colour, call.dotted, true);
            else if (call.what == "polyline")
                view.DrawPolyline(call.points.data(), int(call.points.size()), call.xorMode);
            else if (call.what == "marker")
                view.DrawMarker(call.points.front(), call.size, call.colour, call.xorMode, call.filled,
                                call.fillColour);
        }
        replay += Seconds(start);
    }
    state.counters["draw_ms"] = 1000 * draw / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? draw / floor : 0;
    state.counters["replay_ms"] = 1000 * replay / state.iterations();
    state.counters["ratio_to_replay"] = replay > 0 ? draw / replay : 0;
}
BENCHMARK(BM_DrawAgainstTheRails)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_GatherSectionDataAgainstOnePass(benchmark::State& state)
{
    SweepJob job(20, 50);
    double gather = 0, floor = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        job.form->GatherSectionData();
        gather += Seconds(start);
        start = std::chrono::steady_clock::now();
        uint32_t sum = 0;
        for (const auto& rail : job.form->GetRails())
            for (const shpCrossSection* section : rail->GetSections())
                sum += section->GetSourceId().Data1;
        benchmark::DoNotOptimize(sum);
        floor += Seconds(start);
    }
    state.counters["gather_ms"] = 1000 * gather / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? gather / floor : 0;
}
BENCHMARK(BM_GatherSectionDataAgainstOnePass)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
