// Taking a component's heights for editing: an instance of a 2000 x 2000 master rendered cell by
// cell into a grid of the same layout, as activating a component does with the edit base.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchComponents.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelTree.h"

namespace {

void BM_RenderNodeInto(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    auto heights = std::make_unique<cmMeshModel>(size, size, size, size);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            heights->SetHeight(c, r, float((c * 7 + r * 3) % 50) * 0.1f);
    cmModelTree tree;
    cmInstanceNode* node = bench_components::AddPlainInstance(tree, std::move(heights));

    cmMeshModel grid(size, size, size, size);
    cmActiveComponentNode active(nullptr, nullptr);
    for (auto _ : state) {
        grid.Reset(utFloatGrid::NoValue);
        const bool rendered = active.RenderNodeInto(node, &grid, nullptr);
        benchmark::DoNotOptimize(rendered);
        benchmark::DoNotOptimize(grid.GetData());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}
BENCHMARK(BM_RenderNodeInto)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
