// The job document's command table at idle time: one state pass over every id of the table, as
// the router runs it each idle tick, against the floor of as many empty state handlers called
// through the same kind of table. A tick should stay well under 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdCommandTable.h"
#include "geometry/kdContour.h"

namespace {

// A command-state object that only keeps what it is told.
struct CountingState : kcICommandState {
    void Enable(bool on) override { enabled += on ? 1 : 0; }
    void SetCheck(int check) override { checked += check; }
    void SetText(const std::string& value) override { textLength += value.size(); }
    int enabled = 0;
    int checked = 0;
    size_t textLength = 0;
};

// Toolboxes without a form, so that the rules look through the shell as they do in the program.
struct EmptyToolbox : KorvaneAppToolbox {
    void ShowForm(std::unique_ptr<utToolboxForm>, int, int, int) override {}
    void RemoveForm() override {}
    void RemoveAll() override {}
    bool HasForm() const override { return false; }
    bool ShowsFormOf(std::string_view) const override { return false; }
};

struct Shell : IKorvaneAppShell {
    Shell() : saved(InstallAppShell(this)) {}
    ~Shell() override { InstallAppShell(saved); }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    KorvaneAppToolbox* GetToolbox(Toolbox which) override
    {
        return which == Toolbox::Modelling ? &modelling : &drawing;
    }
    EmptyToolbox drawing, modelling;
    IKorvaneAppShell* saved;
};

// A job of three open vectors, one selected with the select tool, and one step in the history.
struct Job {
    Job()
    {
        auto owned = std::make_unique<kcCadLayer>("Layer 1");
        kcCadLayer* layer = owned.get();
        document.GetLayers().AddLayer(std::move(owned), -1);
        for (int i = 0; i < 3; ++i) {
            auto contour = std::make_unique<kdContour>();
            contour->MoveTo2D({double(i * 20), 0});
            contour->LineTo2D({double(i * 20 + 10), 0});
            contour->LineTo2D({double(i * 20 + 10), 10});
            auto object = std::make_unique<kcCadContour>(std::move(contour));
            vectors.push_back(object.get());
            layer->AddObject(std::move(object), true);
        }
        document.ActivateSelectTool(0, 0);
        document.AddToSelection(vectors[0]);
        document.AddUndoState(std::make_unique<umVectorModifyState>(1, vectors[1]));
    }
    Shell shell;
    mcToolpathManager toolpaths;
    KorvaneCadDoc document{&toolpaths};
    std::vector<kcCadContour*> vectors;
};

void BM_StatePassOfTheTable(benchmark::State& state)
{
    Job job;
    const auto rows = kcdCommandTable::Rows();
    CountingState shown;
    for (auto _ : state) {
        for (const kcdCommandRow& row : rows)
            kcdCommandTable::Update(job.document, row.id, shown);
        benchmark::DoNotOptimize(shown.enabled);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rows.size()));
}
BENCHMARK(BM_StatePassOfTheTable)->Unit(benchmark::kMicrosecond);

// The floor: a state handler per id that does nothing, reached through a table by id.
struct EmptyRow {
    int id;
    void (*state)(kcICommandState&);
};

[[gnu::noinline]] void EmptyStateHandler(kcICommandState& state) { benchmark::DoNotOptimize(&state); }

void BM_EmptyStateHandlers(benchmark::State& state)
{
    std::vector<EmptyRow> table;
    for (const kcdCommandRow& row : kcdCommandTable::Rows())
        table.push_back({row.id, &EmptyStateHandler});
    CountingState shown;
    for (auto _ : state) {
        for (const kcdCommandRow& row : kcdCommandTable::Rows()) {
            const auto it = std::lower_bound(table.begin(), table.end(), row.id,
                                             [](const EmptyRow& entry, int id) { return entry.id < id; });
            it->state(shown);
        }
        benchmark::DoNotOptimize(shown.enabled);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(table.size()));
}
BENCHMARK(BM_EmptyStateHandlers)->Unit(benchmark::kMicrosecond);

} // namespace
