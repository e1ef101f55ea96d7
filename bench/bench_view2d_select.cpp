// The select tool over large drawings, in a 1000 x 800 view on a recording surface that keeps a
// picture of its pixels but not its calls:
// - a box selection over 50,000 small squares (the band takes half of them), against the floor
//   of a bare loop that tests each object's box against the band (at most 2x), each band from an
//   empty selection; and against the least a selection writes (each object inside kept and marked);
// - one frame of a transform drag of 5,000 selected squares (the window put back, the outlines
//   drawn under the drag's matrix in XOR), against the floor of drawing those outlines once
//   (at most 2x, and at 30 frames a second or more).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BenchSquares.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "testsupport/RecordingDrawSurface.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/View2dServices.h"
#include "view2d/kcCadView.h"
#include "view2d/kcViewSelectTool.h"

namespace {

// count squares of 1 unit on a grid of 250 columns at a pitch of 2 units.
class SquaresJob {
public:
    explicit SquaresJob(int count)
    {
        InstallCadToolFactory(&MakeView2dTool);
        document = std::make_unique<KorvaneCadDoc>(&manager);
        view.SetSurface(&surface);
        view.SetDocument(document.get());
        view.OnSize(1000, 800);
        surface.keepCalls = false;
        bench_squares::AddSquares(*document, count, false);
        // The whole grid in view: 500 units across 1000 pixels.
        view.SetMapping({-1, -1}, 2);
        document->ActivateSelectTool();
        tool = dynamic_cast<kcViewSelectTool*>(document->GetActiveTool());
    }
    ~SquaresJob() { InstallCadToolFactory({}); }

    void Press(const gePoint2& p, uint32_t flags = 0)
    {
        const utPixelPoint px = view.WorldToScreen(p);
        tool->LButtonDown(&view, flags | kMouseLeft, px.x, px.y, view.ScreenToWorld(px));
    }
    void Move(const gePoint2& p)
    {
        const utPixelPoint px = view.WorldToScreen(p);
        tool->MouseMove(&view, kMouseLeft, px.x, px.y, view.ScreenToWorld(px));
    }
    void Release(const gePoint2& p)
    {
        const utPixelPoint px = view.WorldToScreen(p);
        tool->LButtonUp(&view, 0, px.x, px.y, view.ScreenToWorld(px));
    }

    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    testsupport::RecordingDrawSurface surface{1000, 800};
    kcCadView view;
    kcViewSelectTool* tool = nullptr;
};

// The band: the left half of the grid (125 of the 250 columns, all 200 rows).
const geBox2 kBand({-0.5, -0.5}, {249.5, 399.5});

void BM_BoxSelect50000(benchmark::State& state)
{
    SquaresJob job(50000);
    size_t selected = 0;
    for (auto _ : state) {
        // Each band starts from an empty selection (clearing a large one is the selection's work).
        state.PauseTiming();
        job.document->GetSelection().Clear();
        state.ResumeTiming();
        job.Press(kBand.min);
        job.Move(kBand.max);
        job.Release(kBand.max);
        selected = job.document->GetSelection().GetCount();
    }
    state.counters["selected"] = double(selected);
}
BENCHMARK(BM_BoxSelect50000)->Unit(benchmark::kMillisecond);

void BM_BoxSelect50000_BareBoxTest(benchmark::State& state)
{
    SquaresJob job(50000);
    size_t inside = 0;
    for (auto _ : state) {
        inside = 0;
        for (kcCadLayer* layer : job.document->GetLayerManager()->GetLayers()) {
            kcCadObjectList& objects = layer->GetObjects();
            for (auto it = objects.Begin(); it != objects.End(); ++it) {
                const geBox2& box = (*it)->GetExtents();
                inside += box.min.x >= kBand.min.x && box.min.y >= kBand.min.y && box.max.x <= kBand.max.x &&
                          box.max.y <= kBand.max.y;
            }
        }
        benchmark::DoNotOptimize(inside);
    }
    state.counters["selected"] = double(inside);
}
BENCHMARK(BM_BoxSelect50000_BareBoxTest)->Unit(benchmark::kMillisecond);

// The least any selection does beyond the test: each object inside kept in order and marked as
// selected, which writes to every one of them (the bare test only reads).
void BM_BoxSelect50000_BareSelectFloor(benchmark::State& state)
{
    SquaresJob job(50000);
    std::vector<kcCadObject*> taken;
    taken.reserve(50000);
    for (auto _ : state) {
        state.PauseTiming();
        for (kcCadObject* object : taken)
            object->SetStateFlag(kcCadObject::Selected, false);
        taken.clear();
        state.ResumeTiming();
        for (kcCadLayer* layer : job.document->GetLayerManager()->GetLayers()) {
            kcCadObjectList& objects = layer->GetObjects();
            for (auto it = objects.Begin(); it != objects.End(); ++it) {
                kcCadObject* object = *it;
                const geBox2& box = object->GetExtents();
                if (box.min.x >= kBand.min.x && box.min.y >= kBand.min.y && box.max.x <= kBand.max.x &&
                    box.max.y <= kBand.max.y) {
                    taken.push_back(object);
                    object->SetStateFlag(kcCadObject::Selected, true);
                }
            }
        }
        benchmark::DoNotOptimize(taken.data());
    }
    for (kcCadObject* object : taken)
        object->SetStateFlag(kcCadObject::Selected, false);
    state.counters["selected"] = double(taken.size());
}
BENCHMARK(BM_BoxSelect50000_BareSelectFloor)->Unit(benchmark::kMillisecond);

// 5,000 squares selected (20 rows of the grid) with the handles shown, grabbed on the first one.
struct DragJob : SquaresJob {
    DragJob() : SquaresJob(0)
    {
        bench_squares::AddSquares(*document, 5000, true);
        tool->SetTransformMode(true, false);
    }
};

void BM_DragFrame5000(benchmark::State& state)
{
    DragJob job;
    job.Press({0, 0.5}); // on the first square's left side: a move
    job.Move({1, 0.5});  // the first move keeps the window
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 10 ? 0 : dx + 0.5;
        job.Move({1 + dx, 0.5});
    }
    job.Release({1 + dx, 0.5});
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DragFrame5000)->Unit(benchmark::kMillisecond);

void BM_DragFrame5000_OutlinesOnce(benchmark::State& state)
{
    DragJob job;
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 10 ? 0 : dx + 0.5;
        bench_squares::DrawSelectedOutlines(*job.document, job.view, dx);
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DragFrame5000_OutlinesOnce)->Unit(benchmark::kMillisecond);

} // namespace
