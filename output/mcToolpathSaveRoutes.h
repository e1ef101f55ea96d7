#pragma once
// What the toolpath saver does once the form has made its choices: one run of the chosen
// toolpaths through a fresh post processor into a file (plainly or one file per tile panel), and
// the routes that hand the file on: a printer as a raw job, a converter program (RUN_EXE_AFTER)
// and a machine controller (DIRECT_OUTPUT, mcMachineControllerLink.h). The save form derives
// from it and answers which toolpaths are chosen and how a wrapping post is prepared.
//
// A failed run leaves nothing under the target's name: the post processor writes through a
// temporary file that is put in place only when the whole run succeeded, so an older file of
// that name stays as it was.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/mcPostProcessorScanner.h"

class RawPrintService;
class mcConfigPostProcessor;
class mcToolpath;
class mcToolpathInfo;
class mcToolpathManager;
class utParameterList;

// Where the printer route's services come from: the maker a new route starts with. Installs the
// maker (an empty one brings back the print server's raw jobs) and answers the one it replaced.
using mcRawPrintServiceMaker = std::function<std::unique_ptr<RawPrintService>()>;
mcRawPrintServiceMaker InstallRawPrintServiceMaker(mcRawPrintServiceMaker maker);

class mcToolpathSaveRoutes {
public:
    // The manager whose toolpaths are saved (the program's when none) and the parameters merged
    // into every run's published values (not owned; none for none).
    explicit mcToolpathSaveRoutes(mcToolpathManager* manager = nullptr, utParameterList* extraParameters = nullptr);
    virtual ~mcToolpathSaveRoutes();
    mcToolpathSaveRoutes(const mcToolpathSaveRoutes&) = delete;
    mcToolpathSaveRoutes& operator=(const mcToolpathSaveRoutes&) = delete;

    // -- The choice of toolpaths.

    // None for an empty manager; with all visible the first visible toolpath in list order,
    // otherwise the current one.
    virtual mcToolpath* GetFirstToolpath(bool allVisible);
    // With all visible the next visible toolpath after the given one; otherwise none.
    virtual mcToolpath* GetNextToolpath(mcToolpath* toolpath, bool allVisible);
    virtual int GetToolpathCount();
    // Called before a run through a post processor that wraps X or Y; false stops the save.
    // Here: "ERROR: selected post processor is NOT supported", false.
    virtual bool PrepareRotaryOutput(bool wrapX, mcToolpathInfo* info);
    // The machine routes switch output to device off in the form when the device is missing.
    virtual void SwitchOutputToDeviceOff() {}

    // The chosen toolpaths in order.
    std::vector<mcToolpath*> CollectToolpaths(bool allVisible);

    // -- The run.

    // One run of the chosen toolpaths through the post processor into path; false (with the
    // message where there is one) on any failure, the target untouched.
    bool SaveToolpaths(const std::string& path, const mcPostPInfo* post, bool allVisible, mcToolpathInfo* info);

    // TOOLS_USED: "n = name\r\n" for the first toolpath and each later one whose tool number
    // differs from the toolpath's before it.
    static std::string ToolsUsedText(const std::vector<mcToolpath*>& toolpaths);
    // TOOLPATHS_OUTPUT: each name and "\r\n".
    static std::string ToolpathNamesText(const std::vector<mcToolpath*>& toolpaths);

    // The toolpaths that cannot go into one file: one without moves (979), and each with moves
    // calculated on another sheet than some other toolpath of the set, once (981 with its sheet).
    struct SheetProblem {
        mcToolpath* toolpath;
        std::string message;
    };
    static std::vector<SheetProblem> CheckSheets(const std::vector<mcToolpath*>& toolpaths);
    // Text 980 and a line per problem: name, " - ", message, CR LF.
    static std::string SheetProblemsText(const std::vector<SheetProblem>& problems);

    // -- The printer route.

    // Writes the run into a temporary file "TPS…", sends it to the printer as a raw job named
    // after the first toolpath (string 286 when that fails) and deletes the file on every path.
    bool OutputToPrinter(bool allVisible, const mcPostPInfo* post, const std::string& deviceName,
                         const std::string& driverName);
    // The file as one raw job in blocks of 10240 bytes; each failing step shows its message.
    static bool SendFileToPrinter(const std::string& documentName, const std::string& file,
                                  const std::string& printerName, const std::string& driverName,
                                  RawPrintService& service);
    static constexpr size_t kPrinterBlock = 10240;
    // Where this route's printer services come from (the installed maker's unless set).
    void SetPrintServiceMaker(std::function<std::unique_ptr<RawPrintService>()> maker);

    // The program-wide published values of the last run.
    static utParameterList& RunParameters();

    mcToolpathManager& GetManager() const { return *m_manager; }

private:
    bool RunPlain(mcConfigPostProcessor& pp, const std::vector<mcToolpath*>& toolpaths, mcToolpathInfo& info,
                  utParameterList& parameters);
    bool SaveTiledToolpaths(const std::string& path, mcConfigPostProcessor& pp,
                            const std::vector<mcToolpath*>& toolpaths, mcToolpathInfo& info,
                            utParameterList& parameters);

    mcToolpathManager* m_manager;
    utParameterList* m_extra;
    std::function<std::unique_ptr<RawPrintService>()> m_printServiceMaker;
};

// The converter route: the run goes to the target, or with "%2" in the argument pattern to a
// temporary file that the program of the command-arguments file (named after the bar of
// RUN_EXE_AFTER, beside the .pp file) turns into the result file copied onto the target. No shell
// sees the command: its arguments are split into words (quoted words kept together) and %1 and %2
// are replaced inside the words. The program runs in the .pp file's folder and is waited for at
// most 60000 ms; a time-out is a failure. Temporary files go on every path.
constexpr int kConverterWaitMs = 60000;
bool OutputToFileViaExe(mcToolpathSaveRoutes& routes, const std::string& path, const mcPostPInfo* post, bool allVisible,
                        mcToolpathInfo* info,
                        std::chrono::milliseconds wait = std::chrono::milliseconds(kConverterWaitMs));

// A command line split into words at blanks and tabs; a double-quoted stretch stays in its word
// (the quotes themselves are dropped).
std::vector<std::string> SplitCommandWords(const std::string& line);
// Reads the first two lines of a command-arguments file (at most 254 characters each, blanks,
// tabs, CR and LF trimmed from both ends); false when the file cannot be opened.
bool ReadCommandArgumentsFile(const std::string& path, std::string& program, std::string& arguments);
// The command-arguments file of that name beside the .pp file: the program and the words of its
// argument line. Shows why and answers false when the file cannot be opened, line 1 is empty or
// line 2 lacks the placeholder.
bool ReadProgramCommand(const mcPostPInfo& post, const std::string& fileName, const std::string& placeholder,
                        std::string& program, std::vector<std::string>& words);
// Each occurrence of what inside each word replaced by with.
void ReplaceInWords(std::vector<std::string>& words, const std::string& what, const std::string& with);
