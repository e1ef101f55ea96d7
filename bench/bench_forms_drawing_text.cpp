// The text edits of the 2D view and the drawing forms, each against its peer in the same run:
// - a kerning click on a block of 2,000 characters (20 lines of 100) as the kerning tool makes it
//   (the copy before the change, the spacing edit, the batch of the block before and after)
//   against txtBlock::AdjustSpacing alone on the same block (at most 3x, under 16 ms);
// - a live re-apply of the wrap form on a text of 100 characters (the text restored in place from
//   the form's copy of it as it was before the first wrap, then wrapped again under the first
//   wrap's one undo step) against txtBlock::WrapOnCurve alone on the same text and vector (at most
//   2.5x, under 50 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/uiWrapTextDialog.h"
#include "geometry/kdContour.h"
#include "platform/Text.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/RecordingDrawSurface.h"
#include "text/txtBlock.h"
#include "text/txtTextHit.h"
#include "text/txtTtfFont.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/kcCadView.h"
#include "view2d/kcTextTools.h"

namespace {

std::unique_ptr<txtBlock> MakeBlock(const std::string& text, double size)
{
    txtTtfFont font(txtLogFont::ForFace("DejaVu Sans", false, false));
    font.SetSize(size);
    return std::make_unique<txtBlock>(Utf8ToUtf16(text), font, gePoint2{0, 0}, gePoint2{1, 0}, false);
}

std::string Lines(int lines, int characters)
{
    std::string text;
    for (int l = 0; l < lines; ++l) {
        if (l)
            text += '\n';
        for (int c = 0; c < characters; ++c)
            text += static_cast<char>('a' + (c + l) % 26);
    }
    return text;
}

std::unique_ptr<kcCadContour> Line(gePoint2 a, gePoint2 b)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveTo2D(a);
    contour->LineTo2D(b);
    return std::make_unique<kcCadContour>(std::move(contour));
}

const gePoint2 kKernPoint{9.0, 3.0};

struct KernJob {
    KernJob()
    {
        RegisterDocumentClasses();
        surface.keepCalls = false;
        view.SetSurface(&surface);
        view.SetDocument(&document);
        view.OnSize(surface.width, surface.height);
        view.SetMapping({0, 0}, 2);
        auto made = MakeBlock(Lines(20, 100), 10.0);
        block = made.get();
        document.GetLayerManager()->GetActiveLayer()->AddObject(std::move(made), false);
        document.GetSelection().Add(block, true, false);
        tool.Activate(&view);
    }
    testsupport::ScopedSettings settings;
    mcToolpathManager toolpaths;
    KorvaneCadDoc document{&toolpaths};
    testsupport::RecordingDrawSurface surface{400, 240};
    kcCadView view;
    kcTxtKernTool tool{"kcTextEditTool", &document};
    txtBlock* block = nullptr;
};

void BM_KernClick2000Characters(benchmark::State& state)
{
    KernJob job;
    const utPixelPoint pixel = job.view.WorldToScreen(kKernPoint);
    for (auto _ : state) {
        job.tool.LButtonDown(&job.view, kMouseLeft, pixel.x, pixel.y, kKernPoint);
        state.PauseTiming();
        job.document.GetUndoManager().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KernClick2000Characters)->Unit(benchmark::kMillisecond);

void BM_KernClick2000Characters_AdjustSpacingAlone(benchmark::State& state)
{
    KernJob job;
    for (auto _ : state) {
        txtTextHit hit;
        job.block->HitTestCursor(kKernPoint, &hit);
        benchmark::DoNotOptimize(job.block->AdjustSpacing(&hit, true, 0.05, 0.05));
    }
}
BENCHMARK(BM_KernClick2000Characters_AdjustSpacingAlone)->Unit(benchmark::kMillisecond);

struct WrapJob {
    WrapJob()
    {
        RegisterDocumentClasses();
        RegisterDialogTemplate(&uiWrapTextDialog::Template);
        kcCadLayer* layer = document.GetLayerManager()->GetActiveLayer();
        auto made = MakeBlock(Lines(1, 100), 2.0);
        text = made.get();
        auto line = Line({0, 0}, {400, 0});
        vector = line.get();
        layer->AddObject(std::move(line), false);
        layer->AddObject(std::move(made), false);
        document.GetSelection().Add(vector, true, false);
        document.GetSelection().Add(text, true, false);
    }
    testsupport::ScopedSettings settings;
    mcToolpathManager toolpaths;
    KorvaneCadDoc document{&toolpaths};
    txtBlock* text = nullptr;
    kcCadContour* vector = nullptr;
};

void BM_WrapLiveReApply100Characters(benchmark::State& state)
{
    WrapJob job;
    testsupport::FakeDialogWindow window(uiWrapTextDialog::Template());
    uiWrapTextDialog form(&job.document);
    static_cast<utTaskPanelDlg&>(form).Attach(&window);
    form.OnInitDialog();
    form.Apply();
    for (auto _ : state) {
        window.SetCheck(uiWrapTextDialog::ReverseCheck, window.GetCheck(uiWrapTextDialog::ReverseCheck) ? 0 : 1);
        form.OnCommand(uiWrapTextDialog::ReverseCheck);
    }
    if (!form.IsWrapped())
        state.SkipWithError("the text was not wrapped");
    static_cast<kcSelectionMonitor&>(form).Detach();
}
BENCHMARK(BM_WrapLiveReApply100Characters)->Unit(benchmark::kMillisecond);

void BM_WrapLiveReApply100Characters_WrapOnCurveAlone(benchmark::State& state)
{
    WrapJob job;
    bool reverse = false;
    for (auto _ : state) {
        reverse = !reverse;
        benchmark::DoNotOptimize(job.text->WrapOnCurve(*job.vector, false, 1.0, reverse, 0, 0.0));
    }
}
BENCHMARK(BM_WrapLiveReApply100Characters_WrapOnCurveAlone)->Unit(benchmark::kMillisecond);

// The wrap with the extents it leaves to be computed, which any edit of the drawing computes.
void BM_WrapLiveReApply100Characters_WrapAndExtents(benchmark::State& state)
{
    WrapJob job;
    bool reverse = false;
    for (auto _ : state) {
        reverse = !reverse;
        benchmark::DoNotOptimize(job.text->WrapOnCurve(*job.vector, false, 1.0, reverse, 0, 0.0));
        job.text->CalculateExtents();
    }
}
BENCHMARK(BM_WrapLiveReApply100Characters_WrapAndExtents)->Unit(benchmark::kMillisecond);

} // namespace
