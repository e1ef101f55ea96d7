// Older files and previews from files:
//   thumbnails of 200 job files in files a second, against the image library decoding the same
//   PNG bytes alone (BM_ThumbnailsOfJobs vs BM_ThumbnailDecodeFloor);
//   a 2000 x 2000 ".k3m" read, against zlib inflating the same packed bytes (BM_K3mRead vs
//   BM_K3mInflateFloor), with the whole import into a component beside it (BM_K3mImport).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "components/KorvaneModelManager.h"
#include "document/CKorvaneThumbnailExtractor.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "document/tests/K3mFixtures.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "tools/mcMaterialBlock.h"

namespace fs = std::filesystem;

namespace {

// Items per pass for both the thumbnail benchmark and its decode floor, so their items per second
// compare directly.
constexpr int kJobs = 200;
// Samples along each side of the height grid: 2000 x 2000 gives 4,000,000 samples, the item count
// of the three k3m benchmarks.
constexpr int kGrid = 2000;

// One temporary folder, made on the first call and shared by the preview jobs and both k3m files;
// their file names differ, so none overwrites another.
const fs::path& Folder()
{
    static const fs::path folder = System::MakeTemporaryFolder("calvora-bench-k3mfiles-");
    return folder;
}

// A 3D preview as a save renders it: 512 pixels wide, shaded, with a clear surround.
const k3mfiles::Bytes& PreviewPng()
{
    // Encoded once, so the job files and the decode floor use the very same bytes.
    static const k3mfiles::Bytes png = [] {
        KorvaneImage image(512, 384, 32);
        for (int y = 0; y < 384; ++y)
            for (int x = 0; x < 512; ++x) {
                // Distance from the picture's centre in units of 180 pixels. Half the height is
                // 192, so the disc ends 12 pixels short of the top edge.
                const double r = std::hypot(x - 256.0, y - 192.0) / 180.0;
                // Brightness falls from 60 + 180 = 240 at the centre towards 60 at the rim, and is
                // 0 outside it, where the alpha below is 0 too.
                const auto shade = uint8_t(r < 1 ? 60 + 180 * std::sqrt(1 - r * r) : 0);
                image.SetPixelColor(x, y, {uint8_t(shade / 2), shade, shade, uint8_t(r < 1 ? 255 : 0)}, true);
            }
        uint8_t* block = nullptr;
        int32_t size = 0;
        image.Encode(block, size, KorvaneImage::FormatPng);
        // The encoder's block is copied before it goes back through the image library's own
        // release call.
        k3mfiles::Bytes bytes(block, block + size);
        KorvaneImage::FreeMemory(block);
        return bytes;
    }();
    return png;
}

// Writes the files on the first call, each with the same GIF and PNG pair; callers fetch the list
// before their timed loop to keep the writing out of the figures.
const std::vector<std::string>& Jobs()
{
    static const std::vector<std::string> jobs = [] {
        std::vector<std::string> paths;
        const k3mfiles::Bytes gif = k3mfiles::PictureBytes(512, 384, KorvaneImage::FormatGif, false);
        for (int i = 0; i < kJobs; ++i) {
            const fs::path path = Folder() / ("job" + std::to_string(i) + ".kjb3d");
            k3mfiles::WritePreviewJob(path, &gif, &PreviewPng());
            paths.push_back(path.string());
        }
        return paths;
    }();
    return jobs;
}

void BM_ThumbnailsOfJobs(benchmark::State& state)
{
    const std::vector<std::string>& jobs = Jobs();
    for (auto _ : state)
        for (const std::string& path : jobs) {
            // A new extractor for each file, so its construction and destruction count towards the
            // time and nothing carries over from the previous file.
            CKorvaneThumbnailExtractor extractor;
            if (extractor.Extract(path, false) != CKorvaneThumbnailExtractor::StatusOk) {
                state.SkipWithError("no thumbnail");
                return;
            }
            benchmark::DoNotOptimize(extractor.GetPicture());
        }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_ThumbnailsOfJobs)->Unit(benchmark::kMillisecond);

void BM_ThumbnailDecodeFloor(benchmark::State& state)
{
    const k3mfiles::Bytes& png = PreviewPng();
    for (auto _ : state)
        for (int i = 0; i < kJobs; ++i) {
            KorvaneImage image;
            benchmark::DoNotOptimize(image.Decode(png.data(), png.size(), KorvaneImage::FormatPng));
        }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_ThumbnailDecodeFloor)->Unit(benchmark::kMillisecond);

// A smooth dome over the grid with a border without data, as a relief export gives.
k3mfiles::K3mFile LargeK3m(bool withVectors)
{
    k3mfiles::K3mFile file;
    file.record = k3mfiles::Record(kGrid, kGrid, 400.0f, 400.0f, 0);
    file.minimum = 0.0f;
    file.range = 25.0f;
    file.samples.resize(size_t(kGrid) * kGrid);
    for (int r = 0; r < kGrid; ++r)
        for (int c = 0; c < kGrid; ++c) {
            // Distance from the grid's centre as a fraction of the dome's radius, 0.45 x 2000 =
            // 900 samples, which leaves about 100 samples of border at each side.
            const double d = std::hypot(c - kGrid / 2.0, r - kGrid / 2.0) / (kGrid * 0.45);
            // Inside the dome a sample is at least 1 and at most 1 + 65000 = 65001, which fits 16
            // bits; 0 is thus left to the border alone.
            file.samples[size_t(r) * kGrid + size_t(c)] = d < 1 ? uint16_t(1 + 65000 * std::sqrt(1 - d * d)) : 0;
        }
    if (!withVectors)
        file.vectorVersion.reset();
    return file;
}

// Either argument writes both files on the first call, so the path must be fetched before timing
// starts.
const std::string& K3mPath(bool withVectors)
{
    static const std::string read = [] {
        const fs::path path = Folder() / "large-read.k3m";
        k3mfiles::WriteK3mFile(path, LargeK3m(false));
        return path.string();
    }();
    static const std::string import = [] {
        const fs::path path = Folder() / "large-import.k3m";
        k3mfiles::WriteK3mFile(path, LargeK3m(true));
        return path.string();
    }();
    return withVectors ? import : read;
}

class SilentMessages : public MessageHandler {
public:
    int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return IDOK; }
};

