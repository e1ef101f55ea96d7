// The composite relief and the ball offset: 50 model components rendered into a 2000 x 2000
// composite through the model manager, and a ball offset of radius 3 at cell 0.1 on 2000 x 2000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/mcMaterialBlockInfo.h"

namespace {

// A 200 x 200 mm block; quality 2 gives 4,000,000 cells, 2000 x 2000.
class SquareBlock : public mcMaterialBlockInfo {
public:
    bool IsInMM() const override { return true; }
    double GetWidth() const override { return 200; }
    double GetHeight() const override { return 200; }
    double Thickness() const override { return 20; }
    gePoint3 GetMinCorner() const override { return {0, 0, -20}; }
    int GetZOrigin() const override { return 0; }
};

// Reports the fine quality that, with the block above, sets the composite's cell count.
class FineDocument : public cmJobDocument {
public:
    int GetSimulationQuality() const override { return 2; }
};

// A dome of the given size in cells of 0.1 mm.
std::unique_ptr<cmMeshModel> Dome(int cells, float height)
{
    auto grid = std::make_unique<cmMeshModel>(cells, cells, cells * 0.1, cells * 0.1);
    const float half = cells / 2.0f;
    for (int r = 0; r < cells; ++r)
        for (int c = 0; c < cells; ++c) {
            // Distance from the centre as a fraction of the radius. With 300 cells, half is 150:
            // cell (150, 150) gives 0 and the full height, while cell (0, 150) gives 1 and, like
            // the corners, gets no value.
            const float d = std::hypot(c - half, r - half) / half;
            grid->SetHeight(c, r, d < 1 ? height * std::sqrt(1 - d * d) : utFloatGrid::NoValue);
        }
    return grid;
}

void BM_CompositeOf50Components(benchmark::State& state)
{
    SquareBlock block;
    FineDocument document;
    // The hook returns the address of the local block, and the document is installed by address
    // too, so both must outlive their installation.
    InstallJobHooks(utJobHooks{nullptr, nullptr, [&block]() -> const mcMaterialBlockInfo* { return &block; }});
    InstallActiveDocument(&document);
    {
        // The inner scope destroys the manager while the block and the document are still
        // installed.
        KorvaneModelManager manager;
        // The fixed seed repeats the same layout in every run, so that timings can be compared.
        std::mt19937 random(5);
        std::uniform_real_distribution<double> at(0.0, 150.0);
        const cmCombineMode modes[] = {cmCombineMode::Add, cmCombineMode::MergeHeighest, cmCombineMode::Subtract};
        for (int i = 0; i < 50; ++i) {
            // Sizes run from 300 to 496 cells, heights from 2 to 8, and the modes take turns. The
            // last dome, i = 49, is 49.6 mm wide, 2 high and merged by MergeHeighest.
            auto node = std::make_unique<cmModelNode>(Dome(300 + 4 * i, 2.0f + i % 7), modes[i % 3], "dome");
            node->Transform(geMatrix3::translation(gePoint2(at(random), at(random))), false);
            manager.AddNode(std::move(node), true, GUID::Null());
        }
        manager.UpdateBounds();
        // One update before the loop keeps whatever only a first composite has to do out of the
        // timing.
        manager.UpdateCompositeModel(false, false);
        for (auto _ : state)
            benchmark::DoNotOptimize(manager.UpdateCompositeModel(false, false));
        state.counters["cells"] = double(manager.GetCompositeRelief()->GetCellCount());
    }
    // Uninstalled only after the manager has gone, and before the two locals they point to go out
    // of scope.
    InstallActiveDocument(nullptr);
    InstallJobHooks({});
}
BENCHMARK(BM_CompositeOf50Components)->Unit(benchmark::kMillisecond);

void BM_BallOffsetRadius3(benchmark::State& state)
{
    auto grid = Dome(2000, 40.0f);
    for (auto _ : state) {
        // A radius of 3 at 0.1 mm per cell reaches 30 cells each way, so the ball spans about 61
        // cells of the grid.
        auto offset = grid->CreateBallOffset(3.0, nullptr);
        benchmark::DoNotOptimize(offset.get());
    }
}
BENCHMARK(BM_BallOffsetRadius3)->Unit(benchmark::kMillisecond);

} // namespace
