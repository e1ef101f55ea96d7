// The copy forms against the bare calls they are made of. A 50 x 50 block copy of a selection of
// 1,000 spans (2,499 pastes) through BlockCopyForm, and 1,000 copies of a group of 20 contours
// along a 10 m vector through uiPasteAlongVectors, each against the same number of plain
// DoEditPaste and TransformAll calls on the same job. The forms add the undo batch, a transform
// record per paste, the progress and the selection at the end: each should stay within 1.25x of
// its bare peer.
#include <benchmark/benchmark.h>

#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcSelectionList.h"
#include "document/DocumentClasses.h"
#include "document/tests/ClipboardJob.h"
#include "forms/drawing/BlockCopyForm.h"
#include "forms/drawing/uiPasteAlongVectors.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

constexpr int kBlockSide = 50;
constexpr int kSpans = 1000;
constexpr int kGroupContours = 20;
constexpr int kAlongCopies = 1000;
constexpr double kVectorLength = 10000; // mm

// An open zigzag of kSpans spans, 10 mm wide, from (x, y).
kcCadObject* AddZigzag(clipboardtest::ClipboardJob& job, double x, double y)
{
    auto contour = std::make_unique<kdContour>(0.01);
    for (int i = 0; i < kSpans; ++i) {
        // Odd points lie 1 mm above even ones: span 0 runs from (x, y) to (x + 0.01, y + 1), and
        // span 1 comes back down to (x + 0.02, y). Each span starts exactly where the one before
        // it ended.
        const gePoint3 a{x + 0.01 * i, y + (i % 2), 0}, b{x + 0.01 * (i + 1), y + ((i + 1) % 2), 0};
        contour->AppendSpan(std::make_unique<kdLineSpan>(a, b));
    }
    auto object = std::make_unique<kcCadContour>(std::move(contour));
    // The pointer is taken before ownership moves to the layer, and is valid only while the layer
    // keeps the object.
    kcCadObject* raw = object.get();
    job.document->GetLayers().GetActiveLayer()->AddObject(std::move(object), false);
    return raw;
}

// A fresh job with one selected zigzag. The settings scope is declared before the job, so it is in
// place when the job is made and is restored only after the job has gone.
struct BlockJob {
    BlockJob()
    {
        RegisterDocumentClasses();
        source = AddZigzag(job, 0, 0);
        job.document->GetSelection().Add(source, true, false);
        // Setting up must leave no undo records, so that the timed copy starts from an empty
        // history.
        job.document->GetUndoManager().Clear();
    }
    testsupport::ScopedSettings settings;
    clipboardtest::ClipboardJob job;
    kcCadObject* source = nullptr;
};

