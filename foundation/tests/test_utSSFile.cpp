#include "foundation/files/utSSFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/System.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteWholeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<uint8_t> ReadStream(utSSFile& file, const std::string& name)
{
    CompoundStreamFile stream;
    if (!file.OpenStream(name, stream, kRead))
        throw std::runtime_error("missing stream " + name);
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetLength()));
    EXPECT_EQ(stream.Read(bytes.data(), bytes.size()), bytes.size());
    uint8_t extra;
    EXPECT_EQ(stream.Read(&extra, 1), 0u);
    return bytes;
}

void WriteStream(utSSFile& file, const std::string& name, const std::vector<uint8_t>& bytes)
{
    CompoundStreamFile stream;
    ASSERT_TRUE(file.CreateStream(name, stream, kWrite)) << name;
    // In pieces, as an archive writes.
    for (size_t at = 0; at < bytes.size(); at += 1000)
        stream.Write(bytes.data() + at, std::min<size_t>(1000, bytes.size() - at));
    EXPECT_TRUE(stream.Close());
}

// The layout of a job-like file: nested storages, a stream past the small-block size, a small one
// and an empty one.
const std::vector<uint8_t> kVersion = Pattern(60, 1);
const std::vector<uint8_t> kLayers = Pattern(150000, 2);
const std::vector<uint8_t> kPreview = Pattern(5000, 3);

void WriteSampleFile(const fs::path& path)
{
    utSSFile file;
    ASSERT_TRUE(file.Create(path, kCreate));
    ASSERT_TRUE(file.CreateStorage("VersionData", true, kWrite));
    WriteStream(file, "Version", kVersion);
    ASSERT_TRUE(file.CloseStorage());
    ASSERT_TRUE(file.CreateStorage("VectorData", true, kWrite));
    WriteStream(file, "2dDataV2", kLayers);
    ASSERT_TRUE(file.CreateStorage("PreviewData", true, kWrite));
    WriteStream(file, "Preview2D_GIF", kPreview);
    WriteStream(file, "Empty", {});
    ASSERT_TRUE(file.CloseStorage());
    ASSERT_TRUE(file.CloseStorage());
    ASSERT_TRUE(file.CreateStorage("Toolpaths", false, kWrite));
    EXPECT_EQ(file.GetStorageDepth(), 1u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

// Reads the file with gsf's own reader, apart from utSSFile.
struct GsfReader {
    GsfInfile* root = nullptr;
    explicit GsfReader(const fs::path& path)
    {
        GsfInput* input = gsf_input_stdio_new(path.c_str(), nullptr);
        if (input) {
            root = gsf_infile_msole_new(input, nullptr);
            g_object_unref(input);
        }
    }
    ~GsfReader()
    {
        if (root)
            g_object_unref(root);
    }
    // The stream at a path of names from the root, or nothing when it is missing.
    std::vector<uint8_t> Stream(std::vector<const char*> names) const
    {
        names.push_back(nullptr);
        GsfInput* entry = gsf_infile_child_by_aname(root, names.data());
        if (!entry)
            return {};
        std::vector<uint8_t> bytes(static_cast<size_t>(gsf_input_size(entry)));
        if (!bytes.empty())
            gsf_input_read(entry, bytes.size(), bytes.data());
        g_object_unref(entry);
        return bytes;
    }
};

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(utSSFile, WrittenFileReadsBackThroughUtSSFileAndGsf)
{
    const fs::path folder = testsupport::FreshFolder("ss-roundtrip");
    const fs::path path = folder / "job.kjb3d";
    WriteSampleFile(path);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"job.kjb3d"}); // no temporary left

    EXPECT_TRUE(IsCompoundFile(path));
    EXPECT_EQ(ReadWholeFile(path).substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));

    GsfReader gsf(path);
    ASSERT_NE(gsf.root, nullptr);
    EXPECT_EQ(gsf_infile_num_children(gsf.root), 3); // VersionData, VectorData, Toolpaths
    EXPECT_EQ(gsf.Stream({"VersionData", "Version"}), kVersion);
    EXPECT_EQ(gsf.Stream({"VectorData", "2dDataV2"}), kLayers);
    EXPECT_EQ(gsf.Stream({"VectorData", "PreviewData", "Preview2D_GIF"}), kPreview);

    utSSFile file;
    ASSERT_TRUE(file.Open(path, kRead));
    EXPECT_EQ(file.GetPath(), path.string());
    ASSERT_TRUE(file.OpenStorage("vectordata", kRead)); // names match without letter case
    EXPECT_EQ(ReadStream(file, "2dDataV2"), kLayers);
    ASSERT_TRUE(file.OpenStorage("PreviewData", kRead));
    EXPECT_EQ(ReadStream(file, "Preview2D_GIF"), kPreview);
    EXPECT_TRUE(ReadStream(file, "Empty").empty());
    EXPECT_EQ(file.GetStorageDepth(), 3u);
    ASSERT_TRUE(file.CloseStorage());
    ASSERT_TRUE(file.CloseStorage());
    ASSERT_TRUE(file.OpenStorage("Toolpaths", kRead));
    CompoundStreamFile none;
    EXPECT_FALSE(file.OpenStream("ToolpathData", none, kRead));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetPath(), "");
}

