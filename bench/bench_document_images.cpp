// A 4000 x 4000 greyscale picture into a component: the job document's import reads the picture
// file, raises its grey levels into a relief and adds it as a component with its preview and undo
// step; the reference is the landed greyscale-to-height grid (components/BitmapHeightGrid) on the
// same picture already in memory. The import should stay within 1.5x of the reference. Between
// them, the import's own conversion on the levels already read (the part that does what the
// reference does), and the reading of the file alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cad/kcCadBitmap.h"
#include "components/BitmapHeightGrid.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/DocumentClasses.h"
#include "document/kcdGreyRelief.h"
#include "document/tests/ClipboardJob.h"
#include "foundation/imaging/imgGreyPicture.h"
#include "foundation/tests/PictureFiles.h"
#include "platform/System.h"

namespace {

constexpr int kSide = 4000;

int Level(int c, int r) { return (c / 7 + r / 5) & 0xFF; }

struct Picture {
    Picture()
        : image(picturetest::GreyPicture(kSide, kSide, Level)),
          folder(System::MakeTemporaryFolder("calvora-bench-images-")), file(folder / "grey.bmp")
    {
        picturetest::WriteBmp(file, image);
    }
    ~Picture()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    KorvaneImage image;
    std::filesystem::path folder;
    std::filesystem::path file;
};

Picture& ThePicture()
{
    static Picture picture;
    return picture;
}

void BM_GreyPictureToHeightGrid(benchmark::State& state)
{
    const kcCadBitmap bitmap(std::make_unique<KorvaneImage>(ThePicture().image), gePoint2{0, 0}, kSide * 0.1,
                             kSide * 0.1, "grey.bmp");
    for (auto _ : state) {
        auto grid = CreateHeightGrid(bitmap, 0.02);
        benchmark::DoNotOptimize(grid->GetData());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GreyPictureToHeightGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GreyPictureFileRead(benchmark::State& state)
{
    for (auto _ : state) {
        imgGreyPicture picture;
        std::string error;
        if (!ReadGreyPicture(ThePicture().file.string(), picture, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(picture.levels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GreyPictureFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GreyLevelsToRelief(benchmark::State& state)
{
    imgGreyPicture picture;
    std::string error;
    if (!ReadGreyPicture(ThePicture().file.string(), picture, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<rlfDrawableRelief> relief;
        if (MakeGreyRelief(picture, 10.0, false, relief) != kcdGreyRelief::Made) {
            state.SkipWithError("no relief");
            break;
        }
        benchmark::DoNotOptimize(relief->GetData());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GreyLevelsToRelief)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportGreyPictureAsComponent(benchmark::State& state)
{
    RegisterDocumentClasses();
    const Picture& picture = ThePicture();
    clipboardtest::ClipboardJob job;
    umUndoRedoManager& history = job.document->GetUndoManager();
    for (auto _ : state) {
        if (!job.document->ImportImageAsComponent(picture.file.string(), false)) {
            state.SkipWithError("import failed");
            break;
        }
        // Each run imports into the same job.
        state.PauseTiming();
        history.Undo(job.document.get());
        history.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ImportGreyPictureAsComponent)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
