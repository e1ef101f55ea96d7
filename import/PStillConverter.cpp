/*
 * Turns a bracketed command string into one run of the converter program and folds every outcome
 * into a small status code with a message. Both conversion calls end in ConvertPostScript, which
 * checks the command, picks the program, runs it in a temporary folder and reports through Answer.
 * The font folder and the program override are process-wide strings without a lock, read while a
 * run is prepared, so they must not be changed from another thread during a conversion.
 */
#include "import/PStillConverter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "foundation/settings/utProfile.h"
#include "platform/ChildProcess.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultTimeoutSeconds = 60;

std::string& ProgramOverride()
{
    static std::string program;
    return program;
}

std::string& FontFolder()
{
    static std::string folder;
    return folder;
}

std::string ConverterProgram()
{
    if (!ProgramOverride().empty())
        return ProgramOverride();
    // With an error code given, a path that cannot be examined counts as absent and does not
    // throw. The bare name at the end leaves finding the program to RunChildProcess.
    std::error_code error;
    const fs::path beside = fs::path(System::ExecutableFolder()) / "calvora-psconvert";
    if (fs::is_regular_file(beside, error))
        return beside.string();
#ifdef CALVORA_BUILT_PS_CONVERTER
    if (fs::is_regular_file(CALVORA_BUILT_PS_CONVERTER, error))
        return CALVORA_BUILT_PS_CONVERTER;
#endif
    return "calvora-psconvert";
}

int Answer(char* buffer, int size, const std::string& text, int code)
{
    if (buffer && size > 0) {
        // One byte is kept for the closing zero, so "cancelled" in a buffer of 5 becomes "canc".
        const size_t length = std::min(text.size(), size_t(size - 1));
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
    }
    return code;
}

} // namespace

int _call_pstill_conv(const char* command, int length, char* buffer, int size)
{
    return ConvertPostScript(command, length, buffer, size, {});
}

int ConvertPostScript(const char* command, int length, char* buffer, int size, const std::function<bool()>& keepGoing)
{
    if (!command || length < 0)
        return Answer(buffer, size, "no command", 3);
    const std::string text(command, size_t(length));
    if (text.ends_with("<-v><-I>"))
        return Answer(buffer, size, "", 0);
    // The output is a file of ours; the input, last, may hold brackets itself.
    static constexpr std::string_view kOutput = "<-o><";
    const size_t output = text.find(kOutput);
    const size_t outputEnd = output == std::string::npos ? output : text.find("><", output + kOutput.size());
    // For "X<-o><a.pdf><b>.ps>" the files are "a.pdf" and "b>.ps". The required final '>' puts at
    // least three characters from outputEnd on, so the length computed below cannot wrap. An empty
    // command fails the first test and never reaches back().
    if (outputEnd == std::string::npos || text.back() != '>')
        return Answer(buffer, size, "the converter's command names no output and input", 3);
    const std::string outputFile = text.substr(output + kOutput.size(), outputEnd - output - kOutput.size());
    const std::string inputFile = text.substr(outputEnd + 2, text.size() - outputEnd - 3);
    if (outputFile.empty() || inputFile.empty())
        return Answer(buffer, size, "the converter's command names no output and input", 3);

    const System::TemporaryFolderScope scratch("calvora-ps-");
    if (scratch.path.empty())
        return Answer(buffer, size, "no temporary folder for the converter", 3);
    std::vector<std::string> arguments;
    if (!FontFolder().empty())
        arguments = {"--fontpath", FontFolder()};
    arguments.push_back(inputFile);
    arguments.push_back(outputFile);
    // A setting of zero or less still gives the child one second.
    const int seconds = std::max(1, ProfileGetInt("Settings", "PostScriptTimeout", kDefaultTimeoutSeconds));
    const ChildProcessResult run =
        RunChildProcess(ConverterProgram(), arguments, scratch.path, std::chrono::seconds(seconds),
                        {{"TMPDIR", scratch.path.string()}}, keepGoing, {kConverterOutputLimit, kConverterMemory});
    switch (run.status) {
    // The child's own status is not passed on: any failure becomes 3, so a child that exits with 4
    // is not taken for a cancelled conversion.
    case ChildProcessResult::Exited:
        // Ghostscript says its errors on standard output.
        return Answer(buffer, size, run.errors + run.output, run.exitCode == 0 ? 0 : 3);
    case ChildProcessResult::TimedOut:
        return Answer(buffer, size, "no answer within " + std::to_string(seconds) + " seconds", 3);
    case ChildProcessResult::Cancelled: return Answer(buffer, size, "cancelled", kConversionCancelled);
    case ChildProcessResult::TooMuchOutput:
        return Answer(buffer, size,
                      "the converter printed more than " + std::to_string(kConverterOutputLimit >> 20) + " MB", 3);
    case ChildProcessResult::Signalled:
        return Answer(buffer, size, "the converter was ended by signal " + std::to_string(run.signal), 3);
    default: return Answer(buffer, size, run.error.empty() ? "the converter did not start" : run.error, 3);
    }
}

// A null folder clears the setting, and later runs then get no "--fontpath" argument.
void _call_pstill_instfonts(const char* folder) { FontFolder() = folder ? folder : ""; }

std::string SetPostScriptConverterProgram(const std::string& program)
{
    // Handing back the old value lets the caller restore it with a second call.
    return std::exchange(ProgramOverride(), program);
}
