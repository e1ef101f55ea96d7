#include "output/mcToolpathSaveRoutes.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "foundation/params/utParameterList.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "output/mcConfigPostProcessor.h"
#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"
#include "platform/Printers.h"
#include "platform/System.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcTool.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kStyle = 128;

bool Fail(const std::string& message)
{
    ShowMessage(message, kStyle);
    return false;
}

std::string ToolName(const mcTool* tool)
{
    std::optional<std::string> name = tool ? tool->GetName() : std::nullopt;
    return name ? *name : std::string();
}

int ToolNumber(const mcTool* tool) { return tool ? tool->GetData().m_toolNumber : 0; }

// Removes the files it holds when it goes, however the route ends.
struct TemporaryFiles {
    std::vector<fs::path> paths;
    ~TemporaryFiles()
    {
        std::error_code ec;
        for (const fs::path& p : paths)
            if (!p.empty())
                fs::remove(p, ec);
    }
};

std::string TrimLine(std::string line)
{
    const char* blanks = " \t\r\n";
    const size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const size_t last = line.find_last_not_of(blanks);
    return line.substr(first, last - first + 1);
}

// Copies the file through a temporary one beside the target, so that a failed copy leaves the
// target as it was.
bool CopyOnto(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    try {
        return WriteFileAtomically(to, [&in](ArchiveStream& out) {
            char block[65536];
            while (in.read(block, sizeof block) || in.gcount() > 0) {
                out.Write(block, size_t(in.gcount()));
                if (!in)
                    break;
            }
            if (in.bad())
                throw std::runtime_error("read failed");
        });
    } catch (const std::exception&) {
        return false; // the target keeps what it held
    }
}

mcRawPrintServiceMaker& InstalledPrintServiceMaker()
{
    static mcRawPrintServiceMaker maker;
    return maker;
}

} // namespace

mcRawPrintServiceMaker InstallRawPrintServiceMaker(mcRawPrintServiceMaker maker)
{
    return std::exchange(InstalledPrintServiceMaker(), std::move(maker));
}

mcToolpathSaveRoutes::mcToolpathSaveRoutes(mcToolpathManager* manager, utParameterList* extraParameters)
    : m_manager(manager ? manager : &mcToolpathManager::Get()), m_extra(extraParameters),
      m_printServiceMaker(InstalledPrintServiceMaker() ? InstalledPrintServiceMaker()
                                                       : mcRawPrintServiceMaker(&MakeRawPrintService))
{
}

mcToolpathSaveRoutes::~mcToolpathSaveRoutes() = default;

utParameterList& mcToolpathSaveRoutes::RunParameters()
{
    static utParameterList parameters;
    return parameters;
}

void mcToolpathSaveRoutes::SetPrintServiceMaker(std::function<std::unique_ptr<RawPrintService>()> maker)
{
    m_printServiceMaker = std::move(maker);
}

mcToolpath* mcToolpathSaveRoutes::GetFirstToolpath(bool allVisible)
{
    if (m_manager->GetCount() == 0)
        return nullptr;
    if (!allVisible)
        return m_manager->GetCurrentToolpath();
    for (int i = 0; i < m_manager->GetCount(); ++i)
        if (mcToolpath* t = m_manager->GetToolpath(i); t && t->IsVisible())
            return t;
    return nullptr;
}

mcToolpath* mcToolpathSaveRoutes::GetNextToolpath(mcToolpath* toolpath, bool allVisible)
{
    if (!allVisible || !toolpath)
        return nullptr;
    const int at = m_manager->IndexOfToolpath(toolpath);
    if (at < 0)
        return nullptr;
    for (int i = at + 1; i < m_manager->GetCount(); ++i)
        if (mcToolpath* t = m_manager->GetToolpath(i); t && t->IsVisible())
            return t;
    return nullptr;
}

int mcToolpathSaveRoutes::GetToolpathCount() { return m_manager->GetCount(); }

bool mcToolpathSaveRoutes::PrepareRotaryOutput(bool, mcToolpathInfo*)
{
    return Fail("ERROR: selected post processor is NOT supported");
}

std::vector<mcToolpath*> mcToolpathSaveRoutes::CollectToolpaths(bool allVisible)
{
    std::vector<mcToolpath*> list;
    for (mcToolpath* t = GetFirstToolpath(allVisible); t; t = GetNextToolpath(t, allVisible))
        list.push_back(t);
    return list;
}

