// The job file's 2D preview on the Qt surface: a 512-pixel picture of 50,000 contours painted off
// the window (under 200 ms), against the floor of the same surface repainting the same job in a
// window of the picture's size (at most 1.5x).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "bench/BenchSquares.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

void OffscreenPreviewApplication()
{
    if (qApp)
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char program[] = "bench_view2d";
    static char* argv[] = {program, nullptr};
    new QApplication(argc, argv);
}

// 50,000 squares on a 500 x 400 material, shown in a 1200 x 800 window.
struct PreviewJob {
    PreviewJob()
    {
        OffscreenPreviewApplication();
        block.SetBlock(true, 500, 400, 10, 0, {0, 0}, 0);
        saved = InstallJobHooks({{}, [this] { return &block; }, [this] { return &block; }});
        document = std::make_unique<KorvaneCadDoc>(&manager);
        bench_squares::AddSquares(*document, 50000, false);
        surface = std::make_unique<CadSurfaceView>();
        surface->View().SetDocument(document.get());
        surface->ResizePicture(1200, 800);
        surface->PaintPending();
    }
    ~PreviewJob()
    {
        surface.reset();
        document.reset();
        InstallJobHooks(saved);
    }

    mcMaterialBlock block;
    utJobHooks saved;
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    std::unique_ptr<CadSurfaceView> surface;
};

void BM_Preview512(benchmark::State& state)
{
    PreviewJob job;
    for (auto _ : state) {
        std::unique_ptr<KorvaneImage> picture = job.surface->View().CreatePreviewImage(512);
        benchmark::DoNotOptimize(picture.get());
        if (!picture)
            state.SkipWithError("no preview");
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_Preview512)->Unit(benchmark::kMillisecond);

// The floor: the window at the preview's size (512 x 410), zoomed as the preview is and without
// the bed and the axes, repainted in full.
void BM_RepaintAtPreviewSize(benchmark::State& state)
{
    PreviewJob job;
    kcCadView& view = job.surface->View();
    view.SetDrawAxes(false);
    view.SetDrawMachineBackground(false);
    job.surface->ResizePicture(512, 410);
    view.ZoomToBox(geBox2({0, 0}, {500, 400}), 0.05);
    job.surface->PaintPending();
    for (auto _ : state) {
        job.surface->InvalidateAll(true);
        job.surface->PaintPending();
        benchmark::DoNotOptimize(job.surface->Picture().constBits());
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_RepaintAtPreviewSize)->Unit(benchmark::kMillisecond);

} // namespace
