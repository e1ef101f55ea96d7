// The clipart view's thumbnails without a toolkit: which files are listed and in what order, the
// decoration of a preview, the placeholder, the layout in rows, the tooltip text, the worker's
// hand-over by generations, and what a double click brings into the job.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "app/tests/LayerJob.h"
#include "app/tests/ThumbnailFakes.h"
#include "app/uiClipartOpen.h"
#include "app/uiThumbnailImage.h"
#include "app/uiThumbnailThread.h"
#include "components/KorvaneModelManager.h"
#include "components/cmClipartData.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "foundation/files/utSSFile.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "platform/CompoundFile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcMaterialBlock.h"

namespace fs = std::filesystem;

namespace {

// A picture of that size on the extractor's background, with a filled square of colour in the
// middle half.
KorvaneImage Preview(int width, int height, utPaletteEntry colour = {40, 160, 220, 0})
{
    // The square takes the middle half of each side: a picture of 256 x 128 has it from column 64
    // to 191 and from row 32 to 95.
    KorvaneImage image(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= width / 4 && x < width * 3 / 4 && y >= height / 4 && y < height * 3 / 4;
            image.SetPixelColor(x, y, inside ? colour : kThumbnailBackground);
        }
    return image;
}

// Results of a worker, waited for on the test's thread.
struct Collector {
    // Guards `results`: the sink adds to them on the worker's thread while the test reads them on
    // its own.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<uiThumbnailResult> results;

    uiThumbnailThread::Sink Sink()
    {
        return [this](uiThumbnailResult result) {
            std::lock_guard<std::mutex> guard(lock);
            results.push_back(std::move(result));
            changed.notify_all();
        };
    }
    // Waits until a result holds an item of that file name; false after 10 seconds.
    bool WaitFor(const std::string& fileName)
    {
        // The condition is tested before the first wait, so a result that came in earlier is found
        // too; the time limit keeps a worker that hands nothing over from hanging the test.
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] {
            for (const uiThumbnailResult& r : results)
                if (r.item && r.item->GetFileName() == fileName)
                    return true;
            return false;
        });
    }
};

} // namespace

TEST(uiThumbnailListing, OnlyFilesOfTheFourKindsInCaseBlindOrder)
{
    const fs::path folder = testsupport::FreshFolder("thumb-listing");
    // The last four names are near misses: a foreign extension, a name without a dot, an extension
    // followed by another, and a name that starts with a dot.
    for (const char* name : {"b.KJB", "A.3dClip", "c.k3m", "a.kjb3d", "notes.txt", "kjb", "d.kjb.bak", ".hidden.kjb"})
        apptest::WriteJunkFile(folder / name);
    fs::create_directory(folder / "sub.kjb");
    const std::vector<std::string> files = uiThumbnailThread::ListFolder(utShellPath(folder));
    std::vector<std::string> names;
    for (const std::string& file : files)
        names.push_back(fs::path(file).filename().string());
    // Compared without case the two names with a differ first at 3 and k, so A.3dClip comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"A.3dClip", "a.kjb3d", "b.KJB", "c.k3m"}));
    EXPECT_EQ(fs::path(files.front()).parent_path(), folder);
    EXPECT_TRUE(uiThumbnailThread::ListFolder(utShellPath(folder / "missing")).empty());
}

TEST(uiThumbnailTooltip, TheFileNameCutAt79Characters)
{
    EXPECT_EQ(ThumbnailTooltipText("rose.3dclip"), "rose.3dclip");
    const std::string long79(79, 'x');
    EXPECT_EQ(ThumbnailTooltipText(long79), long79);
    EXPECT_EQ(ThumbnailTooltipText(long79 + "yz.kjb"), long79);
    // Characters, not bytes: 80 two-byte letters give 79 of them, never half of one.
    std::string umlauts;
    for (int i = 0; i < 80; ++i)
        umlauts += "\xC3\xA4";
    EXPECT_EQ(ThumbnailTooltipText(umlauts), umlauts.substr(0, 158));
}

