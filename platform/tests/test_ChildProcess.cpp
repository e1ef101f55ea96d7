/*
 * Runs ordinary command-line programs through RunChildProcess and checks that each way of ending
 * gets its own status: a normal exit, a signal, a failed start, the time limit, a no from the
 * caller's keep-going test, or too much output. Output gathered before a run is cut short is still
 * handed back. The last test starts no child: it feeds raw program output to PrintableLines, which
 * reduces it to a few lines fit to show.
 */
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
    // Asserted before the other fields, so that a run which never started stops here and prints
    // its error instead of failing on an exit code that means nothing.
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "out");
    EXPECT_EQ(r.errors, "err");
}

TEST(ChildProcess, ArgumentsReachTheProgramUntouched)
{
    // A shell would expand, pipe or redirect this text; getting it back unchanged shows that none
    // stands between the caller and the program.
    const std::string tricky = "$HOME; echo 'x' \"y\" | cat > z * `id`";
    const ChildProcessResult r = RunChildProcess("printf", {"%s|", tricky, "", "two words"}, {}, 10s);
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, tricky + "||two words|");
}

TEST(ChildProcess, SetVariablesReplaceTheCallersAndTheRestAreInherited)
{
    // The value "a b=c" holds an equals sign of its own, so only the first one may separate name
    // from value.
    const ChildProcessResult r = RunChildProcess("sh", {"-c", "printf '%s|%s|%s' \"$CALVORA_SET\" \"$HOME\" \"$PATH\""},
                                                 {}, 10s, {{"CALVORA_SET", "a b=c"}, {"HOME", "/nowhere"}});
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.output, std::string("a b=c|/nowhere|") + std::getenv("PATH"));
}

TEST(ChildProcess, RunsInTheWorkingFolder)
{
    // The temporary folder may be reached through a symbolic link, while pwd may print the
    // resolved path; the canonical form makes the two comparable.
    const std::filesystem::path folder = std::filesystem::canonical(std::filesystem::temp_directory_path());
    const ChildProcessResult r = RunChildProcess("pwd", {}, folder, 10s);
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.output, folder.string() + "\n");
    const ChildProcessResult missing = RunChildProcess("pwd", {}, folder / "no such folder here", 10s);
    // A folder that can't be entered counts as a failed start, which keeps it apart from an exit
    // code of the program's own.
    EXPECT_EQ(missing.status, ChildProcessResult::StartFailed);
    EXPECT_FALSE(missing.error.empty());
}

TEST(ChildProcess, LargeOutputOnBothStreamsDoesNotStall)
{
    // Both amounts exceed what a pipe usually holds. A reader that waited for the end of standard
    // output before touching the errors would leave the child blocked on its second write.
    const ChildProcessResult r =
        RunChildProcess("sh", {"-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2"}, {}, 20s);
    ASSERT_EQ(r.status, ChildProcessResult::Exited) << r.error;
    EXPECT_EQ(r.output.size(), 300000u);
    EXPECT_EQ(r.errors.size(), 200000u);
}

TEST(ChildProcess, TheTimeLimitKillsTheProgramAndWhatItStarted)
{
    // The 20 s bound lies below the 30 s sleeps, so merely waiting them out would fail the test.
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
    // The plain signal number, not 128 + 15 as a shell would report it.
    EXPECT_EQ(r.signal, 15);
}

} // namespace

TEST(ChildProcess, TheKeepGoingTestIsAskedWhileItRunsAndEndsItWhenItSaysNo)
{
    int asked = 0;
    const ChildProcessResult run =
        RunChildProcess("sleep", {"30"}, {}, std::chrono::minutes(1), {}, [&asked] { return ++asked < 3; });
    EXPECT_EQ(run.status, ChildProcessResult::Cancelled);
    // The test says yes at calls 1 and 2 and no at call 3; a count of exactly 3 shows it isn't
    // asked again after the no.
    EXPECT_EQ(asked, 3);
    // A test that always says yes leaves the program to its end.
    const ChildProcessResult done =
        RunChildProcess("sh", {"-c", "echo done"}, {}, std::chrono::minutes(1), {}, [] { return true; });
    EXPECT_EQ(done.status, ChildProcessResult::Exited);
    EXPECT_EQ(done.output, "done\n");
}

