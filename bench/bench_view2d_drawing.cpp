// The shape tools' work while the user drags, and the polygon test of every selection change:
// - a 300-move drag of the star tool with a 1,000-point star preview (500 points) on a
//   1920 x 1080 view, against the floor of drawing and erasing the same 300 outlines straight
//   through the view's XOR polyline (at most 1.5x, and 60 moves a second or more);
// - IsPolygon on a regular contour of 10,000 spans, against one pass over its spans reading their
//   end points (at most 3x, and under 2 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "document/KorvaneCadDoc.h"
#include "geometry/kdContour.h"
#include "testsupport/RecordingDrawSurface.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/View2dServices.h"
#include "view2d/kcCadView.h"
#include "view2d/kcShapeBuilders.h"
#include "view2d/kcShapeTools.h"
#include "view2d/tests/DrawingFormFakes.h"

namespace {

constexpr int kMoves = 300;
constexpr int kStarPoints = 500;

class DragJob {
public:
    DragJob()
    {
        InstallCadToolFactory(&MakeView2dTool);
        document = std::make_unique<KorvaneCadDoc>(&manager);
        view.SetSurface(&surface);
        view.SetDocument(document.get());
        view.OnSize(1920, 1080);
        surface.keepCalls = false;
        view.SetMapping({0, 0}, 2);
        form = shell.Show<drawingfakes::StarForm>();
        form->points = kStarPoints;
        document->ActivateTool("kcDrawStarTool");
        tool = dynamic_cast<kcDrawTool*>(document->GetActiveTool());
    }
    ~DragJob() { InstallCadToolFactory({}); }

    // The cursor of move i, away from the press at (960, 540).
    static utPixelPoint Cursor(int i) { return {980 + i, 560 + i / 2}; }

    mcToolpathManager manager;
    drawingfakes::Shell shell;
    drawingfakes::StarForm* form = nullptr;
    std::unique_ptr<KorvaneCadDoc> document;
    testsupport::RecordingDrawSurface surface{1920, 1080};
    kcCadView view;
    kcDrawTool* tool = nullptr;
};

void BM_StarToolDrag300Moves(benchmark::State& state)
{
    DragJob job;
    for (auto _ : state) {
        job.tool->LButtonDown(&job.view, kMouseLeft, 960, 540, job.view.ScreenToWorld({960, 540}));
        for (int i = 0; i < kMoves; ++i) {
            const utPixelPoint at = DragJob::Cursor(i);
            job.tool->MouseMove(&job.view, kMouseLeft, at.x, at.y, job.view.ScreenToWorld(at));
        }
        // Esc ends the drag without a star, so that every pass starts from the same job.
        job.tool->KeyDown(&job.view, kcDrawTool::kKeyEscape, 1, 0, 0, 0, gePoint2());
        job.form = job.shell.Show<drawingfakes::StarForm>();
        job.form->points = kStarPoints;
        job.document->ActivateTool("kcDrawStarTool");
    }
    state.counters["moves/s"] = benchmark::Counter(double(kMoves) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StarToolDrag300Moves)->Unit(benchmark::kMillisecond);

// The floor: the same 300 outlines, each drawn and drawn again in XOR.
void BM_XorPolylines300(benchmark::State& state)
{
    DragJob job;
    const gePoint2 press = job.view.ScreenToWorld({960, 540});
    std::vector<std::vector<gePoint2>> outlines;
    for (int i = 0; i < kMoves; ++i) {
        const gePoint2 at = job.view.ScreenToWorld(DragJob::Cursor(i));
        const double outer = std::hypot(at.x - press.x, at.y - press.y);
        auto star = CreateStar(press, outer, outer / 2, kStarPoints);
        outlines.emplace_back();
        star->GetContour()->GetPolyline(outlines.back(), job.view.GetPickTolerance() / 4);
    }
    for (auto _ : state) {
        for (const auto& outline : outlines)
            for (int pass = 0; pass < 2; ++pass) {
                job.view.SetPen(120 | (120 << 8) | (20 << 16), false, true);
                job.view.DrawPolyline(outline.data(), static_cast<int>(outline.size()), true);
            }
    }
    state.counters["moves/s"] = benchmark::Counter(double(kMoves) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XorPolylines300)->Unit(benchmark::kMillisecond);

std::unique_ptr<kcCadContour> BigPolygon() { return CreatePolygon({0, 0}, 1000, 10000); }

void BM_IsPolygon10000Spans(benchmark::State& state)
{
    auto polygon = BigPolygon();
    for (auto _ : state) {
        // The centroid is cached by the contour; a selection change meets a new one.
        polygon->GetContour()->InvalidateCaches();
        benchmark::DoNotOptimize(IsPolygon(polygon.get()));
    }
}
BENCHMARK(BM_IsPolygon10000Spans)->Unit(benchmark::kMicrosecond);

// The floor: one pass over the spans reading their end points.
void BM_ReadSpanEnds10000(benchmark::State& state)
{
    auto polygon = BigPolygon();
    for (auto _ : state) {
        double sum = 0;
        for (const kdSpan* span : polygon->GetContour()->GetSpanList())
            sum += span->GetEnd().x + span->GetEnd().y;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadSpanEnds10000)->Unit(benchmark::kMicrosecond);

} // namespace