TEST(utSSFile, StorageStackRefusesWhatIsNotThere)
{
    const fs::path path = testsupport::FreshFolder("ss-stack") / "job.kjb3d";
    WriteSampleFile(path);
    utSSFile file;
    ASSERT_TRUE(file.Open(path, kRead));
    EXPECT_FALSE(file.CloseStorage()); // only the root is open
    EXPECT_EQ(file.GetStorageDepth(), 1u);

    CompoundStreamFile stream;
    EXPECT_FALSE(file.OpenStorage("ModelObjects", kRead));
    EXPECT_FALSE(file.OpenStream("VectorData", stream, kRead)); // a storage, not a stream
    EXPECT_FALSE(file.OpenStorage("VectorData", kWrite));       // the file is read only
    EXPECT_FALSE(file.CreateStorage("New", true, kWrite));
    EXPECT_FALSE(file.CreateStream("New", stream, kWrite));
    EXPECT_EQ(file.GetStorageDepth(), 1u);

    ASSERT_TRUE(file.OpenStorage("VersionData", kRead));
    EXPECT_FALSE(file.OpenStorage("Version", kRead)); // a stream, not a storage
    EXPECT_EQ(file.GetStorageDepth(), 2u);
    EXPECT_FALSE(stream.IsOpen());
}

TEST(utSSFile, OpenRefusesFilesThatAreNotCompoundFiles)
{
    const fs::path folder = testsupport::FreshFolder("ss-refuse");
    const fs::path text = folder / "notes.kjb3d";
    WriteWholeFile(text, std::string(4096, 'x'));
    const fs::path truncated = folder / "short.kjb3d";
    WriteSampleFile(folder / "whole.kjb3d");
    WriteWholeFile(truncated, ReadWholeFile(folder / "whole.kjb3d").substr(0, 300));

    for (const fs::path& path : {text, truncated, folder / "missing.kjb3d", folder}) {
        utSSFile file;
        ASSERT_TRUE(file.Open(folder / "whole.kjb3d", kRead));
        EXPECT_FALSE(file.Open(path, kRead)) << path;
        EXPECT_FALSE(file.IsOpen()) << path;
        EXPECT_EQ(file.GetPath(), "") << path;
        EXPECT_FALSE(file.OpenStorage("VectorData", kRead)) << path;
    }
    EXPECT_FALSE(IsCompoundFile(text));
    EXPECT_FALSE(IsCompoundFile(folder / "missing.kjb3d"));
    EXPECT_TRUE(IsCompoundFile(truncated)); // the signature alone; Open still refuses it

    utSSFile file;
    EXPECT_FALSE(file.Open(folder / "whole.kjb3d", kWrite)); // a stored file is never changed in place
    EXPECT_FALSE(file.IsOpen());
}

