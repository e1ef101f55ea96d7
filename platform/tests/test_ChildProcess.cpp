#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
using namespace std::chrono_literals;

TEST(ChildProcess, ReportsTheExitStatusAndBothOutputs)
{
    const ChildProcessResult r = RunChildProcess("sh", {"-c", "printf out; printf err >&2; exit 3"}, {}, 10s);
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "out");
    EXPECT_EQ(r.errors, "err");
}

TEST(ChildProcess, ArgumentsReachTheProgramUntouched)
{
    const std::string tricky = "$HOME; echo 'x' \"y\" | cat > z * `id`";
    const ChildProcessResult r = RunChildProcess("printf", {"%s|", tricky, "", "two words"}, {}, 10s);
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, tricky + "||two words|");
}

TEST(ChildProcess, SetVariablesReplaceTheCallersAndTheRestAreInherited)
{
    const ChildProcessResult r = RunChildProcess("sh", {"-c", "printf '%s|%s|%s' \"$CALVORA_SET\" \"$HOME\" \"$PATH\""},
                                                 {}, 10s, {{"CALVORA_SET", "a b=c"}, {"HOME", "/nowhere"}});
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.output, std::string("a b=c|/nowhere|") + std::getenv("PATH"));
}

TEST(ChildProcess, RunsInTheWorkingFolder)
{
    const std::filesystem::path folder = std::filesystem::canonical(std::filesystem::temp_directory_path());
    const ChildProcessResult r = RunChildProcess("pwd", {}, folder, 10s);
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.output, folder.string() + "\n");
    const ChildProcessResult missing = RunChildProcess("pwd", {}, folder / "no such folder here", 10s);
    EXPECT_EQ(missing.status, ChildProcessResult::StartFailed);
    EXPECT_FALSE(missing.error.empty());
}

TEST(ChildProcess, LargeOutputOnBothStreamsDoesNotStall)
{
    const ChildProcessResult r =
        RunChildProcess("sh", {"-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2"}, {}, 20s);
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.output.size(), 300000u);
    EXPECT_EQ(r.errors.size(), 200000u);
}

TEST(ChildProcess, TheTimeLimitKillsTheProgramAndWhatItStarted)
{
    const auto start = std::chrono::steady_clock::now();
    const ChildProcessResult r = RunChildProcess("sh", {"-c", "printf begun; sleep 30 & sleep 30"}, {}, 300ms);
    EXPECT_EQ(r.status, ChildProcessResult::TimedOut);
    EXPECT_EQ(r.output, "begun");
    // Returning at all shows the background sleep, which holds the pipes, was killed too.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(ChildProcess, AMissingProgramDoesNotStart)
{
    for (const char* program : {"calvora-no-such-program", "/no/such/folder/program", ""}) {
        const ChildProcessResult r = RunChildProcess(program, {}, {}, 10s);
        EXPECT_EQ(r.status, ChildProcessResult::StartFailed) << program;
        EXPECT_FALSE(r.error.empty()) << program;
    }
}

TEST(ChildProcess, ASignalIsReported)
{
    const ChildProcessResult r = RunChildProcess("sh", {"-c", "kill -TERM $$"}, {}, 10s);
    ASSERT_EQ(r.status, ChildProcessResult::Signalled) << r.error;
    EXPECT_EQ(r.signal, 15);
}

} // namespace

TEST(ChildProcess, TheKeepGoingTestIsAskedWhileItRunsAndEndsItWhenItSaysNo)
{
    int asked = 0;
    const ChildProcessResult run =
        RunChildProcess("sleep", {"30"}, {}, std::chrono::minutes(1), {}, [&asked] { return ++asked < 3; });
    EXPECT_EQ(run.status, ChildProcessResult::Cancelled);
    EXPECT_EQ(asked, 3);
    // A test that always says yes leaves the program to its end.
    const ChildProcessResult done =
        RunChildProcess("sh", {"-c", "echo done"}, {}, std::chrono::minutes(1), {}, [] { return true; });
    EXPECT_EQ(done.status, ChildProcessResult::Exited);
    EXPECT_EQ(done.output, "done\n");
}
