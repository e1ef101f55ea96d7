// The layer list's rebuild of 1,000 layers on its tree view, offscreen, against its floor: a
// plain QStandardItemModel filled with the same 1,000 rows of four columns (the name, and the
// three small columns' images) on a tree view of the same size. Both lay their view out once. The
// rebuild should take under 10 ms and at most twice the floor; BM_LayerListRebuildAgainstFloor
// runs both in turn and reports the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <chrono>
#include <memory>
#include <string>

#include "app/qt/QtLayerListView.h"
#include "bench/qt/BenchOffscreen.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"

namespace {

constexpr int kLayers = 1000;

using benchqt::OffscreenApplication;

struct Layers {
    Layers()
    {
        for (int i = 0; i < kLayers; ++i)
            manager.AddLayer(std::make_unique<kcCadLayer>("Layer " + std::to_string(i + 1)), -1);
        list.AttachTo(&manager);
        view.resize(245, 400);
        view.show();
    }
    ~Layers() { list.Detach(); }
    double RebuildMs()
    {
        const auto start = std::chrono::steady_clock::now();
        list.LayerListChanged();
        view.doItemsLayout();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    kcCadLayerManager manager;
    uiLayerListCtrl list;
    QtLayerListView view{list};
};

struct Floor {
    Floor()
    {
        view.setModel(&model);
        view.setHeaderHidden(true);
        view.resize(245, 400);
        view.show();
    }
    double FillMs()
    {
        const std::vector<QPixmap>& images = QtLayerListModel::Images();
        const auto start = std::chrono::steady_clock::now();
        model.clear();
        model.setColumnCount(4);
        for (int i = 0; i < kLayers; ++i) {
            QList<QStandardItem*> row;
            row << new QStandardItem(images[6], QString::fromStdString("Layer " + std::to_string(i + 1)))
                << new QStandardItem(images[1], QString()) << new QStandardItem(images[4], QString())
                << new QStandardItem(images[9], QString());
            model.appendRow(row);
        }
        view.doItemsLayout();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    QStandardItemModel model;
    QTreeView view;
};

void BM_LayerListRebuild1000(benchmark::State& state)
{
    OffscreenApplication();
    Layers layers;
    for (auto _ : state)
        state.SetIterationTime(layers.RebuildMs() / 1000);
}
BENCHMARK(BM_LayerListRebuild1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

void BM_StandardItemModelFill1000Floor(benchmark::State& state)
{
    OffscreenApplication();
    Floor floor;
    for (auto _ : state)
        state.SetIterationTime(floor.FillMs() / 1000);
}
BENCHMARK(BM_StandardItemModelFill1000Floor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

// Both in turn in one run: the ratio of the means (the rebuild's budget is 2).
void BM_LayerListRebuildAgainstFloor(benchmark::State& state)
{
    OffscreenApplication();
    Layers layers;
    Floor floor;
    double rebuild = 0, fill = 0;
    int runs = 0;
    for (auto _ : state) {
        const double ms = layers.RebuildMs();
        fill += floor.FillMs();
        rebuild += ms;
        ++runs;
        state.SetIterationTime(ms / 1000);
    }
    if (runs > 0 && fill > 0) {
        state.counters["rebuild_ms"] = rebuild / runs;
        state.counters["floor_ms"] = fill / runs;
        state.counters["ratio"] = rebuild / fill;
    }
}
BENCHMARK(BM_LayerListRebuildAgainstFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

} // namespace