TEST(uiThumbnailLayout, ColumnsGapAndRows)
{
    struct Case {
        int clientWidth;
        int count;
        int gap;
        std::vector<std::pair<int, int>> expected; // the first items' corners
        int contentHeight;
    };
    const Case cases[] = {
        // 4 columns of 110 in 500: 60 spare over 5 gaps.
        {500, 5, 12, {{12, 12}, {134, 12}, {256, 12}, {378, 12}, {12, 142}}, 272},
        // one column: the top margin is half the gap.
        {150, 2, 20, {{20, 10}, {20, 140}}, 270},
        // narrower than an item: still one column, no gap.
        {80, 2, 0, {{0, 0}, {0, 130}}, 260},
        // exactly two columns: no spare, no gap.
        {220, 3, 0, {{0, 0}, {110, 0}, {0, 130}}, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientWidth);
        const std::vector<std::pair<int, int>> sizes(size_t(c.count), {110, 130});
        const uiThumbnailLayout layout = LayOutThumbnails(sizes, c.clientWidth);
        EXPECT_EQ(layout.gap, c.gap);
        // Rows follow each other without a gap: in the first case the second row starts at 12 +
        // 130 = 142 and ends at 272, the content height. With one column 150 - 110 = 40 spare
        // pixels over two gaps give 20, and 10 above.
        EXPECT_EQ(layout.positions, c.expected);
        EXPECT_EQ(layout.contentHeight, c.contentHeight);
    }
    EXPECT_TRUE(LayOutThumbnails({}, 500).positions.empty());
    // A row is as tall as its tallest item.
    const uiThumbnailLayout mixed = LayOutThumbnails({{100, 120}, {100, 160}, {100, 110}}, 200);
    // The first row holds the items 120 and 160 high, so the third item starts at 160.
    EXPECT_EQ(mixed.positions[2], std::make_pair(0, 160));
}

TEST(uiThumbnailImage, APreviewIsShrunkWithAClearBackgroundAndAShadow)
{
    uiThumbnailImage item(64);
    // Takes a whole path; the name drops the folder and the title the extension as well.
    item.SetFileName("/clips/Rose Leaf.3dclip");
    EXPECT_EQ(item.GetFileName(), "Rose Leaf.3dclip");
    EXPECT_EQ(item.GetTitle(), "Rose Leaf");
    ASSERT_TRUE(item.SetImage(Preview(256, 128)));
    EXPECT_FALSE(item.IsPlaceholder());
    const KorvaneImage& image = item.GetImage();
    // 64 x 32, and 3 pixels of border on each side.
    ASSERT_EQ(image.GetWidth(), 70);
    ASSERT_EQ(image.GetHeight(), 38);
    ASSERT_TRUE(image.AlphaIsValid());
    EXPECT_EQ(image.GetAlpha(0, 0), 0) << "the border is clear";
    // Without the border of 3 this is pixel (5, 5) of the shrunk picture, outside the square that
    // begins at (16, 8).
    EXPECT_EQ(image.GetAlpha(8, 8), 0) << "the background is clear";
    EXPECT_EQ(image.GetAlpha(35, 19), 255) << "the picture is opaque";
    const utPaletteEntry centre = image.GetPixelColor(35, 19);
    // Preview's default colour is {40, 160, 220, 0}, and the entry's first field is blue, so red
    // comes out as 220.
    EXPECT_EQ(centre.red, 220);
    EXPECT_EQ(centre.green, 160);
    EXPECT_EQ(centre.blue, 40);
    // The edge of the square is soft: neither clear nor opaque.
    const uint8_t edge = image.GetAlpha(3 + 16, 19);
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);

    const KorvaneImage& shadow = item.GetShadow();
    ASSERT_EQ(shadow.GetWidth(), 70);
    ASSERT_EQ(shadow.GetHeight(), 38);
    // The shadow has one index per pixel; 255 is the clear one and 0 the dark one, drawn with an
    // alpha of 64, about a quarter.
    EXPECT_EQ(shadow.GetTransIndex(), 255);
    EXPECT_EQ(shadow.GetPixelIndex(0, 0), 255) << "clear where the picture is";
    EXPECT_EQ(shadow.GetPixelIndex(35, 19), 0) << "dark under the picture";
    EXPECT_EQ(shadow.GetAlpha(35, 19), 64);
}

