/*
 * Tests the crash handler in two ways. The fixture tests call the dump filter directly in this
 * process and read the recorded message boxes to see what was asked and reported. The signal tests
 * let a forked child really crash, then the parent reads the dump file the child left in a folder
 * both know. In both, the handler is installed before the dump folder is set, because installing
 * resets the folder.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <stdexcept>

#include "foundation/services/utCrashDump.h"
#include "platform/System.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so the searches in the tests then fail
// instead of throwing.
std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TempFolder() { return fs::temp_directory_path().string() + "/"; }

// Installs the handler in this process for one test and takes it out again.
class CrashHandlerTest : public ::testing::Test {
protected:
    // The recorded boxes are shared by the whole test program, so those of earlier tests are
    // dropped before counting.
    void SetUp() override { testsupport::Messages().Clear(); }
    void TearDown() override
    {
        RemoveCrashHandler();
        ReleaseCrashHandlerTexts();
    }
    const std::vector<RecordingMessageHandler::Box>& Boxes() { return testsupport::Messages().Boxes(); }
};

// The folder may be given with or without its closing slash, and the path gets exactly one.
// Installing without a name uses Application.
TEST_F(CrashHandlerTest, DumpPathIsFolderNameAndExtension)
{
    InstallCrashHandler("Calvora");
    EXPECT_EQ(GetCrashDumpPath(), TempFolder() + "Calvora.dmp");
    SetCrashDumpFolder("/var/lib/calvora");
    EXPECT_EQ(GetCrashDumpPath(), "/var/lib/calvora/Calvora.dmp");
    SetCrashDumpFolder("/var/lib/calvora/");
    EXPECT_EQ(GetCrashDumpPath(), "/var/lib/calvora/Calvora.dmp");
    SetCrashDumpFolder("");
    EXPECT_EQ(GetCrashDumpPath(), TempFolder() + "Calvora.dmp");
    SetCrashDumpFolder("/data");
    InstallCrashHandler(); // installing again starts from the temporary folder
    EXPECT_EQ(GetCrashDumpPath(), TempFolder() + "Application.dmp");
}

TEST_F(CrashHandlerTest, AnsweringNoWritesNothing)
{
    const fs::path folder = testsupport::FreshFolder("dump-no");
    InstallCrashHandler("Calvora");
    SetCrashDumpFolder(folder.string());
    // Queued before the filter runs, as the filter asks its question during the call.
    testsupport::Messages().QueueAnswer(IDNO);
    EXPECT_EQ(CrashDumpFilter(nullptr), 0);
    // One box, the question itself: after No there is nothing to report.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Calvora");
    // The mask leaves only the button set, so an icon flag would not disturb the comparison.
    EXPECT_EQ(Boxes()[0].flags & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
    EXPECT_EQ(Boxes()[0].parent, nullptr);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(CrashHandlerTest, AnsweringYesSavesTheReport)
{
    const fs::path folder = testsupport::FreshFolder("dump-yes");
    InstallCrashHandler("Calvora");
    SetCrashDumpFolder(folder.string());
    CrashInfo info;
    info.what = "vector too long";
    EXPECT_EQ(CrashDumpFilter(&info), 1); // headless: the default answer, Yes
    const std::string path = (folder / "Calvora.dmp").string();
    // The question comes first, then the box naming the saved file.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Saved dump file to '" + path + "'");
    EXPECT_EQ(Boxes()[1].caption, "Calvora");
    const std::string report = Contents(path);
    EXPECT_NE(report.find("Exception: vector too long\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Backtrace:\n"), std::string::npos) << report;
}

TEST_F(CrashHandlerTest, UncreatableDumpFileIsReported)
{
    InstallCrashHandler("Calvora");
    // The folder gone is never created, so opening the file fails with error 2, ENOENT. The filter
    // then returns 0 although the answer was Yes.
    const std::string folder = (testsupport::FreshFolder("dump-missing") / "gone").string();
    SetCrashDumpFolder(folder);
    EXPECT_EQ(CrashDumpFilter(nullptr), 0);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Failed to create dump file '" + folder + "/Calvora.dmp' (error 2)");
}

// Called first in each crashing child, so that its death by a signal leaves no core file behind.
void NoCoreFile() { System::DisableCoreFiles(); }

// A real fault at a null address; the undefined-behaviour checks would end the process first.
__attribute__((noinline, no_sanitize("undefined"))) void StoreThroughNull()
{
    // The pointer itself is volatile, so the compiler cannot assume it is null, and the target is
    // volatile, so the store cannot be dropped.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

TEST(CrashSignal, SegmentationFaultLeavesADumpWithABacktrace)
{
    // The fast style forks at the statement, so the child inherits the folder made below instead
    // of running the test from its start again.
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path folder = testsupport::FreshFolder("dump-signal");
    // The child must still die of SIGSEGV after the dump is written, so the handler may not
    // swallow the signal. The pattern is matched against the child's error output.
    EXPECT_EXIT(
        {
            NoCoreFile();
            InstallCrashHandler("CalvoraCrash");
            SetCrashDumpFolder(folder.string());
            StoreThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "CalvoraCrash: Saved dump file to '.*CalvoraCrash.dmp'");
    const std::string report = Contents(folder / "CalvoraCrash.dmp");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // report begins with that line.
    EXPECT_EQ(report.rfind("CalvoraCrash fatal error\n", 0), 0u) << report;
    EXPECT_NE(report.find("Signal: 11 (SIGSEGV)\nAddress: 0x0000000000000000\n"), std::string::npos) << report;
    const size_t frames = report.find("Backtrace:\n");
    ASSERT_NE(frames, std::string::npos) << report;
    // The search starts at the Backtrace heading, so only text after it can count as a frame.
    EXPECT_NE(report.find("[0x", frames), std::string::npos) << "no frame line: " << report;
    EXPECT_NE(report.find("End of report\n"), std::string::npos) << report;
}

// Volatile, so the compiler cannot tell that the recursion has no end.
volatile bool g_forever = true;

// Uses up the stack at 1 KB or more a call, so 8 MB would last at most 8192 calls. Reading pad
// after the inner call keeps that call from becoming a jump that reuses the frame.
int Recurse(int depth)
{
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    const int deeper = g_forever ? Recurse(depth + 1) : 0;
    return pad[0] + deeper;
}

TEST(CrashSignal, StackOverflowStillLeavesADump)
{
    // The handler runs on its own stack, so an exhausted stack does not stop it.
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path folder = testsupport::FreshFolder("dump-overflow");
    EXPECT_EXIT(
        {
            NoCoreFile();
            InstallCrashHandler("CalvoraDeep");
            SetCrashDumpFolder(folder.string());
            Recurse(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "Saved dump file");
    // The closing line shows that the report was written to its end and not cut off.
    EXPECT_NE(Contents(folder / "CalvoraDeep.dmp").find("End of report\n"), std::string::npos);
}

TEST(CrashSignal, UncaughtExceptionIsAskedForAndDumpedOnce)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path folder = testsupport::FreshFolder("dump-terminate");
    EXPECT_EXIT(
        {
            NoCoreFile();
            InstallCrashHandler("CalvoraThrow");
            SetCrashDumpFolder(folder.string());
            try {
                // Caught here because the death test macro catches exceptions that leave its
                // statement. Calling terminate inside the catch block keeps boom as the current
                // exception, which the handler can read.
                throw std::runtime_error("boom");
            } catch (...) {
                std::terminate();
            }
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const std::string report = Contents(folder / "CalvoraThrow.dmp");
    EXPECT_NE(report.find("Exception: boom\n"), std::string::npos) << report;
    // The abort that follows must not write the dump over again.
    EXPECT_EQ(report.find("Signal:"), std::string::npos) << report;
}

// Once the texts are released, the signal still kills the process but leaves the folder empty.
TEST(CrashSignal, NoDumpAfterTheTextsAreReleased)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path folder = testsupport::FreshFolder("dump-released");
    EXPECT_EXIT(
        {
            NoCoreFile();
            InstallCrashHandler("CalvoraLate");
            SetCrashDumpFolder(folder.string());
            ReleaseCrashHandlerTexts();
            std::raise(SIGBUS);
        },
        ::testing::KilledBySignal(SIGBUS), "");
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
