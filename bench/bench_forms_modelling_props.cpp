// The component properties form's LoadValues with 100 components selected on a job of about
// 1000 x 1000 cells, against its floor in the same run: 200 calls of ComputeHeightRange on the same
// components (the form measures each node twice, with tilt and fade off and back on). The goal is
// at most 1.1 times the floor (the counters load_ms, floor_ms, ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "forms/modelling/ModellingForms.h"
#include "forms/modelling/uiComponentParamsDialog.h"
#include "foundation/imaging/utFloatGrid.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

// Times the form's reload of its values against direct height measurements of the same nodes, one
// after the other in each iteration. PropertiesJob does all the preparation outside the timed
// spans, in a fixed order: block, document, models, components, composite, selection, and last the
// form, so that it is initialised with the selection already made. The benchmark then only repeats
// the two calls and averages the sums.
double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A 200 x 200 x 10 mm job with 100 components of 90 x 90 cells in a 10 x 10 array, all selected,
// and the properties form open on them.
struct PropertiesJob {
    PropertiesJob()
    {
        RegisterModellingForms();
        block.SetBlock(true, 200, 200, 10, 0, {0, 0}, 0);
        document = std::make_unique<KorvaneCadDoc>(&manager);
        models = document->GetModelManager();
        models->CreateWorkingModel(1000 * 1000, false, false);
        models->CreateCompositeModel(false);
        const cmMeshModel* working = models->GetWorkingRelief();
        // The size is read back because the creation call is given a total number of cells, not
        // columns and rows.
        const int columns = working->GetColumns(), rows = working->GetRows();
        for (int i = 0; i < 100; ++i) {
            std::unique_ptr<cmMeshModel> relief = working->Clone(false);
            relief->Reset(utFloatGrid::NoValue);
            // Multiplying before dividing spreads the remainder: with 1003 columns, i = 37 starts
            // at column 702, not 700. Patches of 90 cells leave about 10 empty ones between
            // neighbours.
            const int c0 = (i % 10) * columns / 10, r0 = (i / 10) * rows / 10;
            // The bounds checks cut a patch off at the edge of a smaller grid. Heights rise by
            // 0.01 a column from a start that depends on i, so i = 37 runs from 1.37 to 2.26.
            for (int r = r0; r < r0 + 90 && r < rows; ++r)
                for (int c = c0; c < c0 + 90 && c < columns; ++c)
                    relief->SetHeight(c, r, 1.0f + 0.01f * float(i + c - c0));
            std::string name = std::to_string(i);
            name.insert(0, 1, 'C');
            cmObjectNode* node = models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, name, false,
                                                                nullptr, true, false);
            // A failed addition is left out here and shows up as a wrong count in the benchmark,
            // which then stops before timing.
            if (node)
                nodes.push_back(node);
        }
        models->UpdateCompositeModel(false, false);
        // Clears whatever adding the components left selected, so that exactly the collected nodes
        // are selected.
        models->DeselectAll();
        for (cmObjectNode* node : nodes)
            node->SetSelected(true);
        form = std::make_unique<uiComponentParamsDialog>(document.get());
        // The unique_ptr owns the form, so the form must not delete itself as well.
        form->SetAutoDelete(false);
        form->Attach(&window);
        form->OnInitDialog();
    }
    // The form goes first because it was built on the document, and the document goes while the
    // manager it was given still exists.
    ~PropertiesJob()
    {
        form.reset();
        document.reset();
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    KorvaneModelManager* models = nullptr;
    // These pointers are not owned here and are used only while the document is alive.
    std::vector<cmObjectNode*> nodes;
    testsupport::FakeDialogWindow window{uiComponentParamsDialog::Template()};
    std::unique_ptr<uiComponentParamsDialog> form;
};

void BM_PropertiesLoadValuesAgainstHeightRanges(benchmark::State& state)
{
    PropertiesJob job;
    if (job.nodes.size() != 100) {
        state.SkipWithError("components missing");
        return;
    }
    const cmMeshModel* working = job.models->GetWorkingModel();
    double load = 0, floor = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        job.form->LoadValues();
        load += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 2; ++pass)
            for (cmObjectNode* node : job.nodes)
                node->ComputeHeightRange(working);
        floor += Seconds(start);
        // The measurements' results are not used, so this makes the compiler treat the memory they
        // wrote as read.
        benchmark::ClobberMemory();
    }
    state.counters["columns"] = working->GetColumns();
    state.counters["rows"] = working->GetRows();
    state.counters["load_ms"] = 1000 * load / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? load / floor : 0;
}
BENCHMARK(BM_PropertiesLoadValuesAgainstHeightRanges)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
