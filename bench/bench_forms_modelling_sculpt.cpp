// The sculpting form's brush move on a 2000 x 2000 relief at radius 45, as the main 3D view hands
// it over (the pick under the pointer, the stroke, the cursor circle erased from the clean picture
// and painted into the shown one, the brush's rectangle rendered into the cached frame and
// presented) against the same brush's stroke alone between the same points on a grid that stays
// the form's: at most 2 times the peer and under 16 ms a move (counters move_ms, stroke_ms, ratio,
// and presented_px, the pixels a move presents).
#include <benchmark/benchmark.h>

#include "bench/BenchForms.h"

#include <chrono>
#include <memory>

#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "forms/modelling/ModellingForms.h"
#include "forms/modelling/uiSculptingForm.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/k3dDisplayList.h"
#include "shapes/sculptTool.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view3d/k3dGraphicsView.h"

namespace {

using benchforms::Seconds;

// A 200 x 200 mm job on a relief of 2000 x 2000 cells, one component of height 2 over it
// activated, and the sculpting form open on it with the deposit brush at radius 45.
struct SculptJob {
    SculptJob()
    {
        RegisterModellingForms();
        block.SetBlock(true, 200, 200, 10, 0, {0, 0}, 0);
        document = std::make_unique<KorvaneCadDoc>(&manager);
        models = document->GetModelManager();
        models->CreateWorkingModel(2000 * 2000, false, false);
        models->CreateCompositeModel(false);
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        relief->Reset(2.0f);
        cmInstanceNode* node =
            models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Leaf", false, nullptr, true, false);
        models->UpdateCompositeModel(false, false);
        if (node)
            models->ActivateComponent(node->GetId(), false);
        rlfDrawableRelief* composite = models->GetCompositeRelief();
        texture = std::make_unique<k3dTextureImage>(composite->GetColumns(), composite->GetRows());
        composite->SetTextureImage(texture.get());
        // The main view looking down on the whole relief, its frame cached.
        list.Add(composite, false, false);
        view = std::make_unique<k3dGraphicsView>();
        view->SetDisplayList(&list);
        view->OnSize(1000, 800);
        view->OnViewTop();
        view->OnZoomAll();
        composite->Render(*view);
        view->MarkFrameShown();
        form = std::make_unique<uiSculptingForm>(document.get(), nullptr);
        form->Attach(&window);
        form->OnInitDialog();
        form->ChooseBrush(Sculpting::Deposit);
        for (Sculpting::Brush b :
             {Sculpting::Smoothing, Sculpting::Smudge, Sculpting::Deposit, Sculpting::Subtract, Sculpting::Eraser})
            form->GetTool(b)->SetRadius(45);
    }
    ~SculptJob()
    {
        form.reset();
        view.reset();
        if (models->GetCompositeRelief()) {
            list.Remove(models->GetCompositeRelief(), false);
            models->GetCompositeRelief()->SetTextureImage(nullptr);
        }
        document.reset();
    }
    gePoint3 At(int column, int row) const
    {
        const rlfDrawableRelief* c = models->GetCompositeRelief();
        return {c->GetOriginX() + column * c->GetCellSizeX(), c->GetOriginY() + row * c->GetCellSizeY(), 2.0};
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    KorvaneModelManager* models = nullptr;
    std::unique_ptr<k3dTextureImage> texture;
    k3dDisplayList list;
    std::unique_ptr<k3dGraphicsView> view;
    testsupport::FakeDialogWindow window{uiSculptingForm::Template()};
    std::unique_ptr<uiSculptingForm> form;
};

void BM_BrushMoveAgainstStroke(benchmark::State& state)
{
    SculptJob job;
    rlfDrawableRelief* composite = job.models->GetCompositeRelief();
    if (!composite || composite->GetColumns() < 1000) {
        state.SkipWithError("no relief");
        return;
    }
    std::unique_ptr<cmMeshModel> grid = composite->Clone(true);
    std::unique_ptr<cmMeshModel> reference = composite->Clone(true);
    // The form's deposit brush at strength 1 under a mouse (pressure 1), the peer the same.
    sculptDepositTool peer(45, 1.0f, 2, 0.5f, 0.1, 675, true);
    double move = 0, stroke = 0, presented = 0;
    int moves = 0;
    int step = 0;
    bool started = false;
    gePoint3 previous;
    for (auto _ : state) {
        // A path back and forth across the middle of the relief, 10 cells a move, each way 12 rows
        // on from the last (the same row over and over piles the deposit up to several times
        // the relief's height, and the brush region with it). The form strokes
        // between the points it picks under the pointer (off the path where raised cells stand in
        // the ray's way); the peer strokes between the same points, picked before the move, on a
        // grid that so stays the same as the form's (the first move of all is a single dab in both).
        for (int k = 0; k < 20; ++k, ++step) {
            const int leg = step % 80;
            const int column = 800 + 10 * (leg < 40 ? leg : 80 - leg), row = 900 + 12 * (step / 40 % 40);
            const utPixelPoint at = job.view->WorldToPixel(job.At(column, row));
            gePoint3 picked;
            int pickedColumn = 0, pickedRow = 0;
            bool approximate = false;
            if (!composite->Pick(job.view.get(), at.x, at.y, picked, pickedColumn, pickedRow, &approximate)) {
                state.SkipWithError("no point under the pointer");
                return;
            }
            const int presents = job.view->GetPresentCount();
            auto start = std::chrono::steady_clock::now();
            job.view->OnMouseMove(kMkLButton, at.x, at.y);
            move += Seconds(start);
            if (job.view->GetPresentCount() == presents) {
                state.SkipWithError("the move presented nothing");
                return;
            }
            const utPixelRect r = job.view->GetLastPresentedRect();
            presented += double(r.right - r.left + 1) * double(r.bottom - r.top + 1);
            const gePoint3 from = started ? previous : picked;
            previous = picked;
            started = true;
            geBox3 dirty;
            start = std::chrono::steady_clock::now();
            peer.Stroke({from.x, from.y}, 1.0f, {picked.x, picked.y}, 1.0f, false, false, true, grid.get(),
                        reference.get(), dirty);
            stroke += Seconds(start);
            ++moves;
        }
    }
    state.counters["move_ms"] = 1000 * move / moves;
    state.counters["stroke_ms"] = 1000 * stroke / moves;
    state.counters["ratio"] = stroke > 0 ? move / stroke : 0;
    state.counters["presented_px"] = presented / moves;
}
BENCHMARK(BM_BrushMoveAgainstStroke)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