std::string mcToolpathSaveRoutes::ToolsUsedText(const std::vector<mcToolpath*>& toolpaths)
{
    std::string text;
    const mcToolpath* before = nullptr;
    for (const mcToolpath* t : toolpaths) {
        const int number = ToolNumber(t->GetTool());
        if (!before || number != ToolNumber(before->GetTool()))
            text += std::to_string(number) + " = " + ToolName(t->GetTool()) + "\r\n";
        before = t;
    }
    return text;
}

std::string mcToolpathSaveRoutes::ToolpathNamesText(const std::vector<mcToolpath*>& toolpaths)
{
    std::string text;
    for (const mcToolpath* t : toolpaths)
        text += t->GetName() + "\r\n";
    return text;
}

std::vector<mcToolpathSaveRoutes::SheetProblem>
mcToolpathSaveRoutes::CheckSheets(const std::vector<mcToolpath*>& toolpaths)
{
    auto conflicts = [](mcToolpath* a, mcToolpath* b) {
        return a->HasActiveSheet() && (!b->HasActiveSheet() || a->GetActiveSheet() != b->GetActiveSheet());
    };
    std::vector<SheetProblem> problems;
    for (mcToolpath* t : toolpaths) {
        if (!t->HasMoves()) {
            problems.push_back({t, mcToolpathText(mcMsgNoMoves)});
            continue;
        }
        bool conflict = false;
        for (mcToolpath* other : toolpaths)
            if (other != t && conflicts(t, other))
                conflict = true;
        if (conflict) {
            const std::string sheet = t->HasActiveSheet() ? std::to_string(t->GetActiveSheet()) : std::string("-");
            problems.push_back({t, mcFormatToolpathText(mcMsgOtherSheet, {sheet})});
        }
    }
    return problems;
}

std::string mcToolpathSaveRoutes::SheetProblemsText(const std::vector<SheetProblem>& problems)
{
    std::string text = mcToolpathText(mcMsgSheetsHeading);
    for (const SheetProblem& p : problems)
        text += p.toolpath->GetName() + " - " + p.message + "\r\n";
    return text;
}

bool mcToolpathSaveRoutes::SaveToolpaths(const std::string& path, const mcPostPInfo* post, bool allVisible,
                                         mcToolpathInfo* info)
{
    if (path.empty() || !post || !info || m_manager->GetCount() == 0)
        return false;
    mcConfigPostProcessor pp(post->path);
    if (pp.LoadFailed())
        return Fail("ERROR: failed to initialise post processor");
    const std::vector<mcToolpath*> toolpaths = CollectToolpaths(allVisible);
    if (toolpaths.empty() || !info->SetFromToolpath(toolpaths.front()))
        return false;
    info->SetFileName(path);

    utParameterList& parameters = RunParameters();
    parameters.RemoveAll();
    if (m_extra)
        parameters.Merge(m_extra, true, true);
    parameters.SetString("ppPostProcessor", post->postName);
    parameters.SetString("ppToolsUsed", ToolsUsedText(toolpaths));
    parameters.SetString("ppToolpathsOutput", ToolpathNamesText(toolpaths));
    if (mcIToolpathDocument* doc = GetActiveToolpathDocument()) {
        const std::string jobPath = doc->GetJobPath();
        if (!jobPath.empty()) {
            parameters.SetString("FileName", fs::path(jobPath).stem().string());
            parameters.SetString("FilePath", jobPath);
        }
    }

    mcDicedPanelManager* tiling = m_manager->GetDicedPanelManager(false);
    const bool tiled = tiling && tiling->GetPanelCount() > 1 && tiling->IsEnabled();
    // A failed run returns before End: the post processor then drops its temporary file.
    if (tiled ? !SaveTiledToolpaths(path, pp, toolpaths, *info, parameters)
              : !RunPlain(pp, toolpaths, *info, parameters))
        return false;

    if (pp.Supports(ofTapeSplitting)) {
        const int files = parameters.GetInt("ppNumFilesOutput", 0, false);
        const std::string first(parameters.GetString("ppFirstFileOutput", "", false));
        if (files > 1) {
            const std::string last(parameters.GetString("ppLastFileOutput", "", false));
            mcShowToolpathMessage(mcMsgTapeFiles, {std::to_string(files), first, last}, kStyle);
        } else if (parameters.GetBool("ppRenamedFirstFile", false, false)) {
            mcShowToolpathMessage(mcMsgTapeRenamed, {first}, kStyle);
        }
    }
    return true;
}

