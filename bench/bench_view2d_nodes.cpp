// One frame of a node drag on a large imported vector (50,000 spans) under the node-editing tool:
// the mouse move that erases the last frame and draws the next (the vector's preview through the
// dragged node and every handle, in XOR), against the floor of drawing the same polyline and
// the same node squares straight through the view's XOR primitives, twice (at most 1.5x, and 30
// frames a second or more).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "testsupport/RecordingDrawSurface.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/View2dServices.h"
#include "view2d/kcCadView.h"
#include "view2d/kcHandleEditTool.h"
#include "view2d/kcSnapManager.h"

namespace {

constexpr int kSpans = 50000;

class NodeDragJob {
public:
    NodeDragJob()
    {
        InstallCadToolFactory(&MakeView2dTool);
        kcSnapSettings& snapping = kcSnapManager::Get().GetSettings();
        snapping.snapGeometry = snapping.snapConstraints = snapping.snapJobCentreAndCorners = false;
        document = std::make_unique<KorvaneCadDoc>(&manager);
        view.SetSurface(&surface);
        view.SetDocument(document.get());
        view.OnSize(1920, 1080);
        surface.keepCalls = false;
        // 0.4 pixels a unit: the vector's 5,000 units across the window.
        view.SetMapping({-100, -1300}, 0.4);
        auto contour = std::make_unique<kdContour>(0.001);
        contour->MoveTo2D({0, 0});
        for (int i = 1; i <= kSpans; ++i)
            contour->LineTo2D({i * 0.1, std::sin(i * 0.01) * 20.0});
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        vector = object.get();
        document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        document->GetSelection().Add(vector, true, false);
        document->ActivateTool("kcHandleEditTool");
        tool = dynamic_cast<kcHandleEditTool*>(document->GetActiveTool());
        // The node in the middle of the vector is pressed.
        const kdSpan* span = vector->GetContour()->GetSpan(kSpans / 2);
        node = {span->GetStart().x, span->GetStart().y};
        const utPixelPoint press = view.WorldToScreen(node);
        tool->LButtonDown(&view, kMouseLeft, press.x, press.y, view.ScreenToWorld(press));
    }
    ~NodeDragJob()
    {
        kcSnapManager::Get().Reset();
        InstallCadToolFactory({});
    }

    // The cursor of move i, away from the pressed node.
    utPixelPoint Cursor(int i)
    {
        const utPixelPoint press = view.WorldToScreen(node);
        return {press.x + 20 + i % 40, press.y + 20 + i % 25};
    }

    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    testsupport::RecordingDrawSurface surface{1920, 1080};
    kcCadView view;
    kcCadContour* vector = nullptr;
    kcHandleEditTool* tool = nullptr;
    gePoint2 node;
};

void BM_NodeDragFrame(benchmark::State& state)
{
    NodeDragJob job;
    int i = 0;
    for (auto _ : state) {
        const utPixelPoint at = job.Cursor(i++);
        job.tool->MouseMove(&job.view, kMouseLeft, at.x, at.y, job.view.ScreenToWorld(at));
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NodeDragFrame)->Unit(benchmark::kMillisecond);

// The floor: the vector's polyline and a square at every node, drawn and drawn again in XOR.
void BM_NodeDragFrameFloorXorPrimitives(benchmark::State& state)
{
    NodeDragJob job;
    std::vector<gePoint2> points;
    points.reserve(kSpans + 1);
    for (const kdSpan* span : job.vector->GetContour()->GetSpanList())
        points.push_back({span->GetStart().x, span->GetStart().y});
    points.push_back({job.vector->GetEndPoint().x, job.vector->GetEndPoint().y});
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            job.view.SetPen(kcHandleEditTool::kPreviewColour, false, false);
            job.view.DrawPointArray(points, static_cast<int>(points.size()), true);
            for (const gePoint2& point : points)
                job.view.DrawMarker(point, 3, 0, true, true, 0);
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NodeDragFrameFloorXorPrimitives)->Unit(benchmark::kMillisecond);

} // namespace
