// The shell's command router at idle time: the states of 300 commands asked through the chain
// view -> job -> frame -> application, against the same state handlers called directly. The job
// answers the 125 ids of its command table, the frame and the application the rest. The idle pass
// should stay well under 1 ms, and the chain should cost at most as much again as the handlers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CommandRouter.h"
#include "cad/kcCadLayer.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdCommandTable.h"
#include "foundation/services/AppProgress.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr int kStates = 300;

// A job of one empty layer, nothing selected, with the select tool active.
struct Job {
    Job()
    {
        document.GetLayers().AddLayer(std::make_unique<kcCadLayer>("Layer 1"), -1);
        document.ActivateSelectTool(0, 0);
    }
    mcToolpathManager toolpaths;
    KorvaneCadDoc document{&toolpaths};
};

// A fresh state for every id, in order.
void FreshStates(const std::vector<int>& ids, std::vector<CmdUI>& states)
{
    states.clear();
    for (const int id : ids)
        states.emplace_back(id);
}

// The frame's and the application's commands: each state handler reads the busy count and a flag
// of its own, as the shell's handlers do.
struct Commands {
    Commands()
    {
        const auto rows = kcdCommandTable::Rows();
        for (const kcdCommandRow& row : rows)
            ids.push_back(row.id);
        for (int i = 0; static_cast<int>(ids.size()) < kStates; ++i) {
            const int id = 40000 + i;
            ids.push_back(id);
            CommandMap& map = i % 2 ? application : frame;
            CommandMap::StateHandler handler = [this, i](CmdUI& ui) {
                ui.Enable(!IsWorking() && flags[i % 8]);
                ui.SetCheck(i % 3 == 0 ? 1 : 0);
            };
            map.On(
                id, [] {}, handler);
            states.push_back(std::move(handler));
        }
        router.SetViewSource([] { return static_cast<ICommandTarget*>(nullptr); });
        router.SetDocumentTarget(&documentLink);
        router.SetFrameTarget(&frame);
        router.SetApplicationTarget(&application);
    }
    Job job;
    bool flags[8] = {true, false, true, true, false, true, true, true};
    CommandMap frame, application;
    DocumentCommandTarget documentLink{[this] { return &job.document; }};
    CommandRouter router;
    std::vector<int> ids;
    std::vector<CommandMap::StateHandler> states; // of the ids after the table's
};

void BM_StatesThroughTheRouter(benchmark::State& state)
{
    Commands commands;
    std::vector<CmdUI> states;
    int enabled = 0;
    for (auto _ : state) {
        FreshStates(commands.ids, states);
        commands.router.UpdateStates(states);
        for (const CmdUI& ui : states)
            enabled += ui.IsEnabled();
        benchmark::DoNotOptimize(enabled);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(commands.ids.size()));
}
BENCHMARK(BM_StatesThroughTheRouter)->Unit(benchmark::kMicrosecond);

// The floor: each id's own state entry run directly into the same list of states, with no chain
// to walk and no lookup: the table's rows by their rule and state handler, the others by their
// state handler.
void BM_StateHandlersCalledDirectly(benchmark::State& state)
{
    Commands commands;
    KorvaneCadDoc& document = commands.job.document;
    const auto rows = kcdCommandTable::Rows();
    std::vector<CmdUI> states;
    int enabled = 0;
    for (auto _ : state) {
        FreshStates(commands.ids, states);
        for (size_t i = 0; i < rows.size(); ++i) {
            const kcdCommandRow& row = rows[i];
            CmdUI& ui = states[i];
            if (row.rule != kcdRule::None && row.rule != kcdRule::Own)
                ui.Enable(kcdCommandTable::Allows(document, row.rule));
            if (row.state)
                (document.*row.state)(ui);
            if (!ui.WasEnableSet())
                ui.Enable(row.handler != nullptr);
        }
        for (size_t i = 0; i < commands.states.size(); ++i)
            commands.states[i](states[rows.size() + i]);
        for (const CmdUI& ui : states)
            enabled += ui.IsEnabled();
        benchmark::DoNotOptimize(enabled);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(commands.ids.size()));
}
BENCHMARK(BM_StateHandlersCalledDirectly)->Unit(benchmark::kMicrosecond);

} // namespace
