// The example job through the whole program: saved, opened in a fresh document and saved again
// byte for byte the same, and read by an outside reader of compound files (gsf list of
// libgsf-bin), which must find each storage holding its streams; its previews compressed, as the
// program drew them, and the 2D one as the golden picture shows it to an outside decoder.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "document/KorvaneSampleJob.h"
#include "foundation/files/utSSFile.h"
#include "foundation/imaging/KorvaneImage.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/OutsideDecoder.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcMaterialBlock.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The streams of each storage as `gsf list` prints them ("f <size> <storage>/<stream>"); the
// reader sorts names its own way, so only the sets are compared.
std::map<std::string, std::set<std::string>> ListedStreams(const std::string& path, std::string& output)
{
    std::map<std::string, std::set<std::string>> streams;
    FILE* pipe = popen(("gsf list '" + path + "' 2>&1").c_str(), "r");
    if (!pipe)
        return streams;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe))
        output += buffer.data();
    if (pclose(pipe) != 0)
        return {};
    std::istringstream lines(output);
    std::string kind, size, name;
    while (lines >> kind) {
        if (kind.back() == ':') // the file's own heading
            continue;
        lines >> size >> name;
        const size_t slash = name.find('/');
        if (kind == "d" && name != "*root*")
            streams[name];
        else if (kind == "f" && slash != std::string::npos)
            streams[name.substr(0, slash)].insert(name.substr(slash + 1));
    }
    return streams;
}

std::vector<uint8_t> StreamBytes(const std::string& path, const char* storage, const char* name)
{
    constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
    utSSFile file;
    CompoundStreamFile stream;
    if (!file.Open(path, kRead) || !file.OpenStorage(storage, kRead) || !file.OpenStream(name, stream, kRead))
        return {};
    std::vector<uint8_t> bytes(size_t(stream.GetLength()));
    stream.Read(bytes.data(), bytes.size());
    return bytes;
}

// Whether two pictures hold the same pixels, colour for colour.
bool SamePixels(const KorvaneImage& a, const KorvaneImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            const utPaletteEntry p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
            if (p.red != q.red || p.green != q.green || p.blue != q.blue)
                return false;
        }
    return true;
}

// The program's settings, job hooks and toolpath manager for one test, message boxes recorded.
class ExampleJobFile : public ::testing::Test {
protected:
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    mcToolpathManager manager;
};

} // namespace

TEST_F(ExampleJobFile, OpensUnchangedAndSavesTheSameBytesWithEveryStorageReadableOutside)
{
    const std::filesystem::path folder = testsupport::FreshFolder("example-job");
    const std::string first = (folder / "example.kjb3d").string(), second = (folder / "again.kjb3d").string();
    {
        KorvaneCadDoc document(&manager);
        samplejob::PreviewView view(document);
        std::string error;
        ASSERT_TRUE(samplejob::Build(document, error)) << error;
        ASSERT_TRUE(document.SaveJobFile(first, "Calvora", true, false));
    }
    block = mcMaterialBlock();
    KorvaneCadDoc document(&manager);
    samplejob::PreviewView view(document);
    ASSERT_TRUE(document.OnOpenDocument(first));
    EXPECT_EQ(samplejob::Check(document), "");
    ASSERT_TRUE(document.SaveJobFile(second, "Calvora", true, false));
    const std::string bytes = ReadAll(first);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == ReadAll(second)) << "the second save differs from the first";
    EXPECT_TRUE(boxes.Boxes().empty());

    std::string output;
    const std::map<std::string, std::set<std::string>> streams = ListedStreams(first, output);
    const std::map<std::string, std::set<std::string>> expected = {
        {"VersionData", {"Version"}},
        {"PreviewData", {"Preview2D_GIF", "Preview3D_PNG"}},
        {"VectorData", {"MaterialSize", "DocumentData", "2dDataV2"}},
        {"ModelObjects", {"ObjectData"}},
        {"Toolpaths", {"ToolpathData", "ToolpathPosData", "Simulation"}},
    };
    for (const auto& [storage, names] : expected) {
        const auto found = streams.find(storage);
        ASSERT_NE(found, streams.end()) << storage << " is missing from:\n" << output;
        EXPECT_EQ(found->second, names) << storage;
    }
    for (const auto& [storage, names] : streams)
        EXPECT_TRUE(expected.count(storage)) << "unexpected storage " << storage;
}

TEST_F(ExampleJobFile, PreviewsAreCompressedHoldWhatWasDrawnAndStandTheRightWayUp)
{
    const std::filesystem::path folder = testsupport::FreshFolder("example-previews");
    const std::string path = (folder / "example.kjb3d").string();
    KorvaneCadDoc document(&manager);
    samplejob::PreviewView view(document);
    std::string error;
    ASSERT_TRUE(samplejob::Build(document, error)) << error;
    ASSERT_TRUE(document.SaveJobFile(path, "Calvora", true, true));
    const std::vector<uint8_t> gif = StreamBytes(path, "PreviewData", "Preview2D_GIF");
    const std::vector<uint8_t> png = StreamBytes(path, "PreviewData", "Preview3D_PNG");
    ASSERT_FALSE(gif.empty());
    ASSERT_FALSE(png.empty());

    // Each picture decodes to the pixels it was drawn with, in far fewer bytes than the pixels
    // take plain (a few colours of line drawing; a shaded relief on one background).
    const std::unique_ptr<KorvaneImage> drawn = view.CreatePreviewImage(512);
    const std::unique_ptr<KorvaneImage> rendered = document.GetModelManager()->RenderPreviewImage(512, 0, true);
    ASSERT_TRUE(drawn && rendered);
    KorvaneImage fromGif, fromPng;
    ASSERT_TRUE(fromGif.Decode(gif.data(), gif.size(), KorvaneImage::FormatGif));
    ASSERT_TRUE(fromPng.Decode(png.data(), png.size(), KorvaneImage::FormatPng));
    EXPECT_TRUE(SamePixels(fromGif, *drawn));
    EXPECT_TRUE(SamePixels(fromPng, *rendered));

    const size_t pixels2d = size_t(drawn->GetWidth()) * size_t(drawn->GetHeight());
    const size_t pixels3d = size_t(rendered->GetWidth()) * size_t(rendered->GetHeight());
    EXPECT_LT(gif.size(), pixels2d / 10) << "the GIF preview is not compressed";
    EXPECT_LT(png.size(), pixels3d * 3 / 4) << "the PNG preview is not compressed";

    // The 2D preview as GraphicsMagick reads it is the golden picture, the drawing upright.
    const std::filesystem::path written = folder / "Preview2D.gif";
    std::ofstream(written, std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
    const testsupport::OutsidePicture actual = testsupport::DecodeOutside(written);
    const testsupport::OutsidePicture golden =
        testsupport::DecodeOutside(std::filesystem::path(CALVORA_TESTDATA) / "previews" / "sample-job-2d.png");
    ASSERT_GT(actual.width, 0) << "gm cannot read " << written;
    ASSERT_GT(golden.width, 0) << "gm cannot read the golden picture";
    EXPECT_EQ(actual.width, golden.width);
    EXPECT_EQ(actual.height, golden.height);
    EXPECT_TRUE(actual.rgb == golden.rgb) << "the preview differs from the golden picture: see " << written;
    EXPECT_TRUE(boxes.Boxes().empty());
}
