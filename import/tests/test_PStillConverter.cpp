/*
 * Runs the converter entry point against a small shell script that records its arguments and
 * temporary folder, which shows how a command of bracketed parts becomes a process call. The
 * converter program and the font folder are shared settings, so the fixture sets both before each
 * test and resets them afterwards.
 */
#include "import/PStillConverter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A converter that writes its arguments, one a line, and its temporary folder into a file.
class PStillConverter : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder("pstill");
        // The script also writes one line to standard error, which comes back as the message, and
        // exits with CODE from the environment, or 0 when that is unset.
        std::ofstream(folder / "record.sh") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                                   (folder / "args.txt").string() + "\"\necho \"$TMPDIR\" > \"" +
                                                   (folder / "tmpdir.txt").string() +
                                                   "\"\necho 'Error: the first' >&2\nexit ${CODE:-0}\n";
        fs::permissions(folder / "record.sh", fs::perms::owner_all);
        saved = SetPostScriptConverterProgram((folder / "record.sh").string());
        // A font folder left registered would add --fontpath to the recorded arguments.
        _call_pstill_instfonts("");
    }
    void TearDown() override
    {
        SetPostScriptConverterProgram(saved);
        _call_pstill_instfonts("");
    }
    int Convert(const std::string& command, std::string* message = nullptr)
    {
        char buffer[256] = {};
        const int result = _call_pstill_conv(command.c_str(), int(command.size()), buffer, int(sizeof buffer));
        if (message)
            *message = buffer;
        return result;
    }
    testsupport::ScopedSettings settings;
    fs::path folder;
    std::string saved;
};

TEST_F(PStillConverter, HandsTheFilesOverAsTheyAre)
{
    // Spaces, quotes, brackets and "$(x)" would be split or expanded by a shell, so finding them
    // unchanged shows that the path arrives as one argument.
    const std::string input = "/in/a <b> \"$(x)\".eps";
    std::string message;
    EXPECT_EQ(
        Convert("/prog/pstilldll.dll<-v><-2><-t><-P><-w><2000><-h><2000><-o></out/KPSabc><" + input + ">", &message),
        0);
    // The input comes before the output, the reverse of their order in the command, and the other
    // switches are not passed on.
    EXPECT_EQ(ReadText(folder / "args.txt"), input + "\n/out/KPSabc\n");
    EXPECT_EQ(message, "Error: the first\n");
    // The conversion had a temporary folder of its own, gone afterwards.
    const std::string tmpdir = ReadText(folder / "tmpdir.txt");
    EXPECT_NE(tmpdir.find("calvora-ps-"), std::string::npos);
    // The last character is the line end that echo added, not part of the folder's name.
    EXPECT_FALSE(fs::exists(tmpdir.substr(0, tmpdir.size() - 1)));

    _call_pstill_instfonts("/data/PSFonts");
    EXPECT_EQ(Convert("<-o></out/K><in.ps>"), 0);
    EXPECT_EQ(ReadText(folder / "args.txt"), "--fontpath\n/data/PSFonts\nin.ps\n/out/K\n");
}

TEST_F(PStillConverter, RefusesACommandWithoutItsFiles)
{
    // In turn: no output switch, an empty output, an empty input, and no input at all.
    for (const char* command : {"/prog/pstilldll.dll<-v><-2>", "<-o><><in.ps>", "<-o></out/K><>", "<-o></out/K>"}) {
        std::string message;
        EXPECT_EQ(Convert(command, &message), 3) << command;
        EXPECT_FALSE(message.empty());
    }
    EXPECT_FALSE(fs::exists(folder / "args.txt")); // never started
    // With <-I> the command succeeds although it names no files.
    EXPECT_EQ(Convert("</prog/pstilldll.dll><-v><-I>"), 0);
}

TEST_F(PStillConverter, AFailedConverterIsThreeWithItsComplaint)
{
    // The script exits with 2, yet the caller gets 3, the same code as for a refused command.
    const testsupport::ScopedEnv code("CODE", "2");
    std::string message;
    EXPECT_EQ(Convert("<-o></out/K><in.ps>", &message), 3);
    EXPECT_EQ(message, "Error: the first\n");
}

} // namespace