bool mcToolpathSaveRoutes::RunPlain(mcConfigPostProcessor& pp, const std::vector<mcToolpath*>& toolpaths,
                                    mcToolpathInfo& info, utParameterList& parameters)
{
    if (!pp.Begin(&info, toolpaths.front(), &parameters) || !toolpaths.front()->Output(&pp, true, nullptr))
        return false;
    for (size_t i = 1; i < toolpaths.size(); ++i) {
        const std::optional<std::string> file = info.m_fileName;
        if (!info.SetFromToolpath(toolpaths[i]))
            return false;
        info.m_fileName = file;
        pp.StartToolpath(&info);
        if (!toolpaths[i]->Output(&pp, false, nullptr))
            return false;
    }
    return pp.End();
}

bool mcToolpathSaveRoutes::SaveTiledToolpaths(const std::string& path, mcConfigPostProcessor& pp,
                                              const std::vector<mcToolpath*>& toolpaths, mcToolpathInfo& info,
                                              utParameterList& parameters)
{
    mcDicedPanelManager* tiling = m_manager->GetDicedPanelManager(false);
    if (!tiling || tiling->GetPanelCount() < 2 || !tiling->IsEnabled())
        return false;
    const fs::path target(path);
    int written = 0;
    for (int p = 0; p < tiling->GetPanelCount(); ++p) {
        mcDicedPanel* panel = tiling->GetPanel(p);
        if (!panel)
            continue;
        const std::string file =
            (target.parent_path() / (panel->GetName() + "_" + target.stem().string() + target.extension().string()))
                .string();
        panel->SetOutput(mcDicedPanel::Saving, &pp);
        struct Detach {
            mcDicedPanel* panel;
            ~Detach() { panel->SetOutput(mcDicedPanel::Detached, nullptr); }
        } detach{panel};
        bool begun = false;
        for (mcToolpath* t : toolpaths) {
            if (!info.SetFromToolpath(t))
                return false;
            info.SetFileName(file);
            panel->SetCountOnly(true);
            const bool counted = panel->Begin(&info, t, &parameters) && t->Output(panel, !begun, nullptr);
            panel->End();
            const bool cuts = panel->HasCuts();
            panel->SetCountOnly(false);
            if (!counted)
                return false;
            if (!cuts)
                continue;
            if (!begun) {
                if (!panel->Begin(&info, t, &parameters))
                    return false;
                begun = true;
            } else {
                panel->StartToolpath(&info);
            }
            if (!t->Output(panel, false, nullptr))
                return false;
        }
        if (begun) {
            if (!panel->End())
                return false;
            ++written;
        }
    }
    return written > 0;
}

bool mcToolpathSaveRoutes::OutputToPrinter(bool allVisible, const mcPostPInfo* post, const std::string& deviceName,
                                           const std::string& driverName)
{
    mcToolpath* first = GetFirstToolpath(allVisible);
    if (deviceName.empty() || !first || !post || m_manager->GetCount() == 0)
        return false;
    TemporaryFiles temporary;
    const fs::path file = System::MakeTemporaryFile("TPS");
    if (file.empty())
        return Fail(mcToolpathText(mcMsgPrinterFailed));
    temporary.paths.push_back(file);
    mcToolpathInfo info;
    if ((post->wrapsX || post->wrapsY) && !PrepareRotaryOutput(post->wrapsX, &info))
        return false;
    bool sent = false;
    if (SaveToolpaths(file.string(), post, allVisible, &info)) {
        std::unique_ptr<RawPrintService> service = m_printServiceMaker ? m_printServiceMaker() : nullptr;
        sent = service && SendFileToPrinter(first->GetName(), file.string(), deviceName, driverName, *service);
    }
    if (!sent)
        mcShowToolpathMessage(mcMsgPrinterFailed, {}, kStyle);
    return sent;
}

