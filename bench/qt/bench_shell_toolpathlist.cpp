// The toolpath list's RefreshList of 2,000 toolpaths on its widget, offscreen, against its floor:
// a plain QListWidget filled with 2,000 checkable rows of the same names and icons, of the same
// size. Both lay their view out once. The refresh should take under 50 ms and at most twice the
// floor; BM_ToolpathListRefreshAgainstFloor runs both in turn and reports the ratio.
#include <benchmark/benchmark.h>

#include <QListWidget>

#include <chrono>
#include <memory>
#include <string>

#include "bench/qt/BenchOffscreen.h"
#include "cad/keEntityGroup.h"
#include "forms/toolpath/qt/QtToolpathListView.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

namespace {

constexpr int kToolpaths = 2000;

std::string Name(int i) { return "Profile " + std::to_string(i + 1); }

struct Toolpaths {
    Toolpaths()
    {
        for (int i = 0; i < kToolpaths; ++i)
            manager.Add(std::make_unique<mcToolpath>(Name(i), std::make_unique<mcTool>(i % 10, mcToolData()),
                                                     mcToolpathPosData(), nullptr));
        manager.SetCurrent(0, false);
        list.Attach(&manager);
        view = std::make_unique<QtToolpathListView>(list);
        view->resize(245, 400);
        view->show();
    }
    ~Toolpaths()
    {
        view.reset();
        list.Detach();
    }
    double RefreshMs()
    {
        const auto start = std::chrono::steady_clock::now();
        list.RefreshList();
        view->doItemsLayout();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    mcToolpathManager manager;
    uiToolpathListCtrl list;
    std::unique_ptr<QtToolpathListView> view;
};

struct Floor {
    Floor()
    {
        view.resize(245, 400);
        view.show();
    }
    double FillMs()
    {
        const std::vector<QPixmap>& images = QtToolpathListView::Images();
        const auto start = std::chrono::steady_clock::now();
        view.clear();
        for (int i = 0; i < kToolpaths; ++i) {
            auto* item = new QListWidgetItem(QIcon(images[size_t(i % 10 + 1)]), QString::fromStdString(Name(i)));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
            view.addItem(item);
        }
        view.doItemsLayout();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    QListWidget view;
};

void BM_ToolpathListRefresh2000(benchmark::State& state)
{
    benchqt::OffscreenApplication();
    Toolpaths toolpaths;
    for (auto _ : state)
        state.SetIterationTime(toolpaths.RefreshMs() / 1000);
}
BENCHMARK(BM_ToolpathListRefresh2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// Both in turn in one run: the ratio of the means (the refresh's budget is 2).
void BM_ToolpathListRefreshAgainstFloor(benchmark::State& state)
{
    benchqt::OffscreenApplication();
    Toolpaths toolpaths;
    Floor floor;
    double refresh = 0, fill = 0;
    int runs = 0;
    for (auto _ : state) {
        const double ms = toolpaths.RefreshMs();
        fill += floor.FillMs();
        refresh += ms;
        ++runs;
        state.SetIterationTime(ms / 1000);
    }
    if (runs > 0 && fill > 0) {
        state.counters["refresh_ms"] = refresh / runs;
        state.counters["floor_ms"] = fill / runs;
        state.counters["ratio"] = refresh / fill;
    }
}
BENCHMARK(BM_ToolpathListRefreshAgainstFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
