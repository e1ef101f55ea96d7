// The component list over a tree of 5,000 top-level components, offscreen, against its floor in
// the same run:
// - filling the list and its tree view anew (as a tree reset does) against walking the same
//   tree's child list and copying each name and id: under 50 ms and at most 10 times the walk
//   (the counters populate_ms, walk_ms, ratio);
// - one node renamed in that tree: the one item's text follows, under 1 ms (rename_us).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "components/cmGroupNode.h"
#include "components/cmModelTree.h"
#include "components/cmObjectNode.h"
#include "forms/modelling/qt/QtModelTreeView.h"
#include "forms/modelling/uiModelTreeCtrl.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void TreeApplication()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char program[] = "bench_forms";
    static char* argv[] = {program, nullptr};
    // Never destroyed: Qt's statics go first at exit.
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    (void)app;
}

struct BigTree {
    BigTree()
    {
        TreeApplication();
        for (int i = 0; i < 5000; ++i)
            tree.AddNode(std::make_unique<cmObjectNode>(cmCombineMode(i % 5), "Component " + std::to_string(i)), true,
                         GUID{});
        view = std::make_unique<QtModelTreeView>(list);
        view->resize(200, 400);
        list.AttachTree(&tree);
    }
    ~BigTree()
    {
        view.reset();
        list.DetachTree();
    }
    cmModelTree tree;
    uiModelTreeCtrl list;
    std::unique_ptr<QtModelTreeView> view;
};

void BM_ComponentTreePopulate(benchmark::State& state)
{
    BigTree job;
    double populate = 0, walk = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        job.list.OnTreeChanged();
        populate += Seconds(start);
        start = std::chrono::steady_clock::now();
        std::vector<std::pair<GUID, std::string>> copied;
        copied.reserve(job.tree.GetRoot().GetCount());
        cmGroupNode::Position position = job.tree.GetRoot().GetHeadPosition();
        while (cmObjectNode* node = job.tree.GetRoot().GetNext(position))
            copied.emplace_back(node->GetId(), node->GetName());
        benchmark::DoNotOptimize(copied.data());
        walk += Seconds(start);
    }
    const double n = double(state.iterations());
    state.counters["populate_ms"] = populate / n * 1000;
    state.counters["walk_ms"] = walk / n * 1000;
    state.counters["ratio"] = walk > 0 ? populate / walk : 0;
    state.counters["items"] = double(job.list.Items().Roots().size());
}
BENCHMARK(BM_ComponentTreePopulate)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ComponentTreeRenameOne(benchmark::State& state)
{
    BigTree job;
    cmObjectNode* node = job.tree.GetRoot().GetAt(2500);
    int turn = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        node->SetName(++turn % 2 ? "Renamed" : "Component 2499");
        total += Seconds(start);
    }
    state.counters["rename_us"] = total / double(state.iterations()) * 1e6;
    state.counters["item_follows"] = job.list.ItemOf(node)->text == node->GetName() ? 1 : 0;
}
BENCHMARK(BM_ComponentTreeRenameOne)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
