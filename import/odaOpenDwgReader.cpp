/*
 * Fills a layer manager with a DXF or DWG drawing and tells the caller why that failed when it
 * did. A DWG file is first turned into DXF text by a node child process, so both kinds meet in
 * ReadDxfText, which copies the layers, works out the unit scale and vectorises. The reader keeps
 * its outcome in members (reports, refused, cancelled, failure) that ReadDrawing resets. ReadFile
 * fetches them after the read to choose between silence, an error text and the question that leads
 * to a second, lenient read.
 */
#include "import/odaOpenDwgReader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "calc/models/NodeTools.h"
#include "document/KorvaneAppShell.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "import/ExSimpleView.h"
#include "import/OdGiConveyorGeometryDumper.h"
#include "import/PScriptImporters.h"
#include "import/odaAuditDialog.h"
#include "platform/ChildProcess.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "DxfDwgReader";
constexpr unsigned kTextNotConverted = 162;
constexpr int kDefaultDwgSeconds = 60;
constexpr const char* kDwgPackage = "@mlightcad/libredwg-web";
// The refusal's text when the string table lacks it.
constexpr const char* kBinaryDxfText =
    "Binary DXF files cannot be read here: save the drawing as ASCII DXF and import that.";

// Goes by the extension in any case, so "PLAN.DWG" counts; the contents are not looked at, and a
// file with another extension is read as DXF. The lambda takes unsigned char because tolower is
// undefined for negative values.
bool IsDwg(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".dwg";
}

} // namespace

void ReportKitAssertion(const std::string& expression, const std::string& file)
{
    ShowMessage("ODA Assertion Failed: " + expression + (file.empty() ? std::string() : "\nfile:  " + file));
}

bool odaOpenDwgReader::ImportLayers(const DxfDrawing& drawing, kcCadLayerManager& layers)
{
    for (const DxfLayer& record : drawing.layers) {
        // A name the manager already finds is skipped, so of two records with one name the first
        // gives the colour.
        if (record.name.empty() || layers.FindLayerByName(record.name))
            continue;
        auto layer = std::make_unique<kcCadLayer>(record.name);
        layer->SetColour(DxfLayerColour(record));
        layers.AddLayer(std::move(layer), -1);
    }
    return true;
}

bool odaOpenDwgReader::ReadDxfText(std::istream& in, kcCadLayerManager& layers, bool audit)
{
    DxfDrawing drawing;
    const DxfReadResult read = ReadDxfDrawing(in, audit, drawing, m_reports);
    // Marked as refused, not just failed, so that ReadFile shows this text instead of offering a
    // lenient read.
    if (read.status == DxfReadResult::Binary) {
        m_refused = true;
        m_refusal = LoadStringId(kTextBinaryDxf);
        if (m_refusal.empty())
            m_refusal = kBinaryDxfText;
        m_failure = "a binary DXF file";
        return false;
    }
    if (read.status != DxfReadResult::Read) {
        m_failure = read.why;
        return false;
    }
    ImportLayers(drawing, layers);
    const bool metric = IsMetric();
    // Both tolerances are nearly the same length: 0.00004 in x 25.4 is 0.001016 mm.
    const double deviation = metric ? 0.001 : 0.00004;
    // The drawing's units into the job's; a drawing that names none is taken as it is.
    const std::string jobUnits = metric ? "millimetres" : "inches";
    const double unit = DxfUnitMillimetres(drawing.units);
    double scale = 1.0;
    if (unit > 0.0) {
        // A drawing in centimetres (10 mm a unit) gets scale 10 in a metric job and 10 / 25.4,
        // about 0.3937, in an inch job.
        scale = metric ? unit : unit / kMillimetresPerInch;
        std::ostringstream line;
        // The default six digits would print 1 / 25.4 as 0.0393701; twelve give 0.0393700787402.
        line.precision(12);
        line << "Drawing units: " << DxfUnitName(drawing.units) << ", scaled by " << scale << " into " << jobUnits;
        // One of the two unit reports is added to a strict read as well. A lenient read that gets
        // this far therefore has something for ReadFile to show in the audit dialog.
        m_reports.push_back(odaAuditReport{false, line.str(), {}, {}, {}});
    } else {
        m_reports.push_back(
            odaAuditReport{false, "The drawing names no units: its lengths are taken as " + jobUnits, {}, {}, {}});
    }
    OdGiConveyorGeometryDumper dumper(layers);
    ExSimpleView view(drawing, dumper, deviation, audit, m_reports);
    // The scale has to be set before Update, which does the vectorising.
    view.SetDrawingScale(scale);
    if (!view.Update()) {
        m_failure = view.Failure();
        return false;
    }
    return true;
}

// Returns false in all cases so that callers can write "return Refuse(...)". The user's text names
// the path and the reason, while m_failure keeps the bare reason.
bool odaOpenDwgReader::Refuse(const std::string& path, const std::string& why)
{
    m_refused = true;
    std::string format = LoadStringId(kTextNotConverted);
    if (format.empty())
        format = "The file could not be converted: %s";
    m_refusal = mcFormatText(format, {path + ": " + why});
    m_failure = why;
    return false;
}

