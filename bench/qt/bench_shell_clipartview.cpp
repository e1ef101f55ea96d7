// The clipart thumbnail view taking 500 thumbnails on the interface thread, offscreen, as its
// worker's posted results arrive: each is measured, stored and the items laid out again. The
// longest single hand-over (max_item_ms) should stay under 16 ms, a frame. The floor is drawing
// the same 500 pictures into a QImage once each.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/QtClipartThumbnailView.h"
#include "app/uiThumbnailImage.h"
#include "bench/qt/BenchOffscreen.h"

namespace {

constexpr int kItems = 500;

// 500 thumbnails of a 256 x 192 preview, made once off the clock.
std::vector<std::unique_ptr<uiThumbnailImage>> MakeItems()
{
    KorvaneImage preview(256, 192, 24);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            preview.SetPixelColor(x, y,
                                  (x > 40 && x < 216 && y > 30 && y < 160) ? utPaletteEntry{90, 140, 200, 0}
                                                                           : kThumbnailBackground);
    std::vector<std::unique_ptr<uiThumbnailImage>> items;
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<uiThumbnailImage>(64);
        item->SetFileName("/clips/job " + std::to_string(i) + ".kjb3d");
        item->SetImage(preview);
        items.push_back(std::move(item));
    }
    return items;
}

void BM_ClipartViewTakesThumbnails(benchmark::State& state)
{
    benchqt::OffscreenApplication();
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<uiThumbnailImage>> items = MakeItems();
        QtClipartThumbnailView view;
        view.resize(400, 600);
        const std::uint64_t generation = view.Generation();
        state.ResumeTiming();
        for (std::unique_ptr<uiThumbnailImage>& item : items) {
            const auto start = std::chrono::steady_clock::now();
            view.TakeResult({generation, 0, std::move(item)});
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        benchmark::DoNotOptimize(view.Items().size());
    }
    state.counters["max_item_ms"] = longest;
}
BENCHMARK(BM_ClipartViewTakesThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: each thumbnail's picture drawn once.
void BM_ClipartPicturesDrawn(benchmark::State& state)
{
    benchqt::OffscreenApplication();
    const std::vector<std::unique_ptr<uiThumbnailImage>> items = MakeItems();
    std::vector<QImage> pictures;
    for (const auto& item : items) {
        const KorvaneImage& image = item->GetImage();
        pictures.emplace_back(image.GetWidth(), image.GetHeight(), QImage::Format_ARGB32);
    }
    QImage target(400, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        for (size_t i = 0; i < pictures.size(); ++i)
            painter.drawImage(int(i % 5) * 80, int(i / 5 % 7) * 80, pictures[i]);
    }
}
BENCHMARK(BM_ClipartPicturesDrawn)->Unit(benchmark::kMillisecond);

} // namespace
