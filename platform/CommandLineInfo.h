#pragma once
// The command line as the program's start-up reads it: a file to open, print or print to a
// printer, and the switches of the class library's standard parsing. ParseCommandLine hands each
// argument to ParseParam, which a program may override to add options of its own.
//
// A flag is an argument that starts with "-", or with "/" when the rest holds no "/" and names
// no existing file (so /p is a flag and /home/user/job.kjb3d a file). Unknown flags are ignored.

#include <string>

class CommandLineInfo {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    };

    virtual ~CommandLineInfo() = default;

    // One argument: param is the text after the flag character when isFlag is set; isLast
    // marks the last argument.
    virtual void ParseParam(const std::string& param, bool isFlag, bool isLast);

    ShellCommand shellCommand = FileNew;
    std::string fileName;
    std::string printerName, driverName, portName; // of /pt file printer driver port
    bool showSplash = true;
    bool runEmbedded = false;
    bool runAutomated = false;

protected:
    void ParseParamFlag(const std::string& param);
    void ParseParamNotFlag(const std::string& param);
    // After the last argument: a file name given without a command means open it.
    void ParseLast(bool isLast);
};

// Hands argv[1] .. argv[argc - 1] to info.ParseParam in order.
void ParseCommandLine(int argc, const char* const* argv, CommandLineInfo& info);
