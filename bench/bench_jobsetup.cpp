// The job setup's live datum edit on a job of 100,000 vectors: a datum change (bottom left to
// centre and back) through ApplyToJob with a composite that answers at once, and Cancel's one
// inverse through RevertJob, each against TransformAllObjects of the same matrix alone. The edit
// should cost at most 1.2 times the transform alone and stay under 150 ms.
//
// The toolpath dicer's drawing of 200 panels (names and cut lines) into a counting view, against
// recording the same measures, names and lines into it directly: at most 2 times that, under 5 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/BenchSquares.h"
#include "cad/kcCadLayer.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/uiJobTransforms.h"
#include "forms/toolpath/uiToolpathDicerDialog.h"
#include "foundation/services/AppProgress.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr int kVectors = 100000;

// The job's objects through the document; the composite and sheets answer at once.
class FastCompositeJob : public uiJobTarget {
public:
    explicit FastCompositeJob(KorvaneCadDoc& document) : m_document(document) {}
    geBox2 GetVectorExtents() override
    {
        geBox2 box;
        m_document.GetVectorExtents(box);
        return box;
    }
    bool ShowComposite3dView(bool, bool) override { return true; }
    void UpdateSheetsFromMaterial() override {}
    void TransformAllObjects(const geMatrix3& matrix) override { m_document.TransformAllObjects(matrix); }
    void ZoomToMaterial(double) override {}

private:
    KorvaneCadDoc& m_document;
};

struct Job {
    Job()
    {
        document.GetLayers().AddLayer(std::make_unique<kcCadLayer>("Layer 1"), -1);
        bench_squares::AddSquares(document, kVectors, false);
        block.SetBlock(true, 500, 800, 20, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
    }
    mcToolpathManager toolpaths;
    KorvaneCadDoc document{&toolpaths};
    mcMaterialBlock block;
    FastCompositeJob target{document};
};

Job& SharedJob()
{
    static Job job;
    return job;
}

// The datum to the centre and back: two edits, each one translation of every object.
void BM_DatumChangeApplied(benchmark::State& state)
{
    Job& job = SharedJob();
    for (auto _ : state) {
        uiJobDatumState datum(&job.block);
        datum.edited.SetXYOrigin(mcMaterialBlock::XYCentre, {0, 0});
        benchmark::DoNotOptimize(ApplyToJob(datum, kJobChangeDatum, &job.target));
        RevertJob(datum, &job.target);
    }
}
BENCHMARK(BM_DatumChangeApplied)->Unit(benchmark::kMillisecond);

// The floor: the same two translations straight through the document.
void BM_TransformAllObjectsAlone(benchmark::State& state)
{
    Job& job = SharedJob();
    const geMatrix3 there = geMatrix3::translation({-250, -400}), back = geMatrix3::translation({250, 400});
    for (auto _ : state) {
        job.document.TransformAllObjects(there);
        job.document.TransformAllObjects(back);
    }
}
BENCHMARK(BM_TransformAllObjectsAlone)->Unit(benchmark::kMillisecond);

// 2000 x 1000 in panels of 100 x 100: 20 columns of 10 rows, each name fitting its box.
struct Tiles {
    Tiles()
    {
        block.SetBlock(true, 2000, 1000, 20, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
        mcDicedPanelManager* tiling = toolpaths.GetDicedPanelManager(true);
        tiling->Rebuild(100, 100, mcDicedPanelManager::Panels, mcDicedBorders{});
        tiling->SetEnabled(true);
        dicer.Attach(&window);
        dicer.OnInitDialog();
        view.keepCalls = false;
        view.unitsPerPixel = 1;
    }
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager toolpaths;
    uiToolpathDicerDialog dicer{&toolpaths};
    testsupport::FakeDialogWindow window{uiToolpathDicerDialog::Template()};
    testsupport::RecordingGraphicsView view;
};

Tiles& SharedTiles()
{
    static Tiles tiles;
    return tiles;
}

void BM_DicerDrawsPanels(benchmark::State& state)
{
    Tiles& tiles = SharedTiles();
    for (auto _ : state)
        tiles.dicer.DrawPanels(tiles.view, false);
    state.counters["panels"] = tiles.toolpaths.GetDicedPanelManager(false)->GetPanelCount();
}
BENCHMARK(BM_DicerDrawsPanels)->Unit(benchmark::kMicrosecond);

// The floor: each panel's box and name measured and the name drawn at its centre, then the cut
// lines, straight into the same view.
void BM_PanelsRecordedDirectly(benchmark::State& state)
{
    Tiles& tiles = SharedTiles();
    const mcDicedPanelManager& tiling = *tiles.toolpaths.GetDicedPanelManager(false);
    IKorvaneGraphicsView& view = tiles.view;
    for (auto _ : state) {
        for (int i = 0; i < tiling.GetPanelCount(); ++i) {
            const mcDicedPanel* panel = tiling.GetPanel(i);
            const geBox2& box = panel->GetBox();
            const utPixelPoint a = view.WorldToScreen(box.min), b = view.WorldToScreen(box.max);
            const utPixelPoint centre = view.WorldToScreen({(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2});
            int32_t width = 0, height = 0;
            if (view.MeasureText(panel->GetName(), width, height) && width < std::abs(b.x - a.x) &&
                height < std::abs(b.y - a.y))
                view.DrawText(panel->GetName(), centre.x, centre.y, nullptr, nullptr, true, 3, 0xB4B4B4u);
        }
        view.SetPen(0x00C8C8u, false, true);
        for (int i = 0; i < tiling.GetColumnLineCount(); ++i) {
            const gePoint2 line[2] = {{tiling.GetColumnLine(i), 0}, {tiling.GetColumnLine(i), 1000}};
            view.DrawPolyline(line, 2, false);
        }
        for (int i = 0; i < tiling.GetRowLineCount(); ++i) {
            const gePoint2 line[2] = {{0, tiling.GetRowLine(i)}, {2000, tiling.GetRowLine(i)}};
            view.DrawPolyline(line, 2, false);
        }
    }
}
BENCHMARK(BM_PanelsRecordedDirectly)->Unit(benchmark::kMicrosecond);

} // namespace
