// A 48-megapixel photo placed as a bitmap object, read and reduced to its 8-bit palette (what
// importing a picture does), against GraphicsMagick's own `gm convert` of the same file to 8
// bits of 255 colours with its error diffusion, in the same run. The "ratio" counter of the
// program's run is its time over gm's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cad/kcCadBitmap.h"
#include "foundation/imaging/KorvaneImage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 8000, kHeight = 6000;

// A photo-like picture: smooth light and colour with fine grain, as a JPEG in the scratch folder.
const fs::path& Photo()
{
    static const fs::path path = [] {
        const fs::path folder = fs::temp_directory_path() / "calvora-bench-pictures";
        fs::create_directories(folder);
        const fs::path file = folder / "photo-48mp.jpg";
        if (fs::exists(file))
            return file;
        KorvaneImage image(kWidth, kHeight, 24);
        uint32_t grain = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                grain = grain * 1664525u + 1013904223u;
                const int noise = int(grain >> 28) - 8;
                const double u = double(x) / kWidth, v = double(y) / kHeight;
                const auto channel = [noise](double level) {
                    return uint8_t(std::clamp(int(level * 255) + noise, 0, 255));
                };
                image.SetPixelColor(x, y,
                                    {channel(0.5 + 0.4 * std::sin(7 * u + 3 * v)), channel(0.3 + 0.6 * v * u),
                                     channel(0.5 + 0.45 * std::cos(5 * v - 2 * u)), 0});
            }
        uint8_t* block = nullptr;
        int32_t size = 0;
        if (image.Encode(block, size, KorvaneImage::FormatJpeg)) {
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(block), size);
            KorvaneImage::FreeMemory(block);
        }
        return file;
    }();
    return path;
}

double g_programSeconds = 0.0, g_gmSeconds = 0.0;

void BM_PhotoToBitmapObject(benchmark::State& state)
{
    const std::string path = Photo().string();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        KorvaneImage image;
        if (!image.ReadFile(path) || !kcCadBitmap::PrepareImage(image, nullptr)) {
            state.SkipWithError("the photo was not read and reduced");
            return;
        }
        benchmark::DoNotOptimize(image.GetBits());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        g_programSeconds = seconds;
    }
    if (g_gmSeconds > 0)
        state.counters["ratio"] = g_programSeconds / g_gmSeconds;
}

void BM_PhotoThroughGmConvert(benchmark::State& state)
{
    const fs::path out = Photo().parent_path() / "photo-48mp-8bit.bmp";
    const std::string command =
        "gm convert '" + Photo().string() + "' -colors 255 -type Palette BMP3:'" + out.string() + "' 2>/dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gm convert failed (is graphicsmagick installed?)");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        g_gmSeconds = seconds;
    }
}

} // namespace

// gm first, so that the program's run can give its ratio.
BENCHMARK(BM_PhotoThroughGmConvert)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK(BM_PhotoToBitmapObject)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);
