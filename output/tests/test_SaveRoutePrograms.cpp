// The routes that hand the written file to another program: the converter (RUN_EXE_AFTER) and
// the machine's program (DIRECT_OUTPUT).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "output/mcMachineControllerLink.h"
#include "output/mcToolpathSaveRoutes.h"
#include "output/tests/SaveTestSupport.h"
#include "toolpaths/mcToolpathTexts.h"

using namespace savetest;

namespace {

// Fixture that joins a prepared save job with helpers for running small shell scripts as the
// outside programs. GoogleTest builds a new one for each test, so the count in routes starts at
// zero each time. The message boxes are reached through testsupport::Messages() instead, which is
// why some tests clear them between cases.
class Programs : public ::testing::Test, public SaveJob {
protected:
    // One toolpath is in the job from the start, so a target that is missing afterwards comes from
    // the route refusing and not from an empty job.
    Programs() { Add("Sign", 1, "End Mill"); }

    // A shell script in the folder, owner-executable.
    std::string Script(const std::string& name, const std::string& body)
    {
        const fs::path path = m_folder / name;
        WriteText(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    std::string LastMessage() const
    {
        // back() on an empty list is undefined, so no box at all reads as an empty text and the
        // comparison simply fails.
        const auto& boxes = testsupport::Messages().Boxes();
        return boxes.empty() ? std::string() : boxes.back().text;
    }

    // Replaces the switch that turns device output off with a counter, so a test can check that a
    // route used it exactly once.
    struct Form : mcToolpathSaveRoutes {
        using mcToolpathSaveRoutes::mcToolpathSaveRoutes;
        void SwitchOutputToDeviceOff() override { ++deviceOff; }
        int deviceOff = 0;
    };
    // m_manager belongs to the SaveJob base, which is built before the members, so its address is
    // good here.
    Form routes{&m_manager};
    mcToolpathInfo info;
};

} // namespace

TEST(CommandWords, QuotedStretchesStayInOneWord)
{
    // Quotes group blanks but don't end a word: a"b c"d gives the single word ab cd. A tab
    // separates like a blank, and an empty pair of quotes still counts as a word, so the list ends
    // with an empty string.
    EXPECT_EQ(SplitCommandWords("  -i %1\t\"-o %2\" a\"b c\"d \"\" "),
              (std::vector<std::string>{"-i", "%1", "-o %2", "ab cd", ""}));
    EXPECT_TRUE(SplitCommandWords(" \t ").empty());
}

TEST_F(Programs, ConverterWithoutABarWritesNothing)
{
    // The value has to be a description, a bar and the name of a command file. Without the bar
    // there is no command file to read, so the route stops before it writes the target.
    const mcPostPInfo post = Post("RUN_EXE_AFTER = \"Converter only\"\n");
    const fs::path target = m_folder / "out.nc";
    EXPECT_FALSE(OutputToFileViaExe(routes, target.string(), &post, true, &info));
    EXPECT_EQ(LastMessage(), "Invalid format for RUN_EXE_AFTER statement - no | after description");
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Programs, CommandFileWithoutItsPlaceholderIsRefusedBeforeWriting)
{
    const mcPostPInfo post = Post("RUN_EXE_AFTER = \"Converter|convert.txt\"\n");
    const fs::path target = m_folder / "out.nc";
    // Line one of a command file is the program and line two its arguments. The first row has
    // arguments without a placeholder, the second an empty program line, and nullptr stands for a
    // file that isn't there.
    const std::pair<const char*, const char*> files[] = {
        {"/bin/cp\n-v in out\n", "has incorrect format"},
        {"\n%1 %2\n", "has incorrect format"},
        {nullptr, "Failed to open file with command arguments for machine"},
    };
    for (const auto& [content, message] : files) {
        std::error_code ec;
        // Takes away the file of the row before, or the nullptr row would find it. The error_code
        // form reports trouble through ec instead of throwing.
        fs::remove(m_folder / "convert.txt", ec);
        if (content)
            WriteText(m_folder / "convert.txt", content);
        testsupport::Messages().Clear();
        EXPECT_FALSE(OutputToFileViaExe(routes, target.string(), &post, true, &info));
        EXPECT_NE(LastMessage().find(message), std::string::npos) << LastMessage();
        // The message must also carry the full path, so the user can tell which command file is
        // meant.
        EXPECT_NE(LastMessage().find((m_folder / "convert.txt").string()), std::string::npos);
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST_F(Programs, ConverterResultBecomesTheTargetAndTemporaryFilesGo)
{
    // A folder and a target with blanks: each stays one argument.
    const fs::path folder = m_folder / "with blanks";
    fs::create_directories(folder);
    // The arguments are -i %1 -o %2, so the script sees the input as $2 and the result as $4. pwd
    // -P prints the folder with symbolic links resolved, to match fs::canonical below.
    const std::string script = Script("upper case.sh", "tr 'a-z' 'A-Z' < \"$2\" > \"$4\"\npwd -P > where.txt\n");
    // Blanks around the program name and CRLF line ends have to be stripped, or /bin/sh would not
    // be found. The script's own name holds a blank and therefore needs the quotes.
    WriteText(folder / "convert.txt", "  " + std::string("/bin/sh") + " \t\r\n\"" + script + "\" -i %1 -o %2\r\n");
    mcPostPInfo post = Post("RUN_EXE_AFTER = \"Upper|convert.txt\"\nbegin FEED_MOVE\n\"g1 x[X]\"\n", "upper.pp");
    // The post moves to the folder of convert.txt, because the command file is looked up beside
    // the .pp file.
    fs::rename(post.path, folder / "upper.pp");
    post.path = (folder / "upper.pp").string();
    const fs::path target = m_folder / "my job.nc";
    // An older target must be replaced by the converter's result.
    WriteText(target, "older");
    ASSERT_TRUE(OutputToFileViaExe(routes, target.string(), &post, true, &info)) << LastMessage();
    const std::string text = Slurp(target);
    // Capitals can only come from the script, since the post writes a small g1. Finding G1 X and
    // no g1 shows that the converted text reached the target.
    EXPECT_NE(text.find("G1 X"), std::string::npos) << text;
    EXPECT_EQ(text.find("g1"), std::string::npos);
    EXPECT_EQ(Slurp(folder / "where.txt"), fs::canonical(folder).string() + "\n"); // run in the .pp file's folder
    EXPECT_TRUE(FilesIn(m_temp).empty());
}

TEST_F(Programs, ConverterThatWritesNothingOrRunsTooLongFails)
{
    mcPostPInfo post = Post("RUN_EXE_AFTER = \"Conv|convert.txt\"\n");
    const fs::path target = m_folder / "out.nc";
    // A clean exit isn't enough: this script returns 0 but never makes the file named by %2, and
    // that must count as a failure.
    const std::string idle = Script("idle.sh", "exit 0\n");
    WriteText(m_folder / "convert.txt", "/bin/sh\n" + idle + " %1 %2\n");
    EXPECT_FALSE(OutputToFileViaExe(routes, target.string(), &post, true, &info));
    EXPECT_NE(LastMessage().find("Failed to read ouptut from program in file"), std::string::npos);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(FilesIn(m_temp).empty());

    // Killed at the time limit after it had begun its result: nothing of it is copied.
    const std::string slow = Script("slow.sh", "cp \"$1\" \"$2\"\nsleep 30\n");
    WriteText(m_folder / "convert.txt", "/bin/sh\n" + slow + " %1 %2\n");
    testsupport::Messages().Clear();
    // The script copies its input at once and then sleeps 30 seconds, so the 300 ms limit normally
    // ends it with a result file already present.
    EXPECT_FALSE(OutputToFileViaExe(routes, target.string(), &post, true, &info, std::chrono::milliseconds(300)));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(FilesIn(m_temp).empty());

    // A program that cannot start.
    WriteText(m_folder / "convert.txt", "/no/such/program\n%1\n");
    EXPECT_FALSE(OutputToFileViaExe(routes, target.string(), &post, true, &info));
    EXPECT_EQ(LastMessage(), "Failed to execute program\n\n/no/such/program\n");
}

TEST_F(Programs, ConverterWithoutAResultFileWorksOnTheTarget)
{
    mcPostPInfo post = Post("RUN_EXE_AFTER = \"Append|convert.txt\"\n");
    const std::string append = Script("append.sh", "echo M30 >> \"$1\"\n");
    // With %1 alone there is no separate result to copy back. The script appends M30 to the file
    // it is given, and that line must be the last one in the target.
    WriteText(m_folder / "convert.txt", "/bin/sh\n" + append + " %1\n");
    const fs::path target = m_folder / "out.nc";
    ASSERT_TRUE(OutputToFileViaExe(routes, target.string(), &post, true, &info)) << LastMessage();
    const std::string text = Slurp(target);
    EXPECT_EQ(text.substr(text.size() - 4), "M30\n");
}

TEST(MachineName, MachCountsAsAWordOrWithDigits)
{
    // Mach must start a word, with that capital, and be followed by nothing but digits up to the
    // word's end: Mach4.Document counts, Mach3x and Machine don't. The text after the bar is
    // searched too, so Router|Mach.txt counts.
    const std::pair<const char*, bool> cases[] = {
        {"Mach3|load.txt", true},    {"Mach4", true},     {"Send to Mach", true}, {"Mach4.Document", true},
        {"Machine|args.txt", false}, {"MyMach|x", false}, {"mach3|x", false},     {"Mach3x|x", false},
        {"Router|Mach.txt", true},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(NamesMachineController(text), names) << text;
}

TEST_F(Programs, ControllerThatIsNotInstalledStillGetsTheFileWritten)
{
    const mcPostPInfo post = Post("DIRECT_OUTPUT = \"Mach3|load.txt\"\n");
    const fs::path target = m_folder / "mach.nc";
    // The call succeeds although no controller is found: the file is written, the user gets two
    // messages and device output goes off.
    EXPECT_TRUE(SendToolpathToMachine(routes, target.string(), &post, true, &info));
    const auto& boxes = testsupport::Messages().Boxes();
    // ASSERT and not EXPECT, as the next lines index both boxes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "failed to find data on installed version of Mach");
    EXPECT_EQ(boxes[1].text, mcToolpathText(536));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(routes.deviceOff, 1);
}

TEST_F(Programs, UnknownMachineSwitchesDeviceOutputOff)
{
    const mcPostPInfo post = Post("DIRECT_OUTPUT = \"Router\"\n");
    const fs::path target = m_folder / "out.nc";
    // Router holds neither a bar nor the word Mach, so no way to send is left and the route gives
    // up before writing.
    EXPECT_FALSE(SendToolpathToMachine(routes, target.string(), &post, true, &info));
    EXPECT_EQ(LastMessage(), "Cant output to unknown machine\nRouter");
    EXPECT_EQ(routes.deviceOff, 1);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Programs, CommandFileRouteStartsItsProgramWithTheTargetPath)
{
    const std::string loader = Script("load.sh", "echo \"$1\" > \"$2\"\n");
    const fs::path seen = m_folder / "seen.txt";
    // %s sits inside a quoted word, so the target's blanks don't split the argument and the script
    // gets it whole as $1. The paths of the script and of seen.txt are not quoted, so the test
    // folder's own path must be free of blanks.
    WriteText(m_folder / "args.txt", "/bin/sh\n" + loader + " \"--file=%s\" " + seen.string() + "\n");
    const mcPostPInfo post = Post("DIRECT_OUTPUT = \"Machine|args.txt\"\n");
    const fs::path target = m_folder / "to the machine.nc";
    ASSERT_TRUE(SendToolpathToMachine(routes, target.string(), &post, true, &info)) << LastMessage();
    EXPECT_TRUE(fs::exists(target));
    // The program runs on its own: wait for its note.
    for (int i = 0; i < 500 && (!fs::exists(seen) || Slurp(seen).empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above waits up to 500 times 10 ms. It also asks for a non-empty file, because the
    // shell creates seen.txt before echo writes into it.
    EXPECT_EQ(Slurp(seen), "--file=" + target.string() + "\n");

    WriteText(m_folder / "args.txt", "/bin/sh\nno placeholder\n");
    // The first half left a target behind; without removing it the last check could not show that
    // nothing was written.
    fs::remove(target);
    EXPECT_FALSE(SendToolpathToMachine(routes, target.string(), &post, true, &info));
    EXPECT_NE(LastMessage().find("File with command arguments for machine has incorrect format"), std::string::npos);
    EXPECT_FALSE(fs::exists(target));
}
