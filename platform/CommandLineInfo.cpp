/*
 * Turns the argument vector into a shell command, file and printer names, and mode switches.
 * ParseCommandLine classifies each argument, strips the flag character and calls the virtual
 * ParseParam, which updates fields that later arguments depend on. The last argument triggers the
 * final decisions, so with no arguments the defaults stand.
 */
#include "platform/CommandLineInfo.h"

#include <filesystem>
#include <system_error>

#include "platform/Text.h"

namespace {

bool IsFlag(const std::string& argument)
{
    // An empty argument and a lone "-" or "/" are not flags.
    if (argument.size() < 2)
        return false;
    if (argument[0] == '-')
        return true;
    if (argument[0] != '/' || argument.find('/', 1) != std::string::npos)
        return false;
    // With an error_code the lookup does not throw; a failed one gives false, so the argument
    // counts as a flag.
    std::error_code ec;
    return !std::filesystem::exists(argument, ec);
}

} // namespace

void CommandLineInfo::ParseParam(const std::string& param, bool isFlag, bool isLast)
{
    if (isFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(isLast);
}

void CommandLineInfo::ParseParamFlag(const std::string& param)
{
    const std::string flag = ToLowerAscii(param);
    // Matched with letter case, unlike the switches below: "PT" is ignored.
    if (param == "pt") {
        shellCommand = FilePrintTo;
    } else if (param == "p") {
        shellCommand = FilePrint;
    } else if (flag == "register" || flag == "regserver") {
        shellCommand = AppRegister;
    } else if (flag == "unregister" || flag == "unregserver") {
        shellCommand = AppUnregister;
    } else if (flag == "dde") {
        shellCommand = FileDDE;
    } else if (flag == "embedding") {
        runEmbedded = true;
        showSplash = false;
    } else if (flag == "automation") {
        runAutomated = true;
        showSplash = false;
    }
}

void CommandLineInfo::ParseParamNotFlag(const std::string& param)
{
    // Order matters: in "a.kjb3d P /pt" the command is still FileNew when P arrives, so P is
    // dropped.
    if (fileName.empty())
        fileName = param;
    else if (shellCommand == FilePrintTo && printerName.empty())
        printerName = param;
    else if (shellCommand == FilePrintTo && driverName.empty())
        driverName = param;
    else if (shellCommand == FilePrintTo && portName.empty())
        portName = param;
}

void CommandLineInfo::ParseLast(bool isLast)
{
    if (!isLast)
        return;
    // An explicit command survives: "/p a.kjb3d" stays FilePrint.
    if (shellCommand == FileNew && !fileName.empty())
        shellCommand = FileOpen;
    showSplash = !runEmbedded && !runAutomated;
}

void ParseCommandLine(int argc, const char* const* argv, CommandLineInfo& info)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        const bool flag = IsFlag(argument);
        info.ParseParam(flag ? argument.substr(1) : argument, flag, i == argc - 1);
    }
}