// Every iteration needs a new job, since a run leaves its copies in the drawing. Building,
// checking and tearing down the job and the form happen with the timer paused.
void BM_BlockCopyForm(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto block = std::make_unique<BlockJob>();
        auto form = std::make_unique<BlockCopyForm>(block->job.document.get());
        testsupport::FakeDialogWindow window{BlockCopyForm::Template()};
        // The cast makes the call go by the base class's declaration and access to Attach.
        static_cast<utTaskPanelDlg&>(*form).Attach(&window);
        form->OnInitDialog();
        // The counts are entered after OnInitDialog, so that its starting values cannot replace
        // them, and before UpdateData, which takes the controls' text into the form.
        window.SetControlText(BlockCopyForm::Rows, std::to_string(kBlockSide));
        window.SetControlText(BlockCopyForm::Columns, std::to_string(kBlockSide));
        form->UpdateData(true);
        state.ResumeTiming();
        form->Copy();
        state.PauseTiming();
        // The finished array must be selected whole, the source included: 50 x 50 = 2,500 objects.
        // A copy that stopped early would otherwise pass for a fast one.
        if (block->job.document->GetSelection().GetCount() != kBlockSide * kBlockSide)
            state.SkipWithError("the array is not complete");
        form.reset(); // the form leaves the job before the job goes
        block.reset();
        state.ResumeTiming();
    }
}
// A fixed count, because the untimed setup is heavy and the library would otherwise choose the
// repeats from the timed part alone.
BENCHMARK(BM_BlockCopyForm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BlockCopyBare(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto block = std::make_unique<BlockJob>();
        KorvaneCadDoc& document = *block->job.document;
        // The clipboard is filled once, outside the timing, so the loop measures pastes and moves
        // only.
        document.CopySelection();
        state.ResumeTiming();
        // Starts at 1 because the source already fills cell 0, which leaves 2,499 pastes.
        for (int i = 1; i < kBlockSide * kBlockSide; ++i) {
            document.DoEditPaste(true, true);
            // Moves whatever is selected, so it counts on each paste leaving just its own copy
            // selected. The pitch of 12 by 2 mm clears a zigzag 10 wide and 1 high: i = 51 goes to
            // column 1, row 1, at (12, 2), and the last to (588, 98).
            document.GetSelection().TransformAll(
                geMatrix3::translation({12.0 * (i % kBlockSide), 2.0 * (i / kBlockSide)}));
        }
        state.PauseTiming();
        block.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BlockCopyBare)->Unit(benchmark::kMillisecond)->Iterations(3);

// A fresh job holding the group to be copied and the line to copy it along, both selected.
struct AlongJob {
    AlongJob()
    {
        RegisterDocumentClasses();
        KorvaneCadDoc& document = *job.document;
        // Twenty squares placed 1.5 mm apart, from x = -20 to x = 8.5.
        for (int i = 0; i < kGroupContours; ++i)
            document.GetSelection().Add(job.AddSquare(-20 + 1.5 * i, -20), true, false);
        document.GroupSelection(&job.view);
        // Right after grouping, the head of the selection is taken to be the new group; the
        // pointer is needed again once the selection has been cleared.
        group = document.GetSelection().GetHead();
        auto contour = std::make_unique<kdContour>(0.01);
        contour->AppendSpan(std::make_unique<kdLineSpan>(gePoint2{0, 0}, gePoint2{kVectorLength, 0}));
        auto line = std::make_unique<kcCadContour>(std::move(contour));
        vector = line.get();
        document.GetLayers().GetActiveLayer()->AddObject(std::move(line), false);
        // The selection is rebuilt from nothing, so that it holds exactly the group and then the
        // vector.
        document.ClearSelection();
        document.GetSelection().Add(group, true, false);
        document.GetSelection().Add(vector, true, false);
        document.GetUndoManager().Clear();
    }
    testsupport::ScopedSettings settings;
    clipboardtest::ClipboardJob job;
    kcCadObject* group = nullptr;
    kcCadObject* vector = nullptr;
};

void BM_AlongVectorForm(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto along = std::make_unique<AlongJob>();
        auto form = std::make_unique<uiPasteAlongVectors>(along->job.document.get());
        testsupport::FakeDialogWindow window{uiPasteAlongVectors::Template()};
        static_cast<utTaskPanelDlg&>(*form).Attach(&window);
        form->OnInitDialog();
        // Spacing goes by number of copies, not by distance, and no new layer is made, so the
        // copies land on the active layer, where the check below counts them.
        window.SetCheck(uiPasteAlongVectors::DistanceRadio, 0);
        window.SetCheck(uiPasteAlongVectors::CountRadio, 1);
        window.SetControlText(uiPasteAlongVectors::NumCopies, std::to_string(kAlongCopies));
        window.SetCheck(uiPasteAlongVectors::NewLayerCheck, 0);
        state.ResumeTiming();
        form->Apply();
        state.PauseTiming();
        // The 1,000 copies plus the original group and the vector make 1,002 objects; a group
        // counts as one.
        if (along->job.document->GetLayers().GetActiveLayer()->GetObjects().GetCount() != kAlongCopies + 2)
            state.SkipWithError("the copies are not complete");
        form.reset();
        along.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AlongVectorForm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AlongVectorBare(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto along = std::make_unique<AlongJob>();
        KorvaneCadDoc& document = *along->job.document;
        // Copies the group alone, since the selection also holds the vector.
        document.CopyObject(along->group);
        state.ResumeTiming();
        // Starts at 0, unlike the block copy: all 1,000 are new, and the original group is not one
        // of them.
        for (int i = 0; i < kAlongCopies; ++i) {
            document.DoEditPaste(true, true);
            // 1,000 copies have 999 gaps, so the step is 10000 / 999, about 10.01 mm, and the last
            // copy, i = 999, lands on the vector's full length.
            document.GetSelection().TransformAll(geMatrix3::translation({kVectorLength / (kAlongCopies - 1) * i, 20}));
        }
        state.PauseTiming();
        along.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AlongVectorBare)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
