/*
 * Checks, by running real shell children, that a child's end comes back as one number: its exit
 * code, 128 plus the signal that killed it, or -1 when nothing could be started. RunChildInGroup
 * takes a command line; RunForkedInGroup takes callables and folds their results into one.
 */
#include "platform/ChildInGroup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/TestEnvironment.h"

namespace {

TEST(ChildInGroup, AnswersTheStatusAndPassesArgumentsUntouched)
{
    const std::filesystem::path out = testsupport::FreshFolder("ingroup") / "args.txt";
    const std::string odd = "a \"b\" $(touch x); 'c'";
    // After -c, sh takes the next argument as $0, here the output path, and the rest as "$@";
    // printf adds a bar even for the empty one.
    EXPECT_EQ(RunChildInGroup({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"; exit 7", out.string(), odd, ""}), 7);
    std::ifstream file(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), odd + "||");

    EXPECT_EQ(RunChildInGroup({"/bin/sh", "-c", "kill -TERM $$"}), 128 + 15);
    // The child stays in the caller's process group (field 5 of its stat line).
    EXPECT_EQ(
        RunChildInGroup(
            {"/bin/sh", "-c", "test \"$(awk '{print $5}' /proc/$$/stat)\" = \"$(awk '{print $5}' /proc/$PPID/stat)\""}),
        0);

    std::string error;
    EXPECT_EQ(RunChildInGroup({"calvora-no-such-program"}, &error), -1);
    EXPECT_NE(error.find("calvora-no-such-program"), std::string::npos);
    EXPECT_EQ(RunChildInGroup({}, &error), -1);
}

TEST(ChildInGroup, ForkedJobsRunAtOnceAndAnswerTheFirstFailure)
{
    const std::filesystem::path folder = testsupport::FreshFolder("forked");
    std::vector<std::function<int()>> jobs;
    for (int i = 0; i < 3; ++i)
        jobs.push_back([&folder, i] {
            // A forked job changes only its own copy of memory, so a file shows the parent that it
            // ran.
            std::ofstream(folder / std::to_string(i)) << i;
            return 0;
        });
    EXPECT_EQ(RunForkedInGroup(jobs), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::filesystem::exists(folder / std::to_string(i)));
    // List order decides, not size or timing.
    EXPECT_EQ(RunForkedInGroup({[] { return 0; }, [] { return 3; }, [] { return 5; }}), 3);
    EXPECT_EQ(RunForkedInGroup({[] { return RunChildInGroup({"/bin/sh", "-c", "kill -KILL $PPID"}); }}), 128 + 9);
    EXPECT_EQ(RunForkedInGroup({}), 0);
}

} // namespace