// The hooks capture this object's address, so it has to stay in place and outlive any document
// that uses them.
struct Job {
    Job()
    {
        // The static's initialiser runs once per process, so later jobs do not register the
        // classes again.
        static const bool once = (RegisterDocumentClasses(), true);
        (void)once;
        block.SetBlock(true, 500, 500, 30, 0, {-250, -250}, 0);
        SetMetric(true);
        saved = InstallJobHooks({{}, [this] { return &block; }, [this] { return &block; }});
        handler = InstallMessageHandler(&silent);
    }
    ~Job()
    {
        // This body runs before the members are destroyed, so the handler and hooks are swapped
        // out while the block and the silent handler they refer to still exist.
        InstallMessageHandler(handler);
        InstallJobHooks(saved);
    }
    mcMaterialBlock block;
    SilentMessages silent;
    MessageHandler* handler = nullptr;
    utJobHooks saved;
};

void BM_K3mRead(benchmark::State& state)
{
    Job job;
    const std::string& path = K3mPath(false);
    // One document serves every pass, with no layer or working model set up here, unlike the
    // import benchmark.
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    for (auto _ : state)
        if (!document.ReadK3x_file(path, nullptr, false)) {
            state.SkipWithError("not read");
            return;
        }
    state.SetItemsProcessed(state.iterations() * int64_t(kGrid) * kGrid);
}
BENCHMARK(BM_K3mRead)->Unit(benchmark::kMillisecond);

void BM_K3mInflateFloor(benchmark::State& state)
{
    const k3mfiles::K3mFile file = LargeK3m(false);
    const k3mfiles::Bytes packed = k3mfiles::PackHeights(file.minimum, file.range, file.samples);
    for (auto _ : state) {
        // Into a new buffer, as a reader of the file must: the grid is the file's, not the reader's.
        const auto raw = std::make_unique_for_overwrite<uint8_t[]>(8 + 2 * file.samples.size());
        // Eight bytes plus two per sample, 8,000,008 in all. uncompress reads this as the buffer's
        // capacity and overwrites it with the length produced, so it is set afresh each pass.
        uLongf size = uLongf(8 + 2 * file.samples.size());
        benchmark::DoNotOptimize(uncompress(raw.get(), &size, packed.data(), uLong(packed.size())));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kGrid) * kGrid);
}
BENCHMARK(BM_K3mInflateFloor)->Unit(benchmark::kMillisecond);

void BM_K3mImport(benchmark::State& state)
{
    Job job;
    const std::string& path = K3mPath(true);
    for (auto _ : state) {
        // Each pass imports into a new document, so components from earlier passes cannot pile up
        // and slow later ones; building it stays untimed.
        state.PauseTiming();
        auto manager = std::make_unique<mcToolpathManager>();
        auto document = std::make_unique<KorvaneCadDoc>(manager.get());
        auto layer = std::make_unique<kcCadLayer>("Models");
        // The raw pointer is taken before ownership moves to the layer list, since the layer is
        // still needed to make it active.
        kcCadLayer* active = layer.get();
        document->GetLayers().AddLayer(std::move(layer), -1);
        document->GetLayers().SetActiveLayer(active);
        document->GetModelManager()->CreateWorkingModel(1000000, false, false);
        state.ResumeTiming();
        if (!document->ReadK3x_file(path, nullptr, false)) {
            state.SkipWithError("not imported");
            return;
        }
        state.PauseTiming();
        // The document was built on the manager's raw pointer, so it goes first.
        document.reset();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kGrid) * kGrid);
}
BENCHMARK(BM_K3mImport)->Unit(benchmark::kMillisecond);

} // namespace