TEST(uiThumbnailImage, ASmallPictureKeepsItsSizeWithoutAShadow)
{
    uiThumbnailImage item(64);
    ASSERT_TRUE(item.SetImage(Preview(40, 20)));
    // 40 x 20 fits into 64 and is not enlarged; it gets only the border, 40 + 6 = 46 and 20 + 6 =
    // 26.
    EXPECT_EQ(item.GetImage().GetWidth(), 46);
    EXPECT_EQ(item.GetImage().GetHeight(), 26);
    EXPECT_FALSE(item.GetShadow().IsValid());
}

TEST(uiThumbnailImage, EmptyOrHugePreviewsShowThePlaceholder)
{
    uiThumbnailImage placeholder(64);
    placeholder.SetPlaceholderImage();
    ASSERT_TRUE(placeholder.GetImage().IsValid()) << "bitmap 920 is one of the program's resources";
    EXPECT_EQ(placeholder.GetImage().GetWidth(), 70);

    struct Case {
        const char* what;
        KorvaneImage picture;
    };
    const Case cases[] = {
        {"empty", KorvaneImage()},
        {"wider than 4096", KorvaneImage(4097, 2, 24)},
        {"taller than 4096", KorvaneImage(2, 4097, 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uiThumbnailImage item(64);
        // A refusal still leaves the item with a picture to draw: it returns false but has already
        // put the placeholder in.
        EXPECT_FALSE(item.SetImage(c.picture));
        EXPECT_TRUE(item.IsPlaceholder());
        EXPECT_EQ(item.GetImage().GetWidth(), placeholder.GetImage().GetWidth());
        EXPECT_EQ(item.GetImage().GetHeight(), placeholder.GetImage().GetHeight());
    }
    // 4096 on a side is still a picture.
    uiThumbnailImage largest(64);
    EXPECT_TRUE(largest.SetImage(KorvaneImage(4096, 8, 24)));
}

TEST(uiThumbnailImage, MeasureGivesTheSquareAndTheLabelUpToFourLines)
{
    // Answers with a label height chosen by the test and records the room it was offered; the two
    // are mutable because MeasureLabel is const.
    struct Measure : uiThumbnailTextMeasure {
        int text = 0;
        mutable int width = 0, height = 0;
        int FontHeight() const override { return 9; }
        int DotsPerInchY() const override { return 96; }
        int MeasureLabel(const std::string&, int w, int h) const override
        {
            width = w, height = h;
            return text;
        }
    };
    // Four lines of text: 9 points at 96 dots an inch are 12 pixels, times 4 is 48.
    EXPECT_EQ(uiThumbnailImage::LabelLimit(9, 96), 48);
    // The sign of the font height is ignored, and a line is cut to whole pixels before it is
    // multiplied: 8 * 120 / 72 = 13.3, so 13 * 4 = 52 and not 53.
    EXPECT_EQ(uiThumbnailImage::LabelLimit(-8, 120), 52);
    uiThumbnailImage item(64);
    ASSERT_TRUE(item.SetImage(Preview(128, 256)));
    item.SetPosition(5, 7);
    // A label of 15 fits and is taken as it is; one of 200 is held at the limit of 48.
    for (auto [text, height] : {std::pair{15, 70 + 15}, std::pair{200, 70 + 48}}) {
        Measure measure;
        measure.text = text;
        item.Measure(measure);
        // The picture of 128 x 256 shrinks to 32 x 64, so the label is offered its width with
        // border, 32 + 6 = 38, not the square's 70.
        EXPECT_EQ(measure.width, 38);
        EXPECT_EQ(measure.height, 48);
        EXPECT_EQ(item.GetRect().Width(), 70);
        EXPECT_EQ(item.GetRect().Height(), height);
        EXPECT_EQ(item.GetRect().left, 5);
    }
    item.SetPosition(100, 200);
    EXPECT_EQ(item.GetRect().bottom, 200 + 118);
    const utRect square = item.PictureRect();
    // The picture, 38 wide, is centred in the square of 70: (70 - 38) / 2 = 16. It is 70 high, so
    // nothing is added at the top.
    EXPECT_EQ(square.left, 100 + 16);
    EXPECT_EQ(square.top, 200);
}

TEST(uiThumbnailThread, ListsThenHandsEachThumbnailOverAndAnUnreadableOneAsThePlaceholder)
{
    const fs::path folder = testsupport::FreshFolder("thumb-worker");
    apptest::WriteJunkFile(folder / "damaged.kjb");
    apptest::WriteJunkFile(folder / "empty.kjb3d", "");
    Collector collector;
    {
        uiThumbnailThread worker;
        ASSERT_TRUE(worker.Start());
        const std::uint64_t generation = worker.SetFolder(utShellPath(folder), 48, collector.Sink());
        // damaged.kjb sorts before empty.kjb3d, so once the latter has arrived the listing and
        // both thumbnails are there.
        ASSERT_TRUE(collector.WaitFor("empty.kjb3d"));
        // Declared after the worker and so released before the worker is destroyed; otherwise its
        // thread could be stuck in the sink waiting for this lock.
        std::lock_guard<std::mutex> guard(collector.lock);
        ASSERT_EQ(collector.results.size(), 3u);
        // The listing is a result of its own that comes before the thumbnails and has a count but
        // no item.
        EXPECT_EQ(collector.results[0].fileCount, 2);
        EXPECT_EQ(collector.results[0].item, nullptr);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(collector.results[i].generation, generation);
        EXPECT_EQ(collector.results[1].item->GetFileName(), "damaged.kjb");
        EXPECT_TRUE(collector.results[1].item->IsPlaceholder());
        EXPECT_TRUE(collector.results[2].item->IsPlaceholder());
        EXPECT_EQ(collector.results[2].item->GetIconSize(), 48);
    }
    // An empty folder: one listing result of no files, then nothing.
    const fs::path empty = testsupport::FreshFolder("thumb-worker-empty");
    Collector none;
    uiThumbnailThread worker;
    worker.Start();
    worker.SetFolder(utShellPath(empty), 64, none.Sink());
    std::unique_lock<std::mutex> guard(none.lock);
    // WaitFor looks for an item, and an empty folder has none, so this waits for any result at
    // all.
    ASSERT_TRUE(none.changed.wait_for(guard, std::chrono::seconds(10), [&] { return !none.results.empty(); }));
    EXPECT_EQ(none.results[0].fileCount, 0);
}

TEST(uiThumbnailThread, AThumbnailMadeWhileAnotherFolderIsAskedForIsDropped)
{
    const fs::path first = testsupport::FreshFolder("thumb-first");
    const fs::path second = testsupport::FreshFolder("thumb-second");
    apptest::WriteJunkFile(first / "old.kjb");
    apptest::WriteJunkFile(first / "older.kjb");
    apptest::WriteJunkFile(second / "new.kjb");
    // `started` tells the test that the worker is inside the preview source, and `release` holds
    // it there, so the folder changes in the middle of a thumbnail on each run, whatever the
    // timing.
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    bool firstCall = true;
    uiThumbnailThread worker;
    worker.SetPreviewSource([&](const std::string&) -> std::unique_ptr<KorvaneImage> {
        if (firstCall) {
            firstCall = false;
            started.set_value();
            released.wait();
        }
        return std::make_unique<KorvaneImage>(Preview(32, 32));
    });
    Collector collector;
    worker.Start();
    const std::uint64_t old = worker.SetFolder(utShellPath(first), 64, collector.Sink());
    started.get_future().wait(); // the first folder's thumbnail is being made
    const std::uint64_t current = worker.SetFolder(utShellPath(second), 64, collector.Sink());
    EXPECT_GT(current, old);
    release.set_value();
    ASSERT_TRUE(collector.WaitFor("new.kjb"));
    std::lock_guard<std::mutex> guard(collector.lock);
    // The first folder's listing may have been handed over before the change and is allowed; only
    // thumbnails must be of the new generation.
    for (const uiThumbnailResult& result : collector.results)
        if (result.item) {
            EXPECT_EQ(result.generation, current);
            EXPECT_EQ(fs::path(result.item->GetPath()).parent_path(), second);
        }
}

TEST(uiThumbnailThread, StoppingWhileAThumbnailIsMadeWaitsOnlyForThatOne)
{
    const fs::path folder = testsupport::FreshFolder("thumb-stop");
    for (const char* name : {"a.kjb", "b.kjb", "c.kjb"})
        apptest::WriteJunkFile(folder / name);
    std::promise<void> started;
    int calls = 0;
    auto worker = std::make_unique<uiThumbnailThread>();
    worker->SetPreviewSource([&](const std::string&) -> std::unique_ptr<KorvaneImage> {
        if (++calls == 1) {
            started.set_value();
            // Gives the test time to stop the worker while this first thumbnail is still being
            // made.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    });
    // A sink whose receiver never answers: the worker must not wait for it.
    std::vector<uiThumbnailResult> unread;
    worker->Start();
    worker->SetFolder(utShellPath(folder), 64, [&](uiThumbnailResult r) { unread.push_back(std::move(r)); });
    started.get_future().wait();
    // Destroying the worker waits for its thread, so `calls` can be read afterwards without a
    // lock; b and c must not have been begun.
    worker.reset();
    EXPECT_EQ(calls, 1) << "no file after the stop";
}

// -- A double click on a thumbnail.

TEST(OpenClipartFile, ByKindWithAFailedImportShowingItsPath)
{
    apptest::LayerJob job;
    apptest::ClipartCadView view;
    testsupport::Messages().Clear();
    const utPixelPoint centre{100, 80};
    EXPECT_EQ(OpenClipartFile(nullptr, "/clips/a.3dclip", centre), uiClipartOpenResult::Nothing);
    EXPECT_EQ(OpenClipartFile(job.document.get(), "/clips/a.3dclip", centre), uiClipartOpenResult::Nothing)
        << "no 2D view";
    job.document->AddView(&view);
    const fs::path folder = testsupport::FreshFolder("thumb-open");
    apptest::WriteJunkFile(folder / "job.kjb");
    // A .kjb file is listed among the thumbnails but is not imported as clipart: nothing happens,
    // and no message appears.
    EXPECT_EQ(OpenClipartFile(job.document.get(), (folder / "job.kjb").string(), centre), uiClipartOpenResult::Nothing);
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());

    // Cleared first, so that the check in the loop shows that a failed import leaves the job
    // unchanged.
    job.document->SetModifiedFlag(false);
    for (const char* name : {"broken.3dClip", "broken.kjb3d"}) {
        SCOPED_TRACE(name);
        testsupport::Messages().Clear();
        const std::string path = (folder / name).string();
        apptest::WriteJunkFile(path);
        EXPECT_EQ(OpenClipartFile(job.document.get(), path, centre), uiClipartOpenResult::Failed);
        // The reader may have said why first; the import's own message comes last.
        ASSERT_FALSE(testsupport::Messages().Boxes().empty());
        const RecordingMessageHandler::Box& box = testsupport::Messages().Boxes().back();
        EXPECT_EQ(box.text, mcFormatText(LoadStringId(564), {path}));
        // The comparison above takes the text from the same table, so it would hold even if the
        // text had no place for the path.
        EXPECT_NE(box.text.find(path), std::string::npos);
        EXPECT_EQ(box.flags, 128u);
        EXPECT_FALSE(job.document->IsModified());
    }
    // The view is destroyed before the job, so the document must let go of it first.
    job.document->RemoveView(&view);
}

TEST(OpenClipartFile, AClipartFileBecomesTheSelectedComponentAndMarksTheJobChanged)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
    testsupport::ScopedJobHooks hooks{{{}, [&] { return &block; }, [&] { return &block; }}};
    mcToolpathManager toolpaths;
    KorvaneCadDoc document(&toolpaths);
    apptest::ClipartCadView view;
    document.AddView(&view);
    document.OnNewDocument();
    KorvaneModelManager& model = *document.GetModelManager();
    model.CreateWorkingModel(50000, false, false);
    model.CreateCompositeModel(false);
    cmMeshModel relief(10, 10, 10.0, 10.0);
    relief.Reset(cmMeshModel::NoValue);
    // Only a patch of 4 x 4 points gets a height; the rest of the 10 x 10 relief stays at NoValue.
    for (int r = 2; r <= 5; ++r)
        for (int c = 2; c <= 5; ++c)
            relief.SetHeight(c, r, 1.0f);
    cmObjectNode* source =
        model.AddComponentFromRelief(&relief, cmCombineMode::Add, true, "Rose", false, nullptr, true, false);
    ASSERT_NE(source, nullptr);
    const std::string path = (testsupport::FreshFolder("thumb-import") / "Rose.3dclip").string();
    ASSERT_TRUE(SaveComponentAsClipart(source, nullptr, nullptr, path));
    // The selection and the flag are cleared after saving, so that the one selected component and
    // the changed job found below can only come from the import.
    document.ClearSelection();
    document.SetModifiedFlag(false);
    // Counts `source` as well, which stays in the model: the import adds a second component beside
    // it.
    const size_t before = model.GetRoot().GetCount();
    testsupport::Messages().Clear();

    EXPECT_EQ(OpenClipartFile(&document, path, {200, 150}), uiClipartOpenResult::Imported);
    EXPECT_EQ(model.GetRoot().GetCount(), before + 1);
    EXPECT_EQ(document.GetSelection().GetCount(), 1u);
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    document.RemoveView(&view);
}

// A job file holding only a preview stream of these bytes, as the job's writer lays it out.
static void WritePreviewJob(const fs::path& path, const std::vector<uint8_t>& png)
{
    constexpr unsigned kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
    utSSFile file;
    ASSERT_TRUE(file.Create(path.string(), kWrite));
    // The storage opened here holds the stream created next; closing goes from the inside out,
    // stream, storage, file.
    ASSERT_TRUE(file.CreateStorage("PreviewData", true, kWrite));
    CompoundStreamFile stream;
    ASSERT_TRUE(file.CreateStream("Preview3D_PNG", stream, kWrite));
    stream.Write(png.data(), png.size());
    ASSERT_TRUE(stream.Close());
    file.CloseStorage();
    ASSERT_TRUE(file.Close());
}

TEST(uiThumbnailThread, APreviewOfStatedHugeSizeOrDamagedShowsThePlaceholderAndAGoodOneItsPicture)
{
    const fs::path folder = testsupport::FreshFolder("thumb-previews");
    auto png = [](const KorvaneImage& picture) {
        uint8_t* block = nullptr;
        int32_t size = 0;
        EXPECT_TRUE(picture.Encode(block, size, KorvaneImage::FormatPng));
        std::vector<uint8_t> bytes(block, block + size);
        KorvaneImage::FreeMemory(block);
        return bytes;
    };
    const std::vector<uint8_t> good = png(Preview(96, 48));
    // A whole picture, wider than any preview is allowed to be.
    const std::vector<uint8_t> wide = png(Preview(4100, 2));
    // The header's width and height (bytes 16 to 23) say 60,000 x 60,000.
    std::vector<uint8_t> huge = good;
    // 60,000 is 0xEA60, and PNG stores such numbers with the highest byte first: 0, 0, 0xEA, 0x60,
    // at 16 for the width and 20 for the height. The other bytes are still the good picture's.
    for (int i : {16, 20}) {
        huge[size_t(i)] = 0, huge[size_t(i) + 1] = 0, huge[size_t(i) + 2] = 0xEA, huge[size_t(i) + 3] = 0x60;
    }
    // The signature takes 8 bytes and the header chunk 25, so 40 bytes keep the stated size but
    // none of the pixels.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 40);
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool placeholder;
    };
    for (const Case& c : {Case{"good.kjb3d", good, false}, Case{"huge.kjb3d", huge, true}, Case{"cut.kjb3d", cut, true},
                          Case{"wide.kjb3d", wide, true}}) {
        SCOPED_TRACE(c.name);
        WritePreviewJob(folder / c.name, c.bytes);
        const auto item =
            uiThumbnailThread::MakeThumbnail((folder / c.name).string(), 64, &uiThumbnailThread::ExtractPreview);
        EXPECT_EQ(item->IsPlaceholder(), c.placeholder);
        EXPECT_TRUE(item->GetImage().IsValid());
        if (!c.placeholder) {
            EXPECT_EQ(item->GetImage().GetWidth(), 70);
            EXPECT_EQ(item->GetImage().GetHeight(), 38);
        }
    }
}
