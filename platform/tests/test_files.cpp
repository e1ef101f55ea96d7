/*
 * Checks file-backed archive streams and atomic file replacement against the real file system.
 * Each test works in a folder obtained from FreshFolder, writes through WriteFileAtomically or
 * through AtomicFile's Open, Stream and Commit, then reads the result back by independent means.
 * Success and failure are judged by three things: the target's bytes, the names left in its
 * folder, and the descriptors this process still has open.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/FileArchiveStream.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as "", the same as an empty one, so the tests compare against
// non-empty text.
std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed by the end of the statement; a chmod,
// rename or commit that follows sees the complete file.
void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Names in the folder other than the given ones: left-over temporary files.
std::vector<std::string> Others(const fs::path& folder, const std::string& keep)
{
    std::vector<std::string> names;
    // Directory order is unspecified; callers therefore expect no name or a single one.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != keep)
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(FileArchive, RoundTripAcrossBufferBoundaries)
{
    const fs::path file = testsupport::FreshFolder("archive") / "values.bin";
    // More than the stream's buffer, written in uneven pieces.
    std::vector<std::string> texts;
    // Lengths cycle through 0 to 96 and letters through a to z: i = 100 gives "www", while i = 0
    // and i = 97 give empty strings, so zero-length text is covered too.
    for (int i = 0; i < 3000; ++i)
        texts.push_back(std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26)));
    ASSERT_TRUE(WriteFileAtomically(file, [&](ArchiveStream& stream) {
        Archive ar(stream, Archive::Store);
        for (int i = 0; i < 3000; ++i)
            ar << int32_t(i) << texts[static_cast<size_t>(i)] << double(i) / 8;
    }));

    FileArchiveStream in;
    ASSERT_TRUE(in.Open(file, FileArchiveStream::ReadOnly));
    Archive ar(in, Archive::Load);
    for (int i = 0; i < 3000; ++i) {
        int32_t n;
        std::string s;
        double d;
        ar >> n >> s >> d;
        ASSERT_EQ(n, i);
        ASSERT_EQ(s, texts[static_cast<size_t>(i)]);
        // Exact comparison is fine here because eighths are exact in binary, e.g. 2999 / 8 =
        // 374.875.
        ASSERT_EQ(d, double(i) / 8);
    }
    uint8_t extra;
    try {
        // All 3000 records are consumed by now, so even one more byte must throw, and with the
        // end-of-file cause rather than a general read failure.
        ar >> extra;
        FAIL() << "read past the end of the file";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.GetCause(), ArchiveError::EndOfFile);
    }
}

TEST(FileArchive, OpenFailuresKeepTheSystemError)
{
    FileArchiveStream in;
    EXPECT_FALSE(in.Open(testsupport::FreshFolder("missing") / "none.bin", FileArchiveStream::ReadOnly));
    EXPECT_EQ(in.Error(), ENOENT);
    EXPECT_FALSE(in.IsOpen());
}

TEST(AtomicFile, CommitReplacesTheTargetAndKeepsItsPermissions)
{
    const fs::path folder = testsupport::FreshFolder("atomic");
    const fs::path target = folder / "job.kjb3d";
    WriteText(target, "old");
    // 0640 is neither mkstemp's 0600 nor the 0644 usual under umask 022, so finding it after the
    // commit shows that the mode was carried over.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    AtomicFile file(target);
    ASSERT_TRUE(file.Open());
    // A rename is atomic only within one file system, hence the temporary file beside its target.
    EXPECT_EQ(file.TemporaryPath().parent_path(), folder);
    file.Stream().Write("new", 3);
    EXPECT_EQ(Contents(target), "old"); // untouched until committed
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Contents(target), "new");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(Others(folder, "job.kjb3d").empty());
}

TEST(AtomicFile, FailedWritesLeaveTheTargetAndNoTemporaryFile)
{
    const fs::path folder = testsupport::FreshFolder("atomic-fail");
    const fs::path target = folder / "profile.ini";
    WriteText(target, "kept");

    // An exception from the callback must reach the caller after the cleanup, whereas a file that
    // cannot be opened, as at the end of this test, is reported by false and an errno value.
    EXPECT_THROW(WriteFileAtomically(target,
                                     [](ArchiveStream& stream) {
                                         stream.Write("partial", 7);
                                         throw ArchiveError(ArchiveError::WriteFailed, "disk full");
                                     }),
                 ArchiveError);
    {
        // Leaving the scope without Commit must discard the temporary file, so the block closes
        // before the folder is checked.
        AtomicFile abandoned(target);
        ASSERT_TRUE(abandoned.Open());
        abandoned.Stream().Write("dropped", 7);
    }
    EXPECT_EQ(Contents(target), "kept");
    EXPECT_TRUE(Others(folder, "profile.ini").empty());

    int error = 0;
    EXPECT_FALSE(WriteFileAtomically(
        folder / "no-such-folder" / "x.ini", [](ArchiveStream&) {}, &error));
    EXPECT_EQ(error, ENOENT);
}

// Descriptors open in this process once earlier commits have let go of what they replaced.
size_t OpenDescriptors()
{
    // Release may still be pending when a commit returns; counting without this wait could include
    // descriptors about to close.
    FinishReleasingReplacedFiles();
    size_t count = 0;
    // The listing's own descriptor is counted as well, equally in each call, so only the
    // difference between two counts is meaningful.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(AtomicFile, ReplacedFilesAreLetGoOf)
{
    // The replaced file is held across the rename and freed afterwards: every commit must end
    // with the new bytes in place, the old file gone from the folder, and no descriptor kept.
    const fs::path folder = testsupport::FreshFolder("atomic-release");
    const fs::path target = folder / "job.kjb3d";
    const fs::path link = folder / "link.kjb3d";
    WriteText(target, std::string(1 << 20, 'o'));
    // The link holds just the file name, which resolves relative to the link's own folder.
    fs::create_symlink(target.filename(), link);
    const size_t before = OpenDescriptors();
    for (int round = 0; round < 20; ++round) {
        const std::string text = "round " + std::to_string(round);
        ASSERT_TRUE(
            WriteFileAtomically(target, [&](ArchiveStream& stream) { stream.Write(text.data(), text.size()); }));
        ASSERT_EQ(Contents(target), text);
    }
    // A link in the target's place is replaced itself, as a rename does; what it named stays.
    ASSERT_TRUE(WriteFileAtomically(link, [](ArchiveStream& stream) { stream.Write("own", 3); }));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(Contents(link), "own");
    EXPECT_EQ(Contents(target), "round 19");
    EXPECT_EQ(OpenDescriptors(), before);
    std::vector<std::string> others = Others(folder, "job.kjb3d");
    EXPECT_EQ(others, std::vector<std::string>{"link.kjb3d"});
}

TEST(AtomicFile, FailedRenameKeepsTheTargetAndLetsItGo)
{
    const fs::path folder = testsupport::FreshFolder("atomic-rename-fail");
    const fs::path target = folder / "job.kjb3d";
    WriteText(target, "kept");
    const size_t before = OpenDescriptors();
    // The stub reports a cross-device error without touching the disk. The previous function is
    // returned and must be reinstalled; no ASSERT stands between the two calls, since one that
    // failed would return with the stub still in place.
    const AtomicRename saved = InstallAtomicRename([](const fs::path&, const fs::path&) { return EXDEV; });
    int error = 0;
    EXPECT_FALSE(WriteFileAtomically(
        target, [](ArchiveStream& stream) { stream.Write("new", 3); }, &error));
    InstallAtomicRename(saved);
    EXPECT_EQ(error, EXDEV);
    EXPECT_EQ(Contents(target), "kept");
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(Others(folder, "job.kjb3d").empty());
}

TEST(AtomicFile, WriterByPathMayReplaceTheTemporaryFile)
{
    // Libraries that write by path often write their own file and rename it into place.
    const fs::path folder = testsupport::FreshFolder("atomic-path");
    const fs::path target = folder / "clip.bin";
    AtomicFile file(target);
    ASSERT_TRUE(file.Open());
    const fs::path own = folder / "library-own.tmp";
    WriteText(own, "from the library");
    // After this rename the path names a different file from the one Open created, so Commit has
    // to install what the path holds, not what its own stream wrote.
    fs::rename(own, file.TemporaryPath());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Contents(target), "from the library");
    EXPECT_TRUE(Others(folder, "clip.bin").empty());
}

} // namespace