bool mcToolpathSaveRoutes::SendFileToPrinter(const std::string& documentName, const std::string& file,
                                             const std::string& printerName, const std::string& driverName,
                                             RawPrintService& service)
{
    if (file.empty() || printerName.empty() || driverName.empty())
        return false;
    if (!service.OpenPrinter(printerName)) {
        mcShowToolpathMessage(mcMsgPrinterNotOpened, {}, kStyle);
        return false;
    }
    if (!service.StartDoc(documentName, "RAW"))
        return Fail("StartDocPrinter - failed");
    if (!service.StartPage())
        return Fail("StartPagePrinter - failed");
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return Fail("Failed to open temporary spool file");
    std::vector<char> block(kPrinterBlock);
    bool wholeFile = true;
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n > 0 && !service.Write(block.data(), n)) {
            std::fclose(in);
            return Fail("WritePrinter failed!");
        }
        if (n < block.size()) {
            wholeFile = std::feof(in) && !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    if (!service.EndPage())
        return Fail("EndPagePrinter - failed");
    if (!service.EndDoc())
        return Fail("EndDocPrinter - failed");
    if (!service.ClosePrinter())
        return Fail("ClosePrinter - failed");
    return wholeFile;
}

std::vector<std::string> SplitCommandWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

bool ReadCommandArgumentsFile(const std::string& path, std::string& program, std::string& arguments)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string lines[2];
    for (std::string& line : lines) {
        std::getline(in, line);
        if (line.size() > 254)
            line.resize(254);
        line = TrimLine(line);
    }
    program = lines[0];
    arguments = lines[1];
    return true;
}

bool ReadProgramCommand(const mcPostPInfo& post, const std::string& fileName, const std::string& placeholder,
                        std::string& program, std::vector<std::string>& words)
{
    const std::string argumentsFile = (fs::path(post.path).parent_path() / fileName).string();
    std::string pattern;
    if (!ReadCommandArgumentsFile(argumentsFile, program, pattern))
        return Fail(mcFormatText("Failed to open file with command arguments for machine\n\n%s\n", {argumentsFile}));
    if (program.empty() || pattern.empty() || pattern.find(placeholder) == std::string::npos)
        return Fail(
            mcFormatText("File with command arguments for machine has incorrect format\n\n%s\n", {argumentsFile}));
    words = SplitCommandWords(pattern);
    return true;
}

void ReplaceInWords(std::vector<std::string>& words, const std::string& what, const std::string& with)
{
    for (std::string& word : words)
        for (size_t at = word.find(what); at != std::string::npos; at = word.find(what, at + with.size()))
            word.replace(at, what.size(), with);
}

bool OutputToFileViaExe(mcToolpathSaveRoutes& routes, const std::string& path, const mcPostPInfo* post, bool allVisible,
                        mcToolpathInfo* info, std::chrono::milliseconds wait)
{
    if (path.empty() || !post || !post->hasRunExeAfter || post->runExeAfter.empty())
        return Fail("Invalid arguments for OutputToFileViaExe()");
    const size_t bar = post->runExeAfter.find('|');
    if (bar == std::string::npos)
        return Fail("Invalid format for RUN_EXE_AFTER statement - no | after description");
    const fs::path ppFolder = fs::path(post->path).parent_path();
    std::string program;
    std::vector<std::string> words;
    if (!ReadProgramCommand(*post, post->runExeAfter.substr(bar + 1), "%1", program, words))
        return false;

    TemporaryFiles temporary;
    const bool viaResult =
        std::any_of(words.begin(), words.end(), [](const std::string& w) { return w.find("%2") != std::string::npos; });
    fs::path output = path, result;
    if (viaResult) {
        output = System::MakeTemporaryFile("pp");
        result = System::MakeTemporaryFile("pp");
        temporary.paths = {output, result};
        if (output.empty() || result.empty())
            return Fail(mcFormatText("Failed to execute program\n\n%s\n", {program}));
    }
    if (!routes.SaveToolpaths(output.string(), post, allVisible, info))
        return false;

    ReplaceInWords(words, "%1", output.string());
    if (viaResult)
        ReplaceInWords(words, "%2", result.string());
    const ChildProcessResult run = RunChildProcess(program, words, ppFolder, wait);
    if (run.status == ChildProcessResult::StartFailed)
        return Fail(mcFormatText("Failed to execute program\n\n%s\n", {program}));
    if (run.status == ChildProcessResult::TimedOut)
        return false; // the program was stopped: its result is not to be trusted
    if (!viaResult)
        return true;
    std::error_code ec;
    // The result file was made empty: a program that wrote nothing there left no result.
    if (!fs::is_regular_file(result, ec) || fs::file_size(result, ec) == 0 || ec)
        return Fail(mcFormatText("Failed to read ouptut from program in file\n\n%s\n", {result.string()}));
    if (!CopyOnto(result, path))
        return Fail(mcFormatText("Failed to copy output from program\n%s\nin file\n\n%s\nto\n%s\n",
                                 {program, result.string(), path}));
    return true;
}