TEST(utSSFile, CreateRefusesBadModesNamesAndExistingFiles)
{
    const fs::path folder = testsupport::FreshFolder("ss-create");
    const fs::path existing = folder / "old.kjb3d";
    WriteWholeFile(existing, "old contents");

    utSSFile file;
    EXPECT_FALSE(file.Create(existing, kWrite)); // exists, and no STGM_CREATE
    EXPECT_FALSE(file.Create(folder / "new.kjb3d", STGM_CREATE | STGM_READ));
    EXPECT_FALSE(file.Create(folder / "no-such-folder" / "new.kjb3d", kCreate));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadWholeFile(existing), "old contents");

    ASSERT_TRUE(file.Create(folder / "new.kjb3d", kCreate));
    CompoundStreamFile stream;
    const std::string tooLong(32, 'n');
    for (const std::string& name : {std::string(), tooLong, std::string("a/b"), std::string("a\\b"), std::string("a:b"),
                                    std::string("a!b"), std::string("\xFF")}) {
        EXPECT_FALSE(file.CreateStorage(name, true, kWrite)) << name;
        EXPECT_FALSE(file.CreateStream(name, stream, kWrite)) << name;
    }
    EXPECT_TRUE(file.CreateStorage(std::string(31, 'n'), false, kWrite));
    EXPECT_FALSE(file.CreateStorage(std::string(31, 'N'), false, kWrite)); // taken, whatever the case
    EXPECT_TRUE(file.CreateStream("Data", stream, kWrite));
    EXPECT_FALSE(file.CreateStream("DATA", stream, kWrite));
    EXPECT_FALSE(file.CreateStorage("Data", false, kWrite));
    EXPECT_FALSE(file.CreateStream("Other", stream, STGM_READ));
    // A storage written in this session can be entered again.
    EXPECT_TRUE(file.OpenStorage(std::string(31, 'n'), kWrite));
    EXPECT_FALSE(file.OpenStream("Data", stream, kRead)); // written streams are not read back
    EXPECT_TRUE(file.Close());
}

TEST(utSSFile, ReplacingKeepsTheTargetUntilTheWholeFileIsWritten)
{
    const fs::path folder = testsupport::FreshFolder("ss-replace");
    const fs::path path = folder / "job.kjb3d";
    WriteWholeFile(path, "previous job");
    fs::permissions(path, fs::perms(0640));

    {
        utSSFile file;
        ASSERT_TRUE(file.Create(path, kCreate));
        WriteStream(file, "Data", kPreview);
        EXPECT_EQ(ReadWholeFile(path), "previous job"); // untouched while writing
        file.Discard();
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadWholeFile(path), "previous job");

    try {
        utSSFile file;
        ASSERT_TRUE(file.Create(path, kCreate));
        WriteStream(file, "Data", kPreview);
        throw std::runtime_error("serialiser failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadWholeFile(path), "previous job"); // destroyed while unwinding: discarded
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"job.kjb3d"});

    {
        utSSFile file; // destroyed normally: closed and committed
        ASSERT_TRUE(file.Create(path, kCreate));
        WriteStream(file, "Data", kPreview);
    }
    EXPECT_TRUE(IsCompoundFile(path));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640)); // the replaced file's permissions carry over
    utSSFile file;
    ASSERT_TRUE(file.Open(path, kRead));
    EXPECT_EQ(ReadStream(file, "Data"), kPreview);
}