TEST(ChildProcess, OutputPastTheLimitEndsTheProgramAndKeepsTheLimit)
{
    // Both streams count together; the program that goes on printing is killed, not waited for.
    const ChildProcessResult both =
        RunChildProcess("sh", {"-c", "head -c 700000 /dev/zero; head -c 700000 /dev/zero >&2; sleep 30"}, {},
                        std::chrono::minutes(1), {}, {}, {size_t(1) << 20, 0});
    EXPECT_EQ(both.status, ChildProcessResult::TooMuchOutput);
    // The child offers 1400000 bytes against 1048576. How they split between the streams is left
    // open; only the sum is fixed.
    EXPECT_EQ(both.output.size() + both.errors.size(), size_t(1) << 20);
    EXPECT_EQ(both.error, "its output passed 1 MB");
    // The forms without limits keep 64 MB.
    const ChildProcessResult plain =
        RunChildProcess("head", {"-c", "100000000", "/dev/zero"}, {}, std::chrono::minutes(1));
    EXPECT_EQ(plain.status, ChildProcessResult::TooMuchOutput);
    EXPECT_EQ(plain.output.size(), kChildOutputLimit);
    // Output up to the limit is the program's whole answer.
    const ChildProcessResult within =
        RunChildProcess("head", {"-c", "1048576", "/dev/zero"}, {}, 10s, {}, {}, {size_t(1) << 20, 0});
    EXPECT_EQ(within.status, ChildProcessResult::Exited);
    EXPECT_EQ(within.output.size(), size_t(1) << 20);
}

TEST(ChildProcess, TheMemoryLimitHoldsTheProgramAndWhatItStarts)
{
    // 300 MB asked for, by a grandchild: refused under a 100 MB limit, given without one.
    const std::vector<std::string> allocate = {"-c", "python3 -c 'b = bytearray(300 << 20); print(len(b))'"};
    // Hitting the memory limit has no status of its own: the allocation fails inside Python, which
    // reports MemoryError and exits by itself with a nonzero code.
    const ChildProcessResult limited = RunChildProcess("sh", allocate, {}, 30s, {}, {}, {kChildOutputLimit, 100 << 20});
    ASSERT_EQ(limited.status, ChildProcessResult::Exited) << limited.error;
    EXPECT_NE(limited.exitCode, 0);
    EXPECT_NE(limited.errors.find("MemoryError"), std::string::npos) << limited.errors;
    const ChildProcessResult free = RunChildProcess("sh", allocate, {}, 30s);
    ASSERT_EQ(free.status, ChildProcessResult::Exited) << free.error;
    EXPECT_EQ(free.output, std::to_string(300 << 20) + "\n");
}

TEST(ChildProcess, PrintableLinesKeepTheLastLinesOfText)
{
    using namespace std::string_literals;
    // The first case has four lines with text, of which the last three stay; blank ones don't
    // count. In the second, the s suffix keeps the text after the NUL, and the literal is split
    // because the "a" of "ary" would otherwise be read as part of the hex escape. Only the escape
    // byte itself goes, so "[31m" remains. A tab turns into a space, and a line of 500 characters
    // is cut to 160.
    const struct {
        std::string said;
        std::string shown;
    } cases[] = {
        {"one\ntwo\r\nthree\n\n   \nfour\n", "two\nthree\nfour"},
        {"bin\x01\x7f\xff\xfe"
         "ary\0 \x1b[31mred\n"s,
         "binary [31mred"},
        {"caf\xc3\xa9 \xe2\x82\xac\tend", "caf\xc3\xa9 \xe2\x82\xac end"},
        // Broken and overlong UTF-8, surrogates and C1 controls are no text.
        {"a\xc3(b\xc0\xaf"
         "c\xed\xa0\x80"
         "d\xc2\x85"
         "e\xf0\x9f\x98",
         "a(bcde"},
        {std::string(500, 'x'), std::string(160, 'x')},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableLines(c.said), c.shown) << c.said;
    // The second argument is the number of lines to keep.
    EXPECT_EQ(PrintableLines("a\nb\nc", 1), "c");
}
