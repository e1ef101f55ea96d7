// The example job through the whole program: saved, opened in a fresh document and saved again
// byte for byte the same, and read by an outside reader of compound files (gsf list of
// libgsf-bin), which must find each storage holding its streams.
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

#include "document/KorvaneCadDoc.h"
#include "document/KorvaneSampleJob.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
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

} // namespace

TEST(ExampleJobFile, OpensUnchangedAndSavesTheSameBytesWithEveryStorageReadableOutside)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [&] { return &block; }, [&] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    mcToolpathManager manager;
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
