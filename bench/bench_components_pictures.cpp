// The greyscale picture of a component on its own, as its preview shows it: an instance of a
// 4000 x 4000 master (16 million cells), heights over a disc and no height round it as a
// trimmed component has, sampled into a picture of 500,000 pixels.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchComponents.h"
#include "components/ComponentPreviews.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelTree.h"
#include "foundation/imaging/KorvaneImage.h"

namespace {

void BM_GreyscalePicture16MCells(benchmark::State& state)
{
    constexpr int Size = 4000;
    auto heights = std::make_unique<cmMeshModel>(Size, Size, Size, Size);
    heights->Reset(utFloatGrid::NoValue);
    constexpr double Centre = Size / 2.0, Radius = 0.48 * Size;
    for (int r = 0; r < Size; ++r)
        for (int c = 0; c < Size; ++c)
            if ((c - Centre) * (c - Centre) + (r - Centre) * (r - Centre) < Radius * Radius)
                heights->SetHeight(c, r, 1.0f + float((c / 40 + r / 40) % 9) * 0.25f);
    cmModelTree tree;
    cmInstanceNode* node = bench_components::AddPlainInstance(tree, std::move(heights));

    for (auto _ : state) {
        geBox2 area;
        std::unique_ptr<KorvaneImage> picture =
            node->CreateGreyscaleImage(kcCadModelPreview::PicturePixels, area, kcCadModelPreview::PictureMarginCells);
        if (!picture) {
            state.SkipWithError("no picture");
            break;
        }
        benchmark::DoNotOptimize(picture->GetBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kcCadModelPreview::PicturePixels));
}
BENCHMARK(BM_GreyscalePicture16MCells)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