TEST(utSSFile, FailedWriteIsReportedAndLeavesTheTarget)
{
    const fs::path folder = testsupport::FreshFolder("ss-full");
    const fs::path path = folder / "job.kjb3d";
    WriteWholeFile(path, "previous job");

    // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
    bool closed = true;
    bool threw = false;
    {
        System::ScopedFileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.IsActive());
        utSSFile file;
        EXPECT_TRUE(file.Create(path, kCreate));
        CompoundStreamFile stream;
        EXPECT_TRUE(file.CreateStream("Big", stream, kWrite));
        const std::vector<uint8_t> block = Pattern(4096, 9);
        try {
            for (int i = 0; i < 64; ++i)
                stream.Write(block.data(), block.size());
        } catch (const ArchiveError& e) {
            threw = e.GetCause() == ArchiveError::WriteFailed;
        }
        closed = file.Close();
    }

    EXPECT_FALSE(closed);
    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadWholeFile(path), "previous job");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"job.kjb3d"});
}

TEST(utSSFile, FailedRenameKeepsTheTargetAndTellsWhy)
{
    const fs::path folder = testsupport::FreshFolder("ss-rename");
    const fs::path path = folder / "job.kjb3d";
    WriteWholeFile(path, "previous job");

    std::string from, to;
    AtomicRename saved = InstallAtomicRename([&](const fs::path& a, const fs::path& b) {
        from = a.string();
        to = b.string();
        return EACCES;
    });
    utSSFile file;
    ASSERT_TRUE(file.Create(path, kCreate));
    WriteStream(file, "Data", kPreview);
    const std::string temporary = file.GetTemporaryPath();
    const bool closed = file.Close();
    InstallAtomicRename(std::move(saved));

    EXPECT_FALSE(closed);
    EXPECT_EQ(file.GetCloseError(), EACCES);
    EXPECT_EQ(from, temporary);
    EXPECT_EQ(to, path.string());
    EXPECT_EQ(fs::path(temporary).parent_path(), folder);
    EXPECT_EQ(ReadWholeFile(path), "previous job");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"job.kjb3d"});

    // The system's rename is back: the next save replaces the file.
    ASSERT_TRUE(file.Create(path, kCreate));
    WriteStream(file, "Data", kPreview);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetCloseError(), 0);
    EXPECT_TRUE(IsCompoundFile(path));
}

TEST(utSSFile, CreatingTheNextStreamFinishesTheOneBefore)
{
    const fs::path path = testsupport::FreshFolder("ss-streams") / "job.kjb3d";
    const std::vector<uint8_t> first = Pattern(10000, 4);
    const std::vector<uint8_t> second = Pattern(20000, 5);
    {
        utSSFile file;
        ASSERT_TRUE(file.Create(path, kCreate));
        CompoundStreamFile a, b;
        ASSERT_TRUE(file.CreateStream("A", a, kWrite));
        a.Write(first.data(), first.size());
        ASSERT_TRUE(file.CreateStream("B", b, kWrite));
        EXPECT_FALSE(a.IsOpen());
        EXPECT_THROW(a.Write(first.data(), 1), ArchiveError);
        b.Write(second.data(), second.size());
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(b.IsOpen());
    }
    utSSFile file;
    ASSERT_TRUE(file.Open(path, kRead));
    EXPECT_EQ(ReadStream(file, "A"), first);
    EXPECT_EQ(ReadStream(file, "B"), second);
}

