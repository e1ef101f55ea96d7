// Bitmaps into height grids: a 20-megapixel greyscale picture (5000 x 4000) raised into a
// component's grid, as the bitmap-to-component command does.
#include <benchmark/benchmark.h>

#include <memory>

#include "cad/kcCadBitmap.h"
#include "components/BitmapHeightGrid.h"
#include "components/cmMeshModel.h"
#include "foundation/imaging/KorvaneImage.h"

namespace {

std::unique_ptr<kcCadBitmap> GreyPicture(int width, int height)
{
    // The picture is 8 bits deep, so a pixel is one index from 0 to 255.
    auto image = std::make_unique<KorvaneImage>(width, height, 8);
    // The index rises by one every 7 columns and every 5 rows and wraps at 256: pixel (4999, 3999)
    // gives 714 + 799 = 1513, stored as 233.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixelIndex(x, y, static_cast<uint8_t>((x / 7 + y / 5) & 0xFF));
    image->SetTransIndex(0);
    return std::make_unique<kcCadBitmap>(std::move(image), gePoint2{0, 0}, width * 0.1, height * 0.1, "grey.png");
}

void BM_CreateHeightGrid20MP(benchmark::State& state)
{
    // The picture is built once, before the loop, so the timing covers the grid's creation and
    // release alone.
    const auto bitmap = GreyPicture(5000, 4000);
    for (auto _ : state) {
        auto grid = CreateHeightGrid(*bitmap, 0.02);
        benchmark::DoNotOptimize(grid->GetData());
    }
    state.SetItemsProcessed(state.iterations() * 5000 * 4000);
}
BENCHMARK(BM_CreateHeightGrid20MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
