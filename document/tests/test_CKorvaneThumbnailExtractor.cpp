// Previews taken out of job files and tagged files: which stream a job gives, the status of each
// kind of file that gives none, the picture on its background, and extractors on several threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "document/CKorvaneThumbnailExtractor.h"
#include "document/KorvaneCadDoc.h"
#include "document/tests/DocumentFakes.h"
#include "document/tests/K3mFixtures.h"
#include "document/tests/OlderFileJob.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/tagged/tfStreamIO.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;
using Extractor = CKorvaneThumbnailExtractor;
using k3mfiles::Bytes;
using k3mfiles::PictureBytes;

namespace {

// The colour PictureBytes gives pixel (x, y) (rows from the bottom) as an ARGB word.
uint32_t Expected(int x, int y, int width, int height)
{
    // The one clear pixel is the bottom-left corner, so a comparison against this word also shows
    // whether transparency came through and whether the rows are the right way up.
    const uint32_t alpha = x == 0 && y == 0 ? 0 : 255;
    // Division is on whole numbers, so the channels step with the size. In a 6 x 3 picture, pixel
    // (3, 1) has green 30 + 200 * 1 / 3 = 96 and blue 40 + 200 * 3 / 6 = 140, which gives
    // 0xFF5A608C.
    return alpha << 24 | uint32_t(90) << 16 | uint32_t(30 + 200 * y / height) << 8 | uint32_t(40 + 200 * x / width);
}

// The 2D view of a save: a fixed picture of 8 x 4.
struct PictureView : documenttest::RecordingCadView {
    std::unique_ptr<KorvaneImage> CreatePreviewImage(int) override
    {
        auto image = std::make_unique<KorvaneImage>(8, 4, 24);
        // Each column gets one red pixel, climbing from row 0 to row 3 and starting again at x =
        // 4. A flipped or mirrored preview would move them. The entry lists blue, green, red, so
        // 200 is the red part.
        for (int x = 0; x < 8; ++x)
            image->SetPixelColor(x, x % 4, {10, 10, 200, 0});
        return image;
    }
};

class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override { folder = testsupport::FreshFolder("thumbnails"); }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    // The file is opened in binary mode, since text mode on Windows would turn the '\n' of a case
    // into two bytes and change what the extractor reads.
    void WriteBytes(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The job is a member, so its settings, material block and hooks are in place before SetUp
    // runs and stay until the test body has ended.
    documenttest::OlderFileJob job;
    fs::path folder;
};

TEST_F(Thumbnails, AJobGivesItsThreeDPreviewUnlessTwoDIsPreferredOrItHasNone)
{
    // The two previews differ in width, 6 for the 3D one and 5 for the 2D one, so the width alone
    // tells which stream was taken.
    const Bytes png = PictureBytes(6, 3, KorvaneImage::FormatPng, true);
    const Bytes gif = PictureBytes(5, 2, KorvaneImage::FormatGif, false);
    ASSERT_TRUE(k3mfiles::WritePreviewJob(Path("both.kjb3d"), &gif, &png));
    ASSERT_TRUE(k3mfiles::WritePreviewJob(Path("flat.kjb3d"), &gif, nullptr));
    const struct {
        const char* file;
        bool prefer2d;
        int width;
    } cases[] = {{"both.kjb3d", false, 6}, {"both.kjb3d", true, 5}, {"flat.kjb3d", false, 5}, {"flat.kjb3d", true, 5}};
    for (const auto& c : cases) {
        Extractor extractor;
        ASSERT_EQ(extractor.Extract(Path(c.file), c.prefer2d), Extractor::StatusOk) << c.file << c.prefer2d;
        ASSERT_NE(extractor.GetPicture(), nullptr);
        EXPECT_EQ(extractor.GetPicture()->width, c.width) << c.file << c.prefer2d;
    }
    // The PNG's pixels exactly, its top row first, the clear corner included.
    Extractor extractor;
    ASSERT_EQ(extractor.Extract(Path("both.kjb3d"), false), Extractor::StatusOk);
    // The reference points into the extractor, so it may be read just as long as the extractor
    // lives and is not given another file.
    const Extractor::Picture& picture = *extractor.GetPicture();
    ASSERT_EQ(picture.height, 3);
    // The picture counts rows from the top and Expected from the bottom, hence 2 - row. The clear
    // corner (0, 0) is therefore found in row 2, at index 2 * 6 + 0 = 12.
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(picture.pixels[size_t(row * 6 + x)], Expected(x, 2 - row, 6, 3)) << x << "," << row;
}

TEST_F(Thumbnails, SavedJobsGiveTheDrawingPreviewOrWithoutPreviewsTheMissingStorage)
{
    {
        // The view is declared before the document and so outlives it, and it is taken off again
        // before either goes. The save asks it for the preview picture.
        PictureView view;
        KorvaneCadDoc document(&job.manager);
        document.AddView(&view);
        ASSERT_TRUE(document.GetModelManager()->CreateWorkingModel(20000, false, false));
        ASSERT_TRUE(document.SaveJobFile(Path("drawing.kjb3d"), "Calvora", true, false));
        document.RemoveView(&view);
    }
    {
        KorvaneCadDoc headless(&job.manager); // no view: the save writes no previews
        ASSERT_TRUE(headless.SaveJobFile(Path("headless.kjb3d"), "Calvora", true, false));
    }
    // One extractor serves both files below on purpose: the second, failing call must drop the
    // picture of the first. The reference taken from the first result is not read after that call.
    Extractor extractor;
    ASSERT_EQ(extractor.Extract(Path("drawing.kjb3d"), false), Extractor::StatusOk);
    const Extractor::Picture& picture = *extractor.GetPicture();
    ASSERT_EQ(picture.width, 8);
    ASSERT_EQ(picture.height, 4);
    // Pixel (x, x % 4) from the bottom is the view's red; the GIF keeps so few colours exactly.
    EXPECT_EQ(picture.pixels[size_t((3 - 1 % 4) * 8 + 1)], 0xFFC80A0Au);
    // Index 25 is pixel (1, 0) of the bottom row, where red stands just at x = 0 and x = 4. The
    // untouched pixel comes back as opaque black, because the view's 24-bit image has no
    // transparency.
    EXPECT_EQ(picture.pixels[size_t((3 - 0) * 8 + 1)], 0xFF000000u);
    EXPECT_EQ(extractor.Extract(Path("headless.kjb3d"), false), Extractor::StatusNoPreviewStorage);
    EXPECT_EQ(extractor.GetPicture(), nullptr) << "an earlier picture is forgotten";
    EXPECT_EQ(extractor.GetBitmap(), nullptr);
}

TEST_F(Thumbnails, EachKindOfFileWithoutAPictureHasItsStatus)
{
    const Bytes png = PictureBytes(4, 4, KorvaneImage::FormatPng, false);
    ASSERT_TRUE(k3mfiles::WriteTaggedFile(Path("clipart.3dClip"), &png));
    ASSERT_TRUE(k3mfiles::WriteTaggedFile(Path("bare.3dClip"), nullptr));
    // The same nine bytes serve two cases and give two statuses: in a tagged file the image fails,
    // in a job the decoding fails.
    const Bytes notPicture = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    ASSERT_TRUE(k3mfiles::WriteTaggedFile(Path("garbled.3dClip"), &notPicture));
    // With both streams null the job still has its preview storage but nothing in it. That is a
    // different status from a job saved without any view, where the storage itself is missing.
    ASSERT_TRUE(k3mfiles::WritePreviewJob(Path("nostream.kjb3d"), nullptr, nullptr));
    ASSERT_TRUE(k3mfiles::WritePreviewJob(Path("nopicture.kjb3d"), &notPicture, nullptr));
    WriteBytes("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    WriteBytes("empty.bin", {});
    // The identifier's bytes follow its 10-byte header: one changed fails the identifier's check.
    std::ifstream in(Path("clipart.3dClip"), std::ios::binary);
    // The extra parentheses around the first iterator keep this a variable; without them the line
    // would declare a function.
    Bytes wrongId((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The identifier starts at offset 10, so offset 12 is its third byte. Flipping all eight bits
    // makes sure the byte differs whatever it was.
    wrongId[12] ^= 0xFF;
    WriteBytes("wrongid.3dClip", wrongId);
    const struct {
        const char* file;
        int status;
    } cases[] = {
        {"clipart.3dClip", Extractor::StatusOk},
        {"bare.3dClip", Extractor::StatusNoThumbnail},
        {"garbled.3dClip", Extractor::StatusImageFailed},
        {"wrongid.3dClip", Extractor::StatusNotIdentified},
        {"nostream.kjb3d", Extractor::StatusNoPreviewStream},
        {"nopicture.kjb3d", Extractor::StatusDecodeFailed},
        {"notes.txt", Extractor::StatusNotTagged},
        {"empty.bin", Extractor::StatusNotTagged},
        {"missing.kjb3d", Extractor::StatusCannotOpen},
    };
    // Both preferences must give the same status. The job "nopicture.kjb3d" holds just a 2D
    // stream, so without the preference it is reached as the fallback and still reports the failed
    // decoding.
    for (const auto& c : cases)
        for (bool prefer2d : {false, true}) {
            Extractor extractor;
            EXPECT_EQ(extractor.Extract(Path(c.file), prefer2d), c.status) << c.file;
            EXPECT_EQ(extractor.GetPicture() != nullptr, c.status == Extractor::StatusOk) << c.file;
        }
    // These hold the numbers themselves, so that putting a new status in the middle of the list,
    // which the named comparisons above would not notice, fails here.
    EXPECT_EQ(Extractor::StatusOk, 0);
    EXPECT_EQ(Extractor::StatusNotTagged, 10);
    EXPECT_EQ(Extractor::StatusNoThumbnail, 12);
    EXPECT_EQ(Extractor::StatusNotIdentified, 7);
}

// Pictures whose headers state sides (rows counted as stated), built by hand.
Bytes PngStating(uint32_t width, uint32_t height)
{
    Bytes png = PictureBytes(4, 4, KorvaneImage::FormatPng, false);
    // A PNG keeps its width at offset 16 and its height at offset 20, highest byte first: 4097 is
    // written 00 00 10 01. The header's checksum is left as it was, so a picture with changed
    // sides states them but does not decode.
    for (int i = 0; i < 4; ++i) {
        png[size_t(16 + i)] = uint8_t(width >> (24 - 8 * i));
        png[size_t(20 + i)] = uint8_t(height >> (24 - 8 * i));
    }
    return png;
}

// A GIF of a 10 x 10 screen with one frame at (left, 0), width by 1, after a control extension.
Bytes GifWithFrame(uint16_t left, uint16_t width)
{
    // GIF numbers are 16 bits with the low byte first, so 5000, which is 0x1388, becomes 0x88,
    // 0x13.
    auto le = [](uint16_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0, 0, 0, 0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C};
    // The frame's fields start at offset 22, in the order left, top, width, height. The width is
    // at offsets 26 and 27, which the case cut after 26 bytes relies on.
    for (const auto& part : {le(left), le(0), le(width), le(1)})
        gif.insert(gif.end(), part.begin(), part.end());
    for (uint8_t b : {0, 2, 2, 0x4C, 0x01, 0, 0x3B})
        gif.push_back(b);
    return gif;
}

// A BMP header: the file header, then an information header of that size with those sides.
Bytes BmpStating(uint32_t headerSize, int32_t width, int32_t height)
{
    // The buffer has room for the 40-byte header in both forms; with the 12-byte one the rest
    // stays zero.
    Bytes bmp(14 + 40, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        bmp[size_t(14 + i)] = uint8_t(headerSize >> (8 * i));
        // The 12-byte header has 16-bit sides at offsets 18 and 20, the longer one 32-bit sides at
        // 18 and 22. Reading one layout as the other would mix width and height.
        if (headerSize == 12) {
            if (i < 2) {
                bmp[size_t(18 + i)] = uint8_t(uint32_t(width) >> (8 * i));
                bmp[size_t(20 + i)] = uint8_t(uint32_t(height) >> (8 * i));
            }
        } else {
            bmp[size_t(18 + i)] = uint8_t(uint32_t(width) >> (8 * i));
            // A negative height marks rows stored from the top. The cast keeps its bit pattern:
            // -5000 is 0xFFFFEC78 and is written 78 EC FF FF.
            bmp[size_t(22 + i)] = uint8_t(uint32_t(height) >> (8 * i));
        }
    }
    return bmp;
}

TEST_F(Thumbnails, APreviewStatingASideAbove4096IsRefusedBeforeItIsDecoded)
{
    const Bytes gif = GifWithFrame(0, 5000);
    const struct {
        const char* name;
        Bytes bytes;
        // For a GIF the wider of the screen and the frame's right edge counts: a frame at 4090 of
        // width 10 reaches 4100 on a screen of 10. A PNG side beyond int is held at the largest
        // int, since wrapped to -1 it would slip under the limit. The GIF cut before its frame
        // width falls back to its screen, 10 x 10.
        int width, height; // as stated
        int status;
    } cases[] = {
        {"png 60000 square", PngStating(60000, 60000), 60000, 60000, Extractor::StatusTooLarge},
        {"png beyond int", PngStating(0xFFFFFFFF, 4), std::numeric_limits<int>::max(), 4, Extractor::StatusTooLarge},
        {"png 4097 wide", PngStating(4097, 4), 4097, 4, Extractor::StatusTooLarge},
        {"png 4097 high", PngStating(4, 4097), 4, 4097, Extractor::StatusTooLarge},
        // At the limit the picture is decoded (and this damaged one fails there).
        {"png 4096 square", PngStating(4096, 4096), 4096, 4096, Extractor::StatusDecodeFailed},
        {"gif frame wider than its screen", gif, 5000, 10, Extractor::StatusTooLarge},
        {"gif frame placed beyond 4096", GifWithFrame(4090, 10), 4100, 10, Extractor::StatusTooLarge},
        {"gif screen",
         [] {
             Bytes b = GifWithFrame(0, 4);
             // The screen's width is at offsets 6 and 7, right after the six signature bytes. The
             // frame stays 4 wide, so here the screen alone passes the limit.
             b[6] = 0x88, b[7] = 0x13; // 5000
             return b;
         }(),
         5000, 10, Extractor::StatusTooLarge},
        {"gif cut inside its frame", Bytes(gif.begin(), gif.begin() + 26), 10, 10, Extractor::StatusDecodeFailed},
        {"bmp 5000 wide", BmpStating(40, 5000, 3), 5000, 3, Extractor::StatusTooLarge},
        {"bmp top-down 5000 rows", BmpStating(40, 3, -5000), 3, 5000, Extractor::StatusTooLarge},
        {"bmp old header", BmpStating(12, 4097, 3), 4097, 3, Extractor::StatusTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0;
        // StatedSize is asked first and on the bare bytes, so a wrong status below can be told
        // apart from a wrongly read header.
        ASSERT_TRUE(Extractor::StatedSize(c.bytes, width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        ASSERT_TRUE(k3mfiles::WritePreviewJob(Path("damaged.kjb3d"), nullptr, &c.bytes));
        Extractor extractor;
        EXPECT_EQ(extractor.Extract(Path("damaged.kjb3d"), false), c.status);
        EXPECT_EQ(extractor.GetPicture(), nullptr);
    }
    // A tagged file's preview is held to the same limit.
    const Bytes huge = PngStating(60000, 60000);
    ASSERT_TRUE(k3mfiles::WriteTaggedFile(Path("huge.3dClip"), &huge));
    Extractor extractor;
    EXPECT_EQ(extractor.Extract(Path("huge.3dClip"), false), Extractor::StatusTooLarge);
    // Too short to state a size, or no picture at all: nothing stated.
    const Bytes png = PngStating(1, 1);
    const Bytes bmp = BmpStating(40, 5, 5);
    int width = 0, height = 0;
    // Each piece ends inside or before its sides: 20 bytes of the PNG hold the width but not the
    // height, 20 bytes of the BMP stop halfway through the width, and the GIF has just part of its
    // signature.
    for (const Bytes& bytes : {Bytes(png.begin(), png.begin() + 20), Bytes{'G', 'I', 'F', '8'},
                               Bytes(bmp.begin(), bmp.begin() + 20), Bytes{1, 2, 3}})
        EXPECT_FALSE(Extractor::StatedSize(bytes, width, height));
}

TEST_F(Thumbnails, TheBitmapLaysThePictureOverItsBackground)
{
    KorvaneImage half(2, 1, 32);
    half.SetPixelColor(0, 0, {0, 0, 255, 128}, true);    // half-clear red
    half.SetPixelColor(1, 0, {200, 100, 50, 255}, true); // opaque
    uint8_t* block = nullptr;
    int32_t size = 0;
    // Encode hands back a block that the caller must release with FreeMemory. The bytes are copied
    // into the vector first, because the block is gone after that.
    ASSERT_TRUE(half.Encode(block, size, KorvaneImage::FormatPng));
    const Bytes png(block, block + size);
    KorvaneImage::FreeMemory(block);
    ASSERT_TRUE(k3mfiles::WriteTaggedFile(Path("half.3dClip"), &png));
    Extractor extractor;
    ASSERT_EQ(extractor.Extract(Path("half.3dClip"), false), Extractor::StatusOk);
    const std::unique_ptr<KorvaneImage> bitmap = extractor.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The bitmap has no alpha channel left, so the blending has to be finished in its colours.
    EXPECT_EQ(bitmap->GetBpp(), 24);
    // 255 x 128/255 + 20 x 127/255 and 20 x 127/255, rounded.
    EXPECT_EQ(bitmap->GetPixelColor(0, 0), (utPaletteEntry{10, 10, 138, 0}));
    // An opaque pixel takes nothing from the background: 200 x 255/255 + 20 x 0/255 stays 200.
    EXPECT_EQ(bitmap->GetPixelColor(1, 0), (utPaletteEntry{200, 100, 50, 0}));
}

TEST_F(Thumbnails, FourExtractorsOnFourThreadsGiveWhatOneGivesAlone)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 50; ++i) {
        // Widths run from 16 to 65 and are all different, so a picture handed to the wrong request
        // cannot compare equal. Every second picture has the clear corner.
        const Bytes png = PictureBytes(16 + i, 8 + i % 5, KorvaneImage::FormatPng, i % 2 == 0);
        const std::string path = Path("file" + std::to_string(i) + (i % 3 ? ".kjb3d" : ".3dClip"));
        // Every third file, beginning with file 0, is a tagged file and the others are jobs, so
        // both ways of reading run at the same time.
        ASSERT_TRUE(i % 3 ? k3mfiles::WritePreviewJob(path, &png, &png) : k3mfiles::WriteTaggedFile(path, &png));
        paths.push_back(path);
    }
    auto extractAll = [&](std::vector<Extractor::Picture>& out) {
        for (const std::string& path : paths) {
            Extractor extractor; // one a request, as the browser's worker makes them
            // A failure adds an empty picture instead of being skipped, which keeps each result at
            // the index of its path.
            out.push_back(extractor.Extract(path, false) == Extractor::StatusOk ? *extractor.GetPicture()
                                                                                : Extractor::Picture());
        }
    };
    std::vector<Extractor::Picture> alone;
    extractAll(alone);
    // Without this check, runs that all failed would give equal lists of empty pictures and the
    // comparison below would pass.
    for (const Extractor::Picture& picture : alone)
        ASSERT_GT(picture.width, 0);
    std::vector<std::vector<Extractor::Picture>> together(4);
    std::vector<std::thread> threads;
    // Each thread fills its own list and shares just the paths, which nobody changes. The outer
    // vector has its four lists before the first thread starts and never grows, so the captured
    // references stay valid.
    for (auto& out : together)
        threads.emplace_back([&] { extractAll(out); });
    // All threads are joined before any list is read, since comparing a list while its thread
    // still adds to it would be a data race.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& out : together)
        EXPECT_TRUE(out == alone);
}

} // namespace