TEST(utSSFile, StreamsOfManyMegabytesReadBackWhole)
{
    // Past the steps at which the file's writeback is started, in pieces and in one write, with
    // a small stream after them.
    const fs::path path = testsupport::FreshFolder("ss-large") / "job.kjb3d";
    const std::vector<uint8_t> pieces = Pattern(9 << 20, 9), whole = Pattern(5 << 20, 10), tail = Pattern(100, 11);
    {
        utSSFile file;
        ASSERT_TRUE(file.Create(path, kCreate));
        CompoundStreamFile stream;
        ASSERT_TRUE(file.CreateStream("Pieces", stream, kWrite));
        for (size_t at = 0; at < pieces.size(); at += 1 << 20)
            stream.Write(pieces.data() + at, 1 << 20);
        ASSERT_TRUE(file.CreateStream("Whole", stream, kWrite));
        stream.Write(whole.data(), whole.size());
        ASSERT_TRUE(file.CreateStream("Tail", stream, kWrite));
        stream.Write(tail.data(), tail.size());
        EXPECT_TRUE(file.Close());
    }
    utSSFile file;
    ASSERT_TRUE(file.Open(path, kRead));
    EXPECT_EQ(ReadStream(file, "Pieces"), pieces);
    EXPECT_EQ(ReadStream(file, "Whole"), whole);
    EXPECT_EQ(ReadStream(file, "Tail"), tail);
}

namespace {

// A small file with a stream in the mini-stream and one in full blocks, in nested storages.
struct SmallFileStream {
    std::vector<const char*> storages;
    const char* name;
    std::vector<uint8_t> bytes;
};

const SmallFileStream kSmallFile[] = {
    {{}, "Version", Pattern(60, 6)},
    {{"VectorData"}, "Big", Pattern(9000, 7)},
    {{"VectorData", "Inner"}, "Small", Pattern(700, 8)},
};

void WriteSmallFile(const fs::path& path)
{
    utSSFile file;
    ASSERT_TRUE(file.Create(path, kCreate));
    for (const SmallFileStream& s : kSmallFile) {
        for (const char* storage : s.storages) {
            if (!file.OpenStorage(storage, kWrite)) {
                ASSERT_TRUE(file.CreateStorage(storage, true, kWrite));
            }
        }
        WriteStream(file, s.name, s.bytes);
        while (file.CloseStorage()) {}
    }
    ASSERT_TRUE(file.Close());
}

// Opens a damaged copy and reads every stream it can reach, in pieces. A stream never gives more
// than its length; with only the end of the file missing, what it gives is the start of what was
// written. Returns whether the file opened.
bool ReadWhatIsThere(const fs::path& path, bool onlyTruncated)
{
    utSSFile file;
    bool opened = false;
    {
#if defined(__SANITIZE_ADDRESS__)
        // libgsf's reader loses a few directory entries when it refuses some damaged files.
        __lsan::ScopedDisabler libgsfLeaks;
#endif
        opened = file.Open(path, kRead);
    }
    if (!opened)
        return false;
    for (const SmallFileStream& s : kSmallFile) {
        while (file.CloseStorage()) {}
        bool reached = true;
        for (const char* storage : s.storages)
            reached = reached && file.OpenStorage(storage, kRead);
        CompoundStreamFile stream;
        if (!reached || !file.OpenStream(s.name, stream, kRead))
            continue;
        std::vector<uint8_t> got;
        uint8_t piece[1000];
        for (size_t n; (n = stream.Read(piece, sizeof piece)) > 0;) {
            EXPECT_LE(n, sizeof piece);
            got.insert(got.end(), piece, piece + n);
            if (got.size() > stream.GetLength())
                break;
        }
        EXPECT_LE(got.size(), stream.GetLength()) << s.name;
        if (onlyTruncated) {
            EXPECT_LE(got.size(), s.bytes.size()) << s.name;
            EXPECT_TRUE(std::equal(got.begin(), got.end(), s.bytes.begin())) << s.name;
        }
    }
    return true;
}

} // namespace

