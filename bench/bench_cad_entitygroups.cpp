// Entity groups: re-selecting every object of a large drawing by GUID, as a recalculated
// toolpath does, through the sorted object index against a walk of the layers per entry.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadMarker.h"
#include "cad/kcCadObjectIndex.h"
#include "cad/keEntityGroup.h"

namespace {

// Ten layers of markers; selecting only flips the bit, so the lookups are what is measured.
class Document : public IKorvaneCadDocument {
public:
    explicit Document(int objects)
    {
        for (int l = 0; l < 10; ++l) {
            auto layerOwned = std::make_unique<kcCadLayer>("Layer " + std::to_string(l + 1));
            auto* layer = layerOwned.get();
            layers.AddLayer(std::move(layerOwned), -1);
            for (int i = l; i < objects; i += 10) {
                auto markerOwned =
                    std::make_unique<kcCadMarker>(gePoint2{double(i % 400), double(i / 400)}, "", 0, 5, 0, false, 200);
                auto* marker = markerOwned.get();
                layer->AddObject(std::move(markerOwned), true);
                group.AddGuid(marker->GetId());
            }
        }
    }
    kcCadLayerManager* GetLayerManager() override { return &layers; }
    bool AddToSelection(kcCadObject* object) override
    {
        object->SetSelected(true);
        return true;
    }
    bool RemoveFromSelection(kcCadObject* object) override
    {
        object->SetSelected(false);
        return true;
    }

    kcCadLayerManager layers;
    keEntityGroup group;
};

void BM_SelectInDocumentByIndex(benchmark::State& state)
{
    Document document(static_cast<int>(state.range(0)));
    bool select = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.group.SelectInDocument(&document, select));
        select = !select;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectInDocumentByIndex)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same lookups one by one through the layers, the way small groups go.
void BM_FindEachThroughTheLayers(benchmark::State& state)
{
    Document document(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (size_t i = 0; i < document.group.GetCount(); ++i)
            benchmark::DoNotOptimize(document.layers.FindObjectById(document.group.GetGuid(i)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindEachThroughTheLayers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildObjectIndex(benchmark::State& state)
{
    Document document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kcCadObjectIndex index(&document.layers);
        benchmark::DoNotOptimize(index.GetCount());
    }
}
BENCHMARK(BM_BuildObjectIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