bool odaOpenDwgReader::ConvertDwg(const std::string& path, kcCadLayerManager& layers, bool audit)
{
    const fs::path tools = FindNodeToolsFolder(kDwgPackage);
    const fs::path script = FindResourceScript("dwg/readdwg.mjs");
    if (tools.empty() || script.empty())
        return Refuse(path, "the libredwg-web package for node is not installed.");
    std::error_code error;
    // An absolute path names the same file to the child whatever folder it runs in.
    const fs::path drawing = fs::absolute(path, error);
    if (error || !fs::is_regular_file(drawing, error))
        return Refuse(path, "the file cannot be opened.");
    const System::TemporaryFolderScope scratch("calvora-dwg-");
    if (scratch.path.empty())
        return Refuse(path, "no temporary folder could be made.");
    const fs::path out = scratch.path / "drawing.dxf";
    // A setting of zero or less becomes one second.
    const int seconds = std::max(1, ProfileGetInt(kSection, "ReadDwgSeconds", kDefaultDwgSeconds));
    // Declared outside the block so that the result outlives the progress window, which closes at
    // the brace, before any refusal or vectorising.
    ChildProcessResult run;
    {
        // node runs under a moving progress window whose Cancel ends it.
        uiProgressBar progress(ImportProgressTitle(path), true, true);
        const auto keepGoing = [&progress] {
            progress.StepProgress();
            return !progress.IsCancelled();
        };
        run = RunChildProcess("node", {script.string(), drawing.string(), out.string()}, scratch.path,
                              std::chrono::seconds(seconds), {{"NODE_PATH", (tools / "node_modules").string()}},
                              keepGoing, {kChildOutputLimit, kDwgConverterMemory});
    }
    // Handled here because the number of seconds is known here; ReadConverterAnswer has its own
    // wording for a caller without it.
    if (run.status == ChildProcessResult::TimedOut)
        return Refuse(path, "no answer within " + std::to_string(seconds) + " seconds.");
    // Stays empty unless node exited with 0, so a file left half written by a failed run is not
    // taken for a drawing.
    std::optional<std::string> text;
    if (run.status == ChildProcessResult::Exited && run.exitCode == 0) {
        std::ifstream file(out, std::ios::binary);
        if (file)
            text.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return ReadConverterAnswer(path, run, text ? &*text : nullptr, layers, audit);
}

bool odaOpenDwgReader::ReadConverterAnswer(const std::string& path, const ChildProcessResult& run,
                                           const std::string* dxfText, kcCadLayerManager& layers, bool audit)
{
    switch (run.status) {
    case ChildProcessResult::StartFailed: return Refuse(path, "node is not installed.");
    case ChildProcessResult::TimedOut: return Refuse(path, "no answer in time.");
    case ChildProcessResult::Cancelled:
        // Cancelling does not set m_refused: ReadFile then returns false with no error text and no
        // question.
        m_cancelled = true;
        m_failure = "cancelled";
        return false;
    case ChildProcessResult::TooMuchOutput:
        // The shift turns bytes into megabytes: 64 << 20 prints as 64.
        return Refuse(path, "the converter printed more than " + std::to_string(kChildOutputLimit >> 20) + " MB.");
    case ChildProcessResult::Signalled:
        return Refuse(path, "the converter was ended by signal " + std::to_string(run.signal) + ".");
    case ChildProcessResult::Exited: break;
    }
    // What node said is shown as text, its last lines only: a crash inside the WebAssembly module
    // can print anything.
    if (run.exitCode != 0) {
        const std::string why = PrintableLines(run.errors);
        return Refuse(path, why.empty() ? "the converter ended without a drawing." : why);
    }
    // Text of nothing but white space counts as no drawing, the same as a missing file.
    if (!dxfText || dxfText->find_first_not_of(" \t\r\n") == std::string::npos)
        return Refuse(path, "the converter ended without a drawing.");
    std::istringstream in(*dxfText);
    return ReadDxfText(in, layers, audit);
}

bool odaOpenDwgReader::ReadDrawing(const std::string& path, kcCadLayerManager* layers, bool audit)
{
    // Clears what an earlier read left, so one reader can be used again. An empty path or null
    // manager then fails with no reason recorded.
    m_reports.clear();
    m_refused = false;
    m_cancelled = false;
    m_refusal.clear();
    m_failure.clear();
    if (path.empty() || !layers)
        return false;
    if (IsDwg(path))
        return ConvertDwg(path, *layers, audit);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_failure = "the file cannot be opened";
        return false;
    }
    return ReadDxfText(in, *layers, audit);
}

bool odaDxfDwgImporter::ReadFile(const std::string& path, bool audit, unsigned questionTextId)
{
    kcCadLayerManager& layers = GetLayerManager();
    // The old layers go before the read, so a failed import leaves the manager empty instead of
    // restoring them.
    layers.DeleteAllLayers();
    m_error.clear();
    m_reports.clear();
    m_cancelled = false;
    odaIgnoreHatching = ProfileGetBool(kSection, "IgnoreHatching", odaIgnoreHatching);
    odaOpenDwgReader reader;
    bool read = false;
    try {
        read = reader.ReadDrawing(path, &layers, audit);
    } catch (...) {
        // An exception counts as an ordinary failed read. The reader lives outside the try, so
        // reports gathered before the throw can still be fetched.
        read = false;
    }
    m_reports = reader.GetReports();
    m_cancelled = reader.IsCancelled();
    if (!read) {
        // A read that failed midway may have added layers already.
        layers.DeleteAllLayers();
        if (m_cancelled)
            return false;
        if (reader.IsRefused()) {
            m_error = reader.GetRefusal();
            return false;
        }
        // The second call passes audit as true, which makes this condition false, so the recursion
        // goes one level deep. A questionTextId of 0 asks nothing.
        if (!audit && questionTextId != 0) {
            if (ShowMessageId(questionTextId, MB_YESNO | MB_ICONQUESTION) == IDYES)
                return ReadFile(path, true, questionTextId);
            return false;
        }
    }
    // A lenient read that failed without being refused gets here too: its reports are shown before
    // false is returned.
    if (audit && !m_reports.empty()) {
        odaAuditDialog dialog(m_reports);
        GetAppShell().RunModalDialog(dialog);
    }
    return read;
}