TEST(utSSFile, DamagedFilesAreRefusedOrReadWithinTheirStreams)
{
    const fs::path folder = testsupport::FreshFolder("ss-damaged");
    const fs::path whole = folder / "whole.kjb3d";
    WriteSmallFile(whole);
    const std::string bytes = ReadWholeFile(whole);
    ASSERT_TRUE(ReadWhatIsThere(whole, true));
    const fs::path damaged = folder / "damaged.kjb3d";

    int opened = 0;
    for (size_t length = 0; length < bytes.size(); length += length < 1024 ? 8 : 512) {
        WriteWholeFile(damaged, bytes.substr(0, length));
        opened += ReadWhatIsThere(damaged, true);
    }
    EXPECT_EQ(opened, 0); // the directory is written last, so no cut leaves a readable file

    // Every 32-bit word of the header and of the block tables and directory at the end of the
    // file, set to values that end a chain early, point back to its start or run far away.
    const size_t tail = bytes.size() - std::min<size_t>(bytes.size() - 512, 4 * 512);
    std::vector<size_t> words;
    for (size_t at = 0; at < 512; at += 4)
        words.push_back(at);
    for (size_t at = tail; at < bytes.size(); at += 4)
        words.push_back(at);
    opened = 0;
    for (size_t at : words) {
        for (uint32_t value : {0u, 1u, 0x7FFFFFF0u, 0xFFFFFFFEu}) {
            std::string copy = bytes;
            for (int i = 0; i < 4; ++i)
                copy[at + i] = static_cast<char>(value >> (8 * i));
            WriteWholeFile(damaged, copy);
            opened += ReadWhatIsThere(damaged, false);
        }
    }
    EXPECT_GT(opened, 0); // damage to unused parts of the tables leaves the file readable
}

