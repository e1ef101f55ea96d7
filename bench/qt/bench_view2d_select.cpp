// One frame of the select tool's transform drag on the 2D view's Qt surface (offscreen), 1000 x
// 800 pixels: 5,000 selected squares, the window put back where the last preview lay and the
// outlines drawn in XOR under the drag's matrix, against the floor of drawing those outlines once
// on the same surface (at most 2x, and 30 frames a second or more).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "bench/BenchSquares.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/View2dServices.h"
#include "view2d/kcViewSelectTool.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

QApplication& OffscreenApplication()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char program[] = "bench_view2d";
    static char* argv[] = {program, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// 5,000 squares of 1 unit (250 columns at a pitch of 2), all selected with the handles shown.
struct SurfaceDragJob {
    SurfaceDragJob()
    {
        OffscreenApplication();
        InstallCadToolFactory(&MakeView2dTool);
        document = std::make_unique<KorvaneCadDoc>(&manager);
        bench_squares::AddSquares(*document, 5000, true);
        surface = std::make_unique<CadSurfaceView>();
        surface->View().SetDocument(document.get());
        surface->ResizePicture(1000, 800);
        surface->View().SetMapping({-1, -1}, 2);
        surface->PaintPending();
        document->ActivateSelectTool();
        tool = dynamic_cast<kcViewSelectTool*>(document->GetActiveTool());
        tool->SetTransformMode(true, false);
    }
    ~SurfaceDragJob() { InstallCadToolFactory({}); }

    void Mouse(bool press, const gePoint2& p)
    {
        kcCadView& view = surface->View();
        const utPixelPoint px = view.WorldToScreen(p);
        if (press)
            tool->LButtonDown(&view, kMouseLeft, px.x, px.y, view.ScreenToWorld(px));
        else
            tool->MouseMove(&view, kMouseLeft, px.x, px.y, view.ScreenToWorld(px));
    }

    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    std::unique_ptr<CadSurfaceView> surface;
    kcViewSelectTool* tool = nullptr;
};

void BM_SurfaceDragFrame5000(benchmark::State& state)
{
    SurfaceDragJob job;
    job.Mouse(true, {0, 0.5});  // on the first square's left side: a move
    job.Mouse(false, {1, 0.5}); // the first move keeps the window
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 10 ? 0 : dx + 0.5;
        job.Mouse(false, {1 + dx, 0.5});
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SurfaceDragFrame5000)->Unit(benchmark::kMillisecond);

void BM_SurfaceDragFrame5000_OutlinesOnce(benchmark::State& state)
{
    SurfaceDragJob job;
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 10 ? 0 : dx + 0.5;
        bench_squares::DrawSelectedOutlines(*job.document, job.surface->View(), dx);
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SurfaceDragFrame5000_OutlinesOnce)->Unit(benchmark::kMillisecond);

} // namespace