namespace {

// A compound file built byte by byte: a root and empty streams "S00001", "S00002" ... whose
// sibling links the test chooses. The FAT comes first, then any DIFAT sectors, then free sectors
// standing in for stream data, then the directory.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

struct SiblingTree {
    uint32_t top = kNoEntry;    // the root's child
    std::vector<uint32_t> left; // by entry, 0 being the root
    std::vector<uint32_t> right;
    explicit SiblingTree(uint32_t streams) : left(streams + 1, kNoEntry), right(streams + 1, kNoEntry) {}
};

// Every stream the right sibling of the one before, as libgsf's writer links them.
SiblingTree ChainedStreams(uint32_t streams)
{
    SiblingTree tree(streams);
    tree.top = streams ? 1 : kNoEntry;
    for (uint32_t i = 1; i < streams; ++i)
        tree.right[i] = i + 1;
    return tree;
}

uint32_t Balance(SiblingTree& tree, uint32_t low, uint32_t high)
{
    if (low > high)
        return kNoEntry;
    const uint32_t middle = low + (high - low) / 2;
    tree.left[middle] = middle > low ? Balance(tree, low, middle - 1) : kNoEntry;
    tree.right[middle] = Balance(tree, middle + 1, high);
    return middle;
}

// The names are in order, so a balanced tree is a valid search tree, as the format's writers make.
SiblingTree BalancedStreams(uint32_t streams)
{
    SiblingTree tree(streams);
    tree.top = streams ? Balance(tree, 1, streams) : kNoEntry;
    return tree;
}

void Put16(std::string& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, size_t at, uint32_t value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

std::string StreamName(uint32_t i)
{
    char name[16];
    std::snprintf(name, sizeof name, "S%05u", i);
    return name;
}

std::string CompoundFileBytes(const SiblingTree& tree, unsigned shift = 9, uint32_t dataSectors = 0,
                              bool loopDirectory = false)
{
    const uint32_t sector = 1u << shift, perFat = sector / 4, perDir = sector / 128;
    const auto entries = static_cast<uint32_t>(tree.left.size());
    const uint32_t dirSectors = (entries + perDir - 1) / perDir;
    uint32_t fat = 1, difat = 0;
    for (;; ++fat) {
        difat = fat <= 109 ? 0 : (fat - 109 + perFat - 2) / (perFat - 1);
        if (uint64_t(fat) * perFat >= fat + difat + dataSectors + dirSectors)
            break;
    }
    const uint32_t firstDir = fat + difat + dataSectors;
    const uint32_t total = firstDir + dirSectors;
    std::string bytes((total + 1) * size_t(sector), '\0');
    auto at = [&](uint32_t s) { return (s + 1) * size_t(sector); };

    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    bytes.replace(0, 8, signature, 8);
    Put16(bytes, 24, 0x3E);
    Put16(bytes, 26, shift == 9 ? 3 : 4);
    Put16(bytes, 28, 0xFFFE);
    Put16(bytes, 30, shift);
    Put16(bytes, 32, 6);
    Put32(bytes, 40, shift == 9 ? 0 : dirSectors);
    Put32(bytes, 44, fat);
    Put32(bytes, 48, firstDir);
    Put32(bytes, 56, 4096);
    Put32(bytes, 60, 0xFFFFFFFE);
    Put32(bytes, 68, difat ? fat : 0xFFFFFFFE);
    Put32(bytes, 72, difat);
    for (uint32_t i = 0; i < 109; ++i)
        Put32(bytes, 76 + 4 * i, i < fat ? i : 0xFFFFFFFF);
    for (uint32_t d = 0; d < difat; ++d) {
        for (uint32_t i = 0; i + 1 < perFat; ++i) {
            const uint32_t index = 109 + d * (perFat - 1) + i;
            Put32(bytes, at(fat + d) + 4 * i, index < fat ? index : 0xFFFFFFFF);
        }
        Put32(bytes, at(fat + d) + 4 * (perFat - 1), d + 1 < difat ? fat + d + 1 : 0xFFFFFFFE);
    }
    for (uint32_t s = 0; s < fat * perFat; ++s) {
        uint32_t link = 0xFFFFFFFF; // free
        if (s < fat)
            link = 0xFFFFFFFD;
        else if (s < fat + difat)
            link = 0xFFFFFFFC;
        else if (s >= firstDir && s < total)
            link = s + 1 < total ? s + 1 : loopDirectory ? firstDir : 0xFFFFFFFE;
        Put32(bytes, at(s / perFat) + 4 * (s % perFat), link);
    }
    for (uint32_t e = 0; e < dirSectors * perDir; ++e) {
        const size_t entry = at(firstDir + e / perDir) + 128 * (e % perDir);
        Put32(bytes, entry + 68, kNoEntry);
        Put32(bytes, entry + 72, kNoEntry);
        Put32(bytes, entry + 76, kNoEntry);
        if (e >= entries)
            continue; // free
        const std::string name = e == 0 ? "Root Entry" : StreamName(e);
        for (size_t i = 0; i < name.size(); ++i)
            bytes[entry + 2 * i] = name[i];
        Put16(bytes, entry + 64, static_cast<uint32_t>(2 * name.size() + 2));
        bytes[entry + 66] = e == 0 ? 5 : 2; // root, stream
        bytes[entry + 67] = 1;              // black
        Put32(bytes, entry + 68, tree.left[e]);
        Put32(bytes, entry + 72, tree.right[e]);
        if (e == 0)
            Put32(bytes, entry + 76, tree.top);
        Put32(bytes, entry + 116, 0xFFFFFFFE); // empty: no sectors
    }
    return bytes;
}

} // namespace

TEST(utSSFile, DirectoriesTooLargeOrTooDeepForTheReaderAreRefused)
{
    const fs::path path = testsupport::FreshFolder("ss-directory") / "job.kjb3d";
    struct Case {
        const char* what;
        uint32_t streams;
        std::string bytes;
        const char* error; // empty when the file opens
    };
    constexpr uint32_t kPastTheFat = 120 * 128; // free sectors that put the directory past 109 FAT sectors
    const Case cases[] = {
        {"1000 streams in a balanced tree", 1000, CompoundFileBytes(BalancedStreams(1000)), ""},
        {"the same after 7.5 MB of data", 1000, CompoundFileBytes(BalancedStreams(1000), 9, kPastTheFat), ""},
        {"4095 streams and the root, 4096-byte sectors", 4095, CompoundFileBytes(BalancedStreams(4095), 12), ""},
        {"4096 streams and the root", 4096, CompoundFileBytes(BalancedStreams(4096), 12),
         "compound file directory holds more than 4096 entries"},
        {"60,000 chained streams", 60000, CompoundFileBytes(ChainedStreams(60000)),
         "compound file directory holds more than 4096 entries"},
        {"60,000 chained streams after 7.5 MB of data", 60000, CompoundFileBytes(ChainedStreams(60000), 9, kPastTheFat),
         "compound file directory holds more than 4096 entries"},
        // libgsf's own writer chains a storage's entries, so a full storage is this deep.
        {"4095 chained streams", 4095, CompoundFileBytes(ChainedStreams(4095), 12), ""},
        {"a directory whose sectors loop", 100, CompoundFileBytes(BalancedStreams(100), 9, 0, true),
         "compound file directory runs in a loop"},
    };
    for (const Case& c : cases) {
        WriteWholeFile(path, c.bytes);
        utSSFile file;
        const bool opened = file.Open(path, kRead);
        EXPECT_EQ(file.GetOpenError(), c.error) << c.what;
        if (*c.error) {
            EXPECT_FALSE(opened) << c.what;
            EXPECT_FALSE(file.IsOpen()) << c.what;
            continue;
        }
        ASSERT_TRUE(opened) << c.what;
        for (uint32_t i : {1u, c.streams / 2, c.streams}) {
            CompoundStreamFile stream;
            EXPECT_TRUE(file.OpenStream(StreamName(i), stream, kRead)) << c.what << " " << i;
            EXPECT_EQ(stream.GetLength(), 0u);
        }
        CompoundStreamFile beyond;
        EXPECT_FALSE(file.OpenStream(StreamName(c.streams + 1), beyond, kRead)) << c.what;
    }

    // The reason a file is refused for other faults is the reader's own.
    utSSFile file;
    EXPECT_FALSE(file.Open(path.parent_path() / "missing.kjb3d", kRead));
    EXPECT_NE(file.GetOpenError(), "");
    WriteWholeFile(path, std::string(4096, 'x'));
    EXPECT_FALSE(file.Open(path, kRead));
    EXPECT_NE(file.GetOpenError(), "");
}

TEST(utSSFile, ARootWithSiblingsIsRefusedBeforeTheReaderSeesIt)
{
    // The root has no siblings in any valid file. The reader made entries of such siblings with
    // no storage to hold them and lost them, about 100 bytes each time the file was opened (the
    // sanitizer build's leak check shows it).
    const fs::path path = testsupport::FreshFolder("ss-root-siblings") / "job.kjb3d";
    struct Case {
        const char* what;
        uint32_t left, right; // the root's sibling links
        const char* error;    // empty when the file opens
    };
    const Case cases[] = {
        {"no siblings", kNoEntry, kNoEntry, ""},
        {"a left sibling", 3, kNoEntry, "compound file root entry has siblings"},
        {"a right sibling", kNoEntry, 2, "compound file root entry has siblings"},
        {"both", 2, 3, "compound file root entry has siblings"},
        // Links the reader passes over make no entries: past the directory, or to the root itself.
        {"a link past the directory", 200, kNoEntry, ""},
        {"a link to itself", kNoEntry, 0, ""},
    };
    for (const Case& c : cases) {
        SiblingTree tree(3);
        tree.top = 1;
        tree.left[0] = c.left;
        tree.right[0] = c.right;
        WriteWholeFile(path, CompoundFileBytes(tree));
        utSSFile file;
        EXPECT_EQ(file.Open(path, kRead), !*c.error) << c.what;
        EXPECT_EQ(file.GetOpenError(), c.error) << c.what;
        CompoundStreamFile stream;
        EXPECT_EQ(file.OpenStream(StreamName(1), stream, kRead), !*c.error) << c.what;
    }
}
