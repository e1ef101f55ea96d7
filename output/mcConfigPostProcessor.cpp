#include "output/mcConfigPostProcessor.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <locale.h>

#include "foundation/files/utResource.h"
#include "foundation/ge/geUnits.h"
#include "foundation/params/utParameterList.h"
#include "foundation/text/utLineTokenizer.h"
#include "foundation/text/utMessages.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"

namespace {

constexpr std::string_view kSectionNames[mcConfigPostProcessor::SectionCount] = {
    "HEADER",
    "FOOTER",
    "TOOLCHANGE",
    "NEW_SEGMENT",
    "ROTARY_A_INDEX",
    "INITIAL_RAPID_MOVE",
    "FIRST_RAPID_MOVE",
    "RAPID_MOVE",
    "FIRST_PLUNGE_MOVE",
    "PLUNGE_MOVE",
    "FIRST_FEED_MOVE",
    "FEED_MOVE",
    "RETRACT_MOVE",
    "FEED_RATE_CHANGE",
    "FIRST_CW_ARC_MOVE",
    "CW_ARC_MOVE",
    "FIRST_CCW_ARC_MOVE",
    "CCW_ARC_MOVE",
    "DWELL_MOVE",
};

// The style the reader's messages are shown with.
constexpr unsigned kReadErrorStyle = 128;
// Buffered text goes to the file in pieces of about this size.
constexpr size_t kFlushSize = 64 * 1024;

const char* const kArcVariables[] = {
    "ARC_START_X_POSITION",
    "ARC_START_Y_POSITION",
    "ARC_MID_X_POSITION",
    "ARC_MID_Y_POSITION",
    "ARC_MID_X_INC_POSITION",
    "ARC_MID_Y_INC_POSITION",
    "ARC_CENTRE_I_INC_POSITION",
    "ARC_CENTRE_J_INC_POSITION",
    "ARC_CENTRE_I_ABS_POSITION",
    "ARC_CENTRE_J_ABS_POSITION",
    "ARC_RADIUS",
    "ARC_ANGLE",
};

// A leading decimal integer with an optional sign; text that is no number is 0. Kept within
// the range of int.
int LeadingSignedInt(const std::string& text)
{
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > 2000000000LL)
        value = 2000000000LL;
    if (value < -2000000000LL)
        value = -2000000000LL;
    return int(value);
}

const char* StatusText(int status)
{
    switch (status) {
    case utLineTokenizer::NoFileName: return "Invalid filename";
    case utLineTokenizer::CannotOpen: return "Failed to open file";
    case utLineTokenizer::OpenQuote: return "No closing quote found on line";
    case utLineTokenizer::OpenBracket: return "No closing bracket found on line";
    case utLineTokenizer::TooManyTokens: return "Too many tokens on line";
    default: return "Unknown parsing error";
    }
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

std::string FormatClock(std::time_t when, const char* format)
{
    std::tm local{};
    localtime_r(&when, &local);
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char buffer[128];
    size_t n =
        c ? strftime_l(buffer, sizeof buffer, format, &local, c) : std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

} // namespace

mcConfigPostProcessor::mcConfigPostProcessor(const std::string& path)
    : m_xVar(&m_vars.Number("X_POSITION")), m_yVar(&m_vars.Number("Y_POSITION")), m_zVar(&m_vars.Number("Z_POSITION")),
      m_aVar(&m_vars.Number("A_POSITION")), m_feedVar(&m_vars.Number("FEED_RATE")),
      m_lineVar(&m_vars.Number("LINE_NUMBER")), m_dwellVar(&m_vars.Number("DWELL_TIME"))
{
    for (size_t i = 0; i < m_arcVars.size(); ++i)
        m_arcVars[i] = &m_vars.Number(kArcVariables[i]);
    m_info = &m_current;
    m_path = path;
    m_loadFailed = !ReadFile(path);
    if (!m_loadFailed && m_substitute) {
        for (const auto& v : m_vars.All())
            if (!v->IsNumeric())
                static_cast<mcPP_MasterStringVariable&>(*v).SetSubstitution(*m_substitute);
    }
}

mcConfigPostProcessor::~mcConfigPostProcessor() = default; // an open file is dropped unwritten

// ---------------------------------------------------------------------------------------------
// Reading

void mcConfigPostProcessor::ReportError(const std::string& heading, const std::string& message,
                                        const utLineTokenizer* tok)
{
    std::string line = tok ? tok->GetLine() : std::string();
    if (line.size() > 256)
        line = "Text on line is too long - is file in correct format?";
    const std::string& shown = message.size() >= 1001 ? std::string("Error message too long") : message;
    std::string text = heading + "\n" + shown + "\nOn line " + std::to_string(tok ? tok->GetLineNumber() : 0) +
                       " of file\n" + m_path + "\n" + line;
    ShowMessage(text, kReadErrorStyle);
}

bool mcConfigPostProcessor::CheckCount(utLineTokenizer& tok, const char* name, int count)
{
    if (tok.GetTokenCount() != count) {
        ReportError(name, "Wrong number of tokens", &tok);
        return false;
    }
    if (tok.GetToken(1) != "=") {
        ReportError(name, "No = sign in correct position", &tok);
        return false;
    }
    return true;
}

bool mcConfigPostProcessor::CheckCountShowingUsage(utLineTokenizer& tok, const char* name, int count, const char* usage,
                                                   const char* example)
{
    if (tok.GetTokenCount() != count) {
        ReportError(name, "Wrong number of tokens", &tok);
        ReportError(usage, example, &tok);
        return false;
    }
    return CheckCount(tok, name, count);
}

bool mcConfigPostProcessor::ReadYesNo(utLineTokenizer& tok, const char* name, bool& value)
{
    if (!CheckCount(tok, name, 3))
        return false;
    const std::string& word = tok.GetToken(2);
    if (mcPPEqualNoCase(word, "YES"))
        value = true;
    else if (mcPPEqualNoCase(word, "NO"))
        value = false;
    else {
        ReportError(name, std::string(name) + " must be either YES or NO", &tok);
        return false;
    }
    return true;
}

bool mcConfigPostProcessor::ReadLineNumber(utLineTokenizer& tok, const char* name, int& value)
{
    if (!CheckCount(tok, name, 3))
        return false;
    long long v = 0;
    for (char c : tok.GetToken(2)) {
        if (c < '0' || c > '9') {
            ReportError(name, "Invalid integer", &tok);
            return false;
        }
        v = std::min(999999999LL, v * 10 + (c - '0'));
    }
    value = int(v);
    return true;
}

bool mcConfigPostProcessor::ParseLine(mcPP_Paragraph& paragraph, const std::string& text, utLineTokenizer* tok)
{
    if (text.size() > kMaxLineText) {
        if (tok)
            ReportError("line", "Line is too long: a section line and its line ending may hold at most 999 characters",
                        tok);
        return false;
    }
    mcPP_Line line;
    // At most a text before each variable and one after the last.
    line.Reserve(size_t(std::count(text.begin(), text.end(), '[')) * 2 + 1);
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            size_t end = text.find('[', i);
            if (end == std::string::npos)
                end = text.size();
            line.AddText(std::string_view(text).substr(i, end - i));
            i = end;
            continue;
        }
        size_t close = text.find(']', i + 1);
        if (close == std::string::npos) {
            if (tok)
                ReportError("line", "No closing ] for variable instance", tok);
            return false;
        }
        const std::string_view name = std::string_view(text).substr(i + 1, close - i - 1);
        i = close + 1;
        if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
            long code = 0;
            for (char c : name) {
                if (c < '0' || c > '9')
                    break;
                code = std::min(1000L, code * 10 + (c - '0'));
            }
            if (code < 1 || code > 255) {
                if (tok)
                    ReportError("line", "Invalid value for character constant", tok);
                return false;
            }
            line.AddChar(static_cast<unsigned char>(code));
            continue;
        }
        mcPP_MasterVariable* master = m_vars.FindByAlias(name);
        if (!master) {
            if (tok)
                ReportError(std::string(name), "Unknown variable name", tok);
            return false;
        }
        line.AddReference(master);
    }
    paragraph.Add(std::move(line));
    return true;
}

mcConfigPostProcessor::RenderResult mcConfigPostProcessor::RenderValue(const std::string& text, std::string& rendered,
                                                                       utLineTokenizer& tok)
{
    mcPP_Paragraph scratch("value");
    rendered.clear();
    if (!ParseLine(scratch, text, nullptr))
        return RenderUnsplit;
    scratch.Lines().front().Write(rendered, true, 0);
    if (rendered.size() > kMaxRenderedText) {
        ReportError("line", "Text is too long: a line ending or substitution text may hold at most 99 characters",
                    &tok);
        return RenderTooLong;
    }
    return RenderOk;
}

void mcConfigPostProcessor::ApplyWrapText()
{
    if (m_wrapText.empty() || m_wrapAxis == WrapNone)
        return;
    const char* names[2] = {m_wrapAxis == WrapX ? "X_POSITION" : "Y_POSITION",
                            m_wrapAxis == WrapX ? "X_HOME_POSITION" : "Y_HOME_POSITION"};
    std::string prefix = m_wrapText;
    const bool negate = prefix[0] == '-';
    if (prefix[0] == '-' || prefix[0] == '+')
        prefix.erase(0, 1);
    for (const char* name : names) {
        mcPP_MasterNumericVariable& v = m_vars.Number(name);
        v.SetPrefix(prefix);
        if (negate)
            v.SetScale(-v.GetScale());
    }
}

bool mcConfigPostProcessor::ReadFile(const std::string& path)
{
    utLineTokenizer tok(path, "|+#");
    if (path.empty() || tok.GetStatus() != utLineTokenizer::Ok) {
        ReportError("Configurable PP", "Failed to open file", nullptr);
        return false;
    }
    bool lineRead = false;
    for (;;) {
        if (!lineRead) {
            int status = tok.NextLine(true, true);
            if (status == utLineTokenizer::EndOfFile)
                break;
            if (status != utLineTokenizer::Ok) {
                ReportError("Config File", StatusText(status), &tok);
                return false;
            }
        }
        lineRead = false;
        if (!ReadStatement(tok, lineRead))
            return false;
    }
    const char* missing = !m_seenUnits             ? "No UNITS = directive found in file"
                          : !m_seenPostName        ? "No POST_NAME = directive found in file"
                          : !m_seenExtension       ? "No FILE_EXTENSION = directive found in file"
                          : !m_sections[FEED_MOVE] ? "No FEED_MOVE section found in file"
                                                   : nullptr;
    if (missing) {
        ReportError("Config File", missing, &tok);
        return false;
    }
    ApplyWrapText();
    return true;
}

bool mcConfigPostProcessor::ReadStatement(utLineTokenizer& tok, bool& lineRead)
{
    using PP = mcConfigPostProcessor;
    struct Statement {
        std::string_view keyword;
        StatementReader read;
    };
    static constexpr Statement kStatements[] = {
        {"POST_NAME", &PP::ReadPostName},
        {"FILE_EXTENSION", &PP::ReadFileExtension},
        {"UNITS", &PP::ReadUnits},
        {"LINE_ENDING", &PP::ReadLineEnding},
        {"LINE_NUMBER_START", &PP::ReadLineNumberOf<&PP::m_lineStart>},
        {"LINE_NUMBER_INCREMENT", &PP::ReadLineNumberOf<&PP::m_lineIncrement>},
        {"LINE_NUMBER_MAXIMUM", &PP::ReadLineNumberOf<&PP::m_lineMaximum>},
        {"VAR", &PP::ReadVar},
        {"BEGIN", &PP::ReadSection},
        {"SCRIPT", &PP::RefuseScript},
        {"PRINT_DIRECT", &PP::ReadYesNoOf<&PP::m_printDirect>},
        {"RAPID_PLUNGE_TO_STARTZ", &PP::ReadYesNoOf<&PP::m_rapidPlungeToStartZ>},
        {"SPINDLE_SPEED_RANGE", &PP::ReadSpindleSpeedRange},
        {"ROTARY_SUPPORT", &PP::ReadYesNoOf<&PP::m_rotarySupport>},
        {"ROTARY_WRAP_X", &PP::ReadRotaryWrap<WrapX>},
        {"ROTARY_WRAP_Y", &PP::ReadRotaryWrap<WrapY>},
        {"DIRECT_OUTPUT", &PP::ReadTextOf<&PP::m_directOutput>},
        {"TAPE_SPLITTING", &PP::ReadTapeSplitting},
        {"RUN_SCRIPT_AFTER", &PP::ReadRunScriptAfter},
        {"RUN_EXE_AFTER", &PP::ReadTextOf<&PP::m_runExeAfter>},
        {"SUBSTITUTE", &PP::ReadSubstitute},
    };
    const std::string& key = tok.GetToken(0);
    // Most keywords differ from the key in length, which is cheaper to compare than the letters.
    for (const Statement& statement : kStatements)
        if (key.size() == statement.keyword.size() && mcPPEqualNoCase(key, statement.keyword))
            return (this->*statement.read)(tok, statement.keyword.data(), lineRead);
    ReportError("Config File", "Unknown statement found in file", &tok);
    return false;
}

bool mcConfigPostProcessor::ReadPostName(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCount(tok, name, 3))
        return false;
    m_postName = tok.GetToken(2);
    m_vars.Text("POST_NAME").SetText(m_postName);
    m_seenPostName = true;
    return true;
}

bool mcConfigPostProcessor::ReadFileExtension(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCount(tok, name, 3))
        return false;
    m_fileExtension = tok.GetToken(2);
    m_seenExtension = true;
    return true;
}

bool mcConfigPostProcessor::ReadUnits(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCount(tok, name, 3))
        return false;
    const std::string& value = tok.GetToken(2);
    if (mcPPEqualNoCase(value, "MM"))
        m_outputInMM = true;
    else if (mcPPEqualNoCase(value, "INCHES"))
        m_outputInMM = false;
    else {
        ReportError(name, "Units must be either MM or INCHES", &tok);
        return false;
    }
    m_vars.Text("UNITS").SetText(Upper(value));
    m_seenUnits = true;
    return true;
}

bool mcConfigPostProcessor::ReadLineEnding(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCount(tok, name, 3))
        return false;
    // The text as written goes onto later section lines; the variable holds it rendered.
    m_lineEnding = tok.GetToken(2);
    std::string rendered;
    switch (RenderValue(m_lineEnding, rendered, tok)) {
    case RenderTooLong: return false;
    case RenderOk: m_vars.Text("LINE_ENDING").SetText(rendered); break;
    case RenderUnsplit: break; // later section lines carrying it fail to read
    }
    return true;
}

template <int mcConfigPostProcessor::*Field>
bool mcConfigPostProcessor::ReadLineNumberOf(utLineTokenizer& tok, const char* name, bool&)
{
    return ReadLineNumber(tok, name, this->*Field);
}

template <bool mcConfigPostProcessor::*Flag>
bool mcConfigPostProcessor::ReadYesNoOf(utLineTokenizer& tok, const char* name, bool&)
{
    return ReadYesNo(tok, name, this->*Flag);
}

template <std::string mcConfigPostProcessor::*Field>
bool mcConfigPostProcessor::ReadTextOf(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCount(tok, name, 3))
        return false;
    this->*Field = tok.GetToken(2);
    return true;
}

bool mcConfigPostProcessor::ReadVar(utLineTokenizer& tok, const char*, bool&)
{
    if (tok.GetTokenCount() != 4) {
        ReportError("VAR", "Wrong number of tokens", &tok);
        return false;
    }
    if (tok.GetToken(2) != "=") {
        ReportError("var", "No = sign in correct position", &tok);
        return false;
    }
    mcPP_MasterVariable* v = m_vars.FindByName(tok.GetToken(1));
    if (!v) {
        ReportError("var =", "Unknown variable name specified", &tok);
        return false;
    }
    if (!v->IsNumeric()) {
        ReportError("var =", "Format can not be specified for this variable", &tok);
        return false;
    }
    if (auto error = static_cast<mcPP_MasterNumericVariable&>(*v).SetFormat(tok.GetToken(3))) {
        ReportError("var =", *error, &tok);
        return false;
    }
    return true;
}

bool mcConfigPostProcessor::RefuseScript(utLineTokenizer&, const char*, bool&)
{
    return false; // such files are refused without a word
}

bool mcConfigPostProcessor::ReadSpindleSpeedRange(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCountShowingUsage(tok, name, 6, "SPINDLE_SPEED_RANGE must be 4 integers seperated by spaces",
                                "\ne.g.\n\n   SPINDLE_SPEED_RANGE = min_output_value max_output_value min_real_rpm "
                                "max_real_rpm\n"))
        return false;
    for (int i = 0; i < 4; ++i)
        m_spindleRange[i] = LeadingSignedInt(tok.GetToken(2 + i));
    if (m_spindleRange[0] >= m_spindleRange[1]) {
        ReportError(name, "Max output value must be greater than min output value", &tok);
        return false;
    }
    if (m_spindleRange[2] >= m_spindleRange[3]) {
        ReportError(name, "Max real rpm must be greater than min real rpm", &tok);
        return false;
    }
    m_spindleRangeOn = true;
    return true;
}

template <mcConfigPostProcessor::WrapAxis Axis>
bool mcConfigPostProcessor::ReadRotaryWrap(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCount(tok, name, 3))
        return false;
    const std::string& value = tok.GetToken(2);
    if (mcPPEqualNoCase(value, "NO"))
        return true;
    if (m_wrapAxis != WrapNone)
        ReportError(name, std::string(name) + " must be specified alone", &tok);
    m_wrapAxis = Axis;
    if (!mcPPEqualNoCase(value, "YES"))
        m_wrapText = value;
    return true;
}

bool mcConfigPostProcessor::ReadTapeSplitting(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCountShowingUsage(
            tok, name, 7, "TAPE_SPLITTING must be 2 integers seperated by spaces then a string, an integer and YES/NO",
            "\ne.g.\n\n   TAPE_SPLITTING = MAX_NUM_LINES LINE_TOL FILENAME_FORMAT START_INDEX INDEX_ON_FIRST_FILE\n"))
        return false;
    m_tapeMaximum = LeadingSignedInt(tok.GetToken(2));
    m_tapeTolerance = LeadingSignedInt(tok.GetToken(3));
    const char* error = nullptr;
    if (m_tapeTolerance > m_tapeMaximum / 2)
        error = "Max number of lines must be more than 2 * line tolerance";
    if (!error) {
        m_tapeFormat = tok.GetToken(4);
        if (m_tapeFormat.find("%s") == std::string::npos)
            error = "Filename Format fields does not contain %s for filename";
        else if (m_tapeFormat.find('d') == std::string::npos)
            error = "Filename Format fields does not contain %d for file number";
    }
    if (!error) {
        m_tapeFirstIndex = LeadingSignedInt(tok.GetToken(5));
        if (m_tapeFirstIndex < 0 || m_tapeFirstIndex > 999)
            error = "Invalid index for first file index";
    }
    if (!error) {
        const std::string& yesNo = tok.GetToken(6);
        if (mcPPEqualNoCase(yesNo, "YES"))
            m_indexOnFirstFile = true;
        else if (mcPPEqualNoCase(yesNo, "NO"))
            m_indexOnFirstFile = false;
        else
            error = "INDEX_ON_FIRST_FILE field must be either YES or NO";
    }
    if (!error && (m_tapeMaximum < 600 || m_tapeMaximum - m_tapeTolerance < 600))
        error = "Minimum nunber of lines supported before spliting is 600";
    if (error) {
        ReportError(name, error, &tok);
        return false;
    }
    return true;
}

bool mcConfigPostProcessor::ReadRunScriptAfter(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCountShowingUsage(tok, name, 3, "RUN_SCRIPT_AFTER must be a single string specifying the script name",
                                "\ne.g.\n\n   RUN_SCRIPT_AFTER = \"CreateFileList.Lua\"\n"))
        return false;
    m_runScriptAfter = tok.GetToken(2);
    return true;
}

bool mcConfigPostProcessor::ReadSubstitute(utLineTokenizer& tok, const char* name, bool&)
{
    if (!CheckCount(tok, name, 3))
        return false;
    const std::string& value = tok.GetToken(2);
    std::string pairs;
    switch (RenderValue(value, pairs, tok)) {
    case RenderTooLong: return false;
    case RenderOk: break;
    case RenderUnsplit: pairs = value; break;
    }
    if (pairs.size() % 2 != 0) {
        ReportError("TRANSLATION", "the translation string must consist of pairs of characters", &tok);
        m_substitute.reset();
        m_vars.Text("SUBSTITUTE").SetText(std::nullopt);
        return false;
    }
    m_substitute = pairs;
    m_vars.Text("SUBSTITUTE").SetText(pairs);
    return true;
}

bool mcConfigPostProcessor::ReadSection(utLineTokenizer& tok, const char*, bool& lineRead)
{
    if (tok.GetTokenCount() != 2) {
        ReportError("BEGIN", "Wrong number of tokens", &tok);
        return false;
    }
    int section = -1;
    const std::string& name = tok.GetToken(1);
    for (int i = 0; i < SectionCount && section < 0; ++i)
        if (mcPPEqualNoCase(name, kSectionNames[i]))
            section = i;
    if (section < 0) {
        ReportError("begin", "Unknown section name for begin", &tok);
        return false;
    }
    auto paragraph = std::make_unique<mcPP_Paragraph>(std::string(kSectionNames[section]));
    bool ok = true;
    for (;;) {
        int status = tok.NextLine(true, true);
        if (status == utLineTokenizer::EndOfFile)
            break;
        if (status != utLineTokenizer::Ok) {
            ReportError("Config File", StatusText(status), &tok);
            ok = false;
            break;
        }
        if (tok.GetTokenCount() == 1) {
            m_lineText.assign(tok.GetToken(0)).append(m_lineEnding);
            if (!ParseLine(*paragraph, m_lineText, &tok)) {
                ok = false;
                break;
            }
            continue;
        }
        if (mcPPEqualNoCase(tok.GetToken(0), "begin")) {
            lineRead = true;
            break;
        }
        ReportError("begin", "Expected 'begin SECTION' to terminate current section", &tok);
        ok = false;
        break;
    }
    if (!ok)
        return false;
    m_sections[size_t(section)] = std::move(paragraph);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool mcConfigPostProcessor::Supports(int32_t feature)
{
    switch (feature) {
    case ofToolChange: return bool(m_sections[TOOLCHANGE]);
    case ofArcs: return m_wrapAxis == WrapNone && m_sections[CW_ARC_MOVE] && m_sections[CCW_ARC_MOVE];
    case ofPrintDirect: return m_printDirect;
    case ofRotary: return m_rotarySupport;
    case ofWrapX: return m_wrapAxis == WrapX;
    case ofWrapY: return m_wrapAxis == WrapY;
    case ofRotaryIndex: return bool(m_sections[ROTARY_A_INDEX]);
    case ofDirectOutput: return !m_directOutput.empty();
    case ofRapidPlungeToStartZ: return m_rapidPlungeToStartZ;
    case ofTapeSplitting: return m_tapeMaximum > 0;
    case ofRunExeAfter: return !m_runExeAfter.empty();
    default: return false;
    }
}

double mcConfigPostProcessor::MapSpindleSpeed(double speed) const
{
    if (!m_spindleRangeOn || speed <= 0)
        return speed;
    const double outLow = m_spindleRange[0], outHigh = m_spindleRange[1];
    const double realLow = m_spindleRange[2], realHigh = m_spindleRange[3];
    if (speed <= realLow)
        return outLow;
    if (speed >= realHigh)
        return outHigh;
    double mapped = std::trunc(outLow + (speed - realLow) / (realHigh - realLow) * (outHigh - outLow) + 0.5);
    return std::min(mapped, outHigh);
}

double mcConfigPostProcessor::Length(double jobValue) const
{
    // The factor is held in single precision, as machine files written before expect.
    if (m_current.m_jobInMM == m_outputInMM)
        return jobValue;
    return m_outputInMM ? double(float(jobValue) * kMillimetresPerInchFloat)
                        : double(float(jobValue) / kMillimetresPerInchFloat);
}

double mcConfigPostProcessor::WrapXY(double value, bool isWrapped) const
{
    if (isWrapped && m_circumference > 0.0001)
        return value / m_circumference * 360.0;
    return value;
}

void mcConfigPostProcessor::SetToolpathValues(bool fileStart)
{
    const mcToolData& tool = m_current.m_toolData;
    const mcToolpathPosData& pos = m_current.m_posData;
    const bool wrapX = m_wrapAxis == WrapX && m_circumference > 0.0001;
    const bool wrapY = m_wrapAxis == WrapY && m_circumference > 0.0001;
    const double zOffset = m_wrapAxis != WrapNone ? m_wrapZOffset : 0.0;

    m_vars.Number("SPINDLE_SPEED").SetValue(MapSpindleSpeed(tool.m_spindleSpeed));
    m_vars.Number("PLUNGE_RATE").SetValue(ConvertRate(tool.m_plungeRate));
    m_feedVar->SetValue(ConvertRate(tool.m_feedRate));
    m_vars.Number("CUT_RATE").SetValue(ConvertRate(tool.m_feedRate));
    if (fileStart)
        m_lineVar->SetValue(m_lineStart);

    const double home[4] = {WrapXY(Length(pos.GetHomeX()), wrapX), WrapXY(Length(pos.GetHomeY()), wrapY),
                            Length(pos.GetHomeZ()) + zOffset, pos.GetHomeA()};
    const char* names[4] = {"X_POSITION", "Y_POSITION", "Z_POSITION", "A_POSITION"};
    const char* homes[4] = {"X_HOME_POSITION", "Y_HOME_POSITION", "Z_HOME_POSITION", "A_HOME_POSITION"};
    for (int i = 0; i < 4; ++i) {
        m_vars.Number(names[i]).SetValue(home[i]);
        m_vars.Number(homes[i]).SetValue(home[i]);
    }
    m_vars.Number("SAFE_Z_HEIGHT").SetValue(Length(pos.GetSafeZ()) + zOffset);
    m_vars.Number("DWELL_TIME").SetValue(0);
    for (const char* name : kArcVariables)
        m_vars.Number(name).SetValue(0);

    const char* mins[3] = {"X_MIN", "Y_MIN", "Z_MIN"};
    const char* maxs[3] = {"X_MAX", "Y_MAX", "Z_MAX"};
    const char* lengths[3] = {"X_LENGTH", "Y_LENGTH", "Z_LENGTH"};
    for (int i = 0; i < 3; ++i) {
        const double low = Length(m_current.m_materialMin[i]), high = Length(m_current.m_materialMax[i]);
        m_vars.Number(mins[i]).SetValue(low);
        m_vars.Number(maxs[i]).SetValue(high);
        m_vars.Number(lengths[i]).SetValue(high - low);
    }
    m_vars.Number("WRAP_DIAMETER").SetValue(Length(m_current.m_wrapDiameter));

    m_vars.Number("TOOL_NUMBER").SetValue(tool.m_toolNumber);
    m_vars.Number("PREVIOUS_TOOL_NUMBER").SetValue(tool.m_toolNumber);
    m_vars.Text("TOOL_NAME").SetText(tool.GetName() ? std::optional<std::string_view>(*tool.GetName()) : std::nullopt);
    m_vars.Text("TOOL_NOTES").SetText(tool.m_notes);
    m_vars.Text("TOOLPATH_NAME")
        .SetText(m_current.m_toolpathName ? std::optional<std::string_view>(*m_current.m_toolpathName) : std::nullopt);
    m_vars.Text("TOOLPATH_NOTES")
        .SetText(m_current.m_notes ? std::optional<std::string_view>(*m_current.m_notes) : std::nullopt);

    if (fileStart && m_current.m_fileName) {
        const std::filesystem::path path(*m_current.m_fileName);
        const std::string stem = path.stem().string(), extension = path.extension().string();
        const std::string folder = path.parent_path().string();
        const std::string nameExt = path.filename().string();
        m_vars.Text("TOOLPATH_PATHNAME").SetText(*m_current.m_fileName);
        m_vars.Text("TOOLPATH_FILENAME").SetText(stem);
        m_vars.Text("TOOLPATH_DIR").SetText(folder);
        m_vars.Text("TOOLPATH_EXTENSION").SetText(extension);
        if (m_parameters) {
            const int n = m_filesBefore + 1;
            m_parameters->SetInt("ppNumFilesOutput", n);
            if (n == 1) {
                m_parameters->SetString("ppBaseName", stem);
                m_parameters->SetString("ppFileExtension", extension);
                m_parameters->SetString("ppFirstFileOutput", nameExt);
                m_parameters->SetString("ppOutputDirectory", folder);
            }
            m_parameters->SetString("ppLastFileOutput", nameExt);
            m_parameters->SetString("ppFilePathOutput_" + std::to_string(n), *m_current.m_fileName);
            m_parameters->SetString("ppFileNameOutput_" + std::to_string(n), nameExt);
        }
    }

    const mcMaterialBlock& block = m_current.m_materialBlock;
    static const char* const zOrigins[3] = {"Material Surface", "Center of Material", "Table Surface"};
    static const char* const xyOrigins[5] = {"Bottom Left Corner", "Bottom Right Corner", "Top Right Corner",
                                             "Top Left Corner", "Center"};
    const int z = block.GetZOrigin(), xy = block.GetXYOrigin();
    m_vars.Text("Z_ORIGIN").SetText(m_wrapAxis != WrapNone ? "Rotary Center Line" : z >= 0 && z < 3 ? zOrigins[z] : "");
    m_vars.Text("XY_ORIGIN").SetText(xy >= 0 && xy < 5 ? xyOrigins[xy] : "");
    const gePoint2 origin = block.GetXYOriginPoint();
    m_vars.Number("X_ORIGIN_POS").SetValue(Length(origin.x));
    m_vars.Number("Y_ORIGIN_POS").SetValue(Length(origin.y));

    m_movesInToolpath = 0;
    Publish();
    if (m_toolpathsBegun == 1)
        PublishFirstToolpath();
}

void mcConfigPostProcessor::Publish()
{
    if (!m_parameters)
        return;
    const int t = m_toolpathsBegun;
    const std::string n = std::to_string(t);
    const mcToolData& tool = m_current.m_toolData;
    m_parameters->SetInt("ppNumToolpathsOutput", t);
    m_parameters->SetString("ppToolpathName_" + n, m_current.m_toolpathName.value_or(""));
    m_parameters->SetString("ppToolpathNotes_" + n, m_current.m_notes.value_or(""));
    m_parameters->SetInt("ppToolpathToolNo_" + n, tool.m_toolNumber);
    m_parameters->SetInt("ppToolpathPrevToolNo_" + n, int32_t(t == 1 ? tool.m_toolNumber : m_previousToolpathTool));
    m_parameters->SetString("ppToolpathToolName_" + n, tool.GetName().value_or(""));
    m_parameters->SetDouble("ppToolpathSpindleSpeed_" + n, m_vars.Number("SPINDLE_SPEED").GetValue());
    m_parameters->SetDouble("ppToolpathPlungeRate_" + n, m_vars.Number("PLUNGE_RATE").GetValue());
    m_parameters->SetDouble("ppToolpathFeedRate_" + n, m_vars.Number("CUT_RATE").GetValue());
}

void mcConfigPostProcessor::PublishFirstToolpath()
{
    if (!m_parameters)
        return;
    const std::pair<const char*, const char*> numbers[] = {
        {"ppHomePositionX", "X_HOME_POSITION"},
        {"ppHomePositionY", "Y_HOME_POSITION"},
        {"ppHomePositionZ", "Z_HOME_POSITION"},
        {"ppHomePositionA", "A_HOME_POSITION"},
        {"ppSafeZ", "SAFE_Z_HEIGHT"},
        {"ppMaterialXOriginPos", "X_ORIGIN_POS"},
        {"ppMaterialYOriginPos", "Y_ORIGIN_POS"},
        {"ppMaterialMinX", "X_MIN"},
        {"ppMaterialMinY", "Y_MIN"},
        {"ppMaterialMinZ", "Z_MIN"},
        {"ppMaterialMaxX", "X_MAX"},
        {"ppMaterialMaxY", "Y_MAX"},
        {"ppMaterialMaxZ", "Z_MAX"},
        {"ppMaterialLengthX", "X_LENGTH"},
        {"ppMaterialLengthY", "Y_LENGTH"},
        {"ppMaterialLengthZ", "Z_LENGTH"},
        {"ppWrapDiameter", "WRAP_DIAMETER"},
    };
    for (const auto& [key, name] : numbers)
        m_parameters->SetDouble(key, m_vars.Number(name).GetValue());
    m_parameters->SetString("ppMaterialZOrigin", m_vars.Text("Z_ORIGIN").GetValue());
    m_parameters->SetString("ppMaterialXYOrigin", m_vars.Text("XY_ORIGIN").GetValue());
    m_parameters->SetInt("ppWrapAxis", m_wrapAxis);
    m_parameters->SetDouble("ppWrapZOffset", m_wrapAxis != WrapNone ? m_wrapZOffset : Length(m_current.m_wrapZOffset));
    m_parameters->SetString("ppOutputUnits", m_outputInMM ? "MM" : "INCHES");
    m_parameters->SetString("ppJobUnits", m_current.m_jobInMM ? "MM" : "INCHES");
}

bool mcConfigPostProcessor::Fail(const std::string& message)
{
    ShowMessage(message, MB_OK);
    m_runFailed = true;
    return false;
}

bool mcConfigPostProcessor::Flush()
{
    if (!m_file) {
        m_buffer.clear();
        return false;
    }
    try {
        if (!m_buffer.empty())
            m_file->Stream().Write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return true;
    } catch (...) {
        // A full disk or a failed write: the run cannot give a whole file.
        m_buffer.clear();
        m_runFailed = true;
        return false;
    }
}

bool mcConfigPostProcessor::WriteSection(int section)
{
    mcPP_Paragraph* paragraph = GetSection(section);
    if (!paragraph)
        return true;
    for (mcPP_Line& line : paragraph->Lines()) {
        if (line.GetStopText())
            return false;
        const int repeats = line.GetRepeatCount();
        for (int r = 0; r < repeats; ++r) {
            line.Write(m_buffer, false, r);
            ++m_linesInFile;
            double next = m_lineVar->GetValue() + m_lineIncrement;
            if (next > m_lineMaximum)
                next = m_lineStart;
            m_lineVar->SetValue(next);
        }
    }
    if (m_buffer.size() >= kFlushSize)
        return Flush();
    return !m_runFailed;
}

bool mcConfigPostProcessor::OpenFile(const std::string& path)
{
    if (m_file)
        return false;
    auto file = std::make_unique<AtomicFile>(path);
    if (!file->Open())
        return false;
    m_file = std::move(file);
    m_buffer.clear();
    m_current.SetFileName(path);
    if (m_wrapAxis != WrapNone) {
        m_circumference = M_PI * Length(m_current.m_wrapDiameter);
        m_wrapZOffset = Length(m_current.m_wrapZOffset);
    }
    SetToolpathValues(true);
    m_previousKind = 7;
    m_kind = 9;
    for (auto& text : m_lastText)
        text.clear();
    bool result = true;
    if (m_sections[HEADER])
        result = WriteSection(HEADER);
    if (result && std::fabs(m_vars.Number("A_HOME_POSITION").GetValue()) > 0.001 && m_sections[ROTARY_A_INDEX])
        result = WriteSection(ROTARY_A_INDEX);
    return result;
}

bool mcConfigPostProcessor::CloseFile(bool writeFooter, bool last)
{
    if (!m_file)
        return true;
    bool result = !writeFooter || WriteSection(FOOTER);
    result = Flush() && result && !m_runFailed && m_file->Finish();
    if (result)
        m_finishedParts.push_back(std::move(m_file));
    for (size_t i = 0; result && last && i < m_finishedParts.size(); ++i)
        result = m_finishedParts[i]->Commit();
    if (!result) {
        m_runFailed = true;
        AbandonFiles();
    } else if (last) {
        m_finishedParts.clear();
    }
    return result;
}

void mcConfigPostProcessor::AbandonFiles()
{
    if (m_file)
        m_file->Abandon();
    m_file.reset();
    m_finishedParts.clear(); // each removes its temporary file
}

bool mcConfigPostProcessor::Begin(mcToolpathInfo* info, mcToolpath*, utParameterList* parameters)
{
    if (m_loadFailed || !info || !info->m_fileName || info->m_fileName->empty())
        return false;
    m_current.CopyFrom(*info);
    m_outputPath = *info->m_fileName;
    m_parameters = parameters;
    if (parameters) {
        m_vars.Text("FILE_NOTES").SetText(parameters->GetString("Notes", "", false));
        const std::pair<const char*, const char*> texts[] = {{"FILE_NAME", "FileName"},
                                                             {"FILE_PATHNAME", "FilePath"},
                                                             {"TOOLS_USED", "ppToolsUsed"},
                                                             {"TOOLPATHS_OUTPUT", "ppToolpathsOutput"}};
        for (const auto& [name, key] : texts)
            if (parameters->Exists(key, utParameter::String))
                m_vars.Text(name).SetText(parameters->GetString(key, "", false));
    } else {
        m_vars.Text("FILE_NOTES").SetText("");
    }
    const std::time_t now = m_clock ? m_clock() : std::time(nullptr);
    m_vars.Text("DATE").SetText(FormatClock(now, "%A, %B %d, %Y"));
    m_vars.Text("TIME").SetText(FormatClock(now, "%I:%M %p"));

    m_toolpathsBegun = 1;
    m_previousToolpathTool = m_current.m_toolData.m_toolNumber;
    std::string path = m_outputPath;
    if (m_tapeMaximum > 0 && m_indexOnFirstFile) {
        if (m_parameters)
            m_parameters->SetBool("ppRenamedFirstFile", true);
        auto name = MakeSplitFileName(m_outputPath, m_tapeFormat, 0);
        if (!name)
            return Fail("ERROR: Failed to create new file pathname for initial file segment");
        path = *name;
    }
    if (!OpenFile(path)) {
        m_runFailed = true;
        return false;
    }
    return true;
}

int mcConfigPostProcessor::StartToolpath(mcToolpathInfo* info)
{
    if (!info || !m_file)
        return false;
    ++m_toolpathsBegun;
    const double previousTool = m_vars.Number("TOOL_NUMBER").GetValue();
    const double previousHomeA = m_vars.Number("A_HOME_POSITION").GetValue();
    m_previousToolpathTool = previousTool;
    const std::optional<std::string> fileName = m_current.m_fileName;
    m_current.CopyFrom(*info);
    m_current.m_fileName = fileName;
    SetToolpathValues(false);
    m_vars.Number("PREVIOUS_TOOL_NUMBER").SetValue(previousTool);
    for (const char* name :
         {"X_POSITION", "Y_POSITION", "Z_POSITION", "A_POSITION", "SPINDLE_SPEED", "CUT_RATE", "TOOL_NUMBER"})
        m_vars.Number(name).ForceOutput();
    for (int i = 0; i < 10; ++i)
        m_vars.Number(kArcVariables[i]).ForceOutput();
    m_previousKind = m_kind = 9;
    for (auto& text : m_lastText)
        text.clear();

    int result = true;
    const bool toolChanged = previousTool != m_vars.Number("TOOL_NUMBER").GetValue();
    if (m_sections[TOOLCHANGE]) {
        if (toolChanged) {
            result = WriteSection(TOOLCHANGE);
            m_previousKind = 8;
        }
    } else if (toolChanged) {
        result = false;
    }
    mcPP_MasterNumericVariable& homeA = m_vars.Number("A_HOME_POSITION");
    const double newHomeA = m_current.m_posData.GetHomeA();
    if (std::fabs(newHomeA - previousHomeA) > 0.001) {
        if (m_sections[ROTARY_A_INDEX]) {
            homeA.SetValue(newHomeA);
            homeA.ForceOutput();
            result = WriteSection(ROTARY_A_INDEX);
        } else {
            // Writing on would cut the next toolpath at the wrong angle: the run fails.
            ShowMessage("ERROR: Attempt to output indexed file through non-indexed PP", kReadErrorStyle);
            m_runFailed = true;
            result = false;
        }
    }
    if (m_sections[NEW_SEGMENT])
        result = WriteSection(NEW_SEGMENT);
    return result;
}

bool mcConfigPostProcessor::PositionChanged()
{
    if (m_movesInToolpath == 0)
        return true;
    mcPP_MasterNumericVariable* axes[4] = {m_xVar, m_yVar, m_zVar, m_aVar};
    for (int i = 0; i < 4; ++i) {
        bool changed;
        if (axes[i]->PeekText(changed) != m_lastText[i])
            return true;
    }
    return false;
}

bool mcConfigPostProcessor::HasDigit1To9(mcPP_MasterNumericVariable& v)
{
    bool changed;
    const std::string& text = v.PeekText(changed);
    return text.find_first_of("123456789") != std::string::npos;
}

bool mcConfigPostProcessor::ArcIsValid()
{
    if (m_movesInToolpath == 0)
        return true;
    bool changed;
    const std::string& ci = m_arcVars[8]->PeekText(changed);
    const std::string& cj = m_arcVars[9]->PeekText(changed);
    if (m_lastText[0] == ci && m_lastText[1] == cj)
        return false;
    if (m_xVar->PeekText(changed) == ci && m_yVar->PeekText(changed) == cj)
        return false;
    return (HasDigit1To9(*m_arcVars[6]) || HasDigit1To9(*m_arcVars[7])) && ArcIsRoundAsWritten();
}

// Whether the control can follow the arc as its numbers are written. It takes the written start
// plus the written I and J for the centre, and refuses the arc when that centre lies unequally far
// from the written start and end, or within about a last decimal of either (LinuxCNC's "zero
// radius"). A true arc's written radii differ by rounding alone: the start, the end and the centre
// each within half a last decimal per axis, the centre counting for both radii. A wider difference
// (a centre that sat on the start, an end elsewhere) or a radius of one last decimal or less goes
// out as a feed.
bool mcConfigPostProcessor::ArcIsRoundAsWritten()
{
    mcPP_MasterNumericVariable &i = *m_arcVars[6], &j = *m_arcVars[7];
    const double sx = m_xVar->WrittenValue(m_arcVars[0]->GetValue());
    const double sy = m_yVar->WrittenValue(m_arcVars[1]->GetValue());
    const double ci = i.WrittenValue(i.GetValue()), cj = j.WrittenValue(j.GetValue());
    const double ex = m_xVar->WrittenValue(m_xVar->GetValue()), ey = m_yVar->WrittenValue(m_yVar->GetValue());
    const double toStart = std::hypot(ci, cj), toEnd = std::hypot(ex - sx - ci, ey - sy - cj);
    const double digit = std::max({m_xVar->LastDigit(), m_yVar->LastDigit(), i.LastDigit(), j.LastDigit()});
    const double rounding =
        std::hypot(i.LastDigit(), j.LastDigit()) + std::hypot(m_xVar->LastDigit(), m_yVar->LastDigit());
    // A little room for the doubles' own rounding, far below a decimal.
    const double slack = 1e-6 * digit;
    return toStart > digit + slack && toEnd > digit + slack && std::fabs(toStart - toEnd) <= rounding + slack;
}

bool mcConfigPostProcessor::WriteAsFeed()
{
    const int saved = m_kind;
    m_kind = 1;
    bool result = WriteSection(m_previousKind != 1 && m_sections[FIRST_FEED_MOVE] ? FIRST_FEED_MOVE : FEED_MOVE);
    m_kind = saved;
    return result;
}

bool mcConfigPostProcessor::WriteMoveSection(int kind)
{
    const bool first = m_kind != m_previousKind;
    switch (kind) {
    case omRapid:
        if (first && (m_previousKind == 7 || m_previousKind == 8) && m_sections[INITIAL_RAPID_MOVE])
            return WriteSection(INITIAL_RAPID_MOVE);
        if (first && m_sections[FIRST_RAPID_MOVE])
            return WriteSection(FIRST_RAPID_MOVE);
        if (m_sections[RAPID_MOVE])
            return WriteSection(RAPID_MOVE);
        m_kind = 1;
        return WriteSection(m_kind != m_previousKind && m_sections[FIRST_FEED_MOVE] ? FIRST_FEED_MOVE : FEED_MOVE);
    case omFeed: return WriteSection(first && m_sections[FIRST_FEED_MOVE] ? FIRST_FEED_MOVE : FEED_MOVE);
    case omArcClockwise:
    case omArcAntiClockwise: {
        const bool cw = kind == omArcClockwise;
        const int firstSection = cw ? FIRST_CW_ARC_MOVE : FIRST_CCW_ARC_MOVE;
        const int section = cw ? CW_ARC_MOVE : CCW_ARC_MOVE;
        if (ArcIsValid() && m_sections[size_t(section)])
            return WriteSection(first && m_sections[size_t(firstSection)] ? firstSection : section);
        m_kind = 1;
        return WriteSection(m_kind != m_previousKind && m_sections[FIRST_FEED_MOVE] ? FIRST_FEED_MOVE : FEED_MOVE);
    }
    case omPlunge:
        if (first && m_sections[FIRST_PLUNGE_MOVE])
            return WriteSection(FIRST_PLUNGE_MOVE);
        if (m_sections[PLUNGE_MOVE])
            return WriteSection(PLUNGE_MOVE);
        if (m_sections[FIRST_FEED_MOVE])
            return WriteSection(FIRST_FEED_MOVE);
        return WriteAsFeed();
    case omRetract:
        if (m_sections[RETRACT_MOVE])
            return WriteSection(RETRACT_MOVE);
        m_kind = 0;
        {
            bool result = WriteMoveSection(omRapid);
            m_kind = 5;
            return result;
        }
    default: return false;
    }
}

bool mcConfigPostProcessor::Move(const mcOutputMove& move, bool firstRapid, const mcTool*)
{
    if (m_runFailed || !m_file)
        return false;
    return MoveBody(move, firstRapid);
}

bool mcConfigPostProcessor::MoveBody(const mcOutputMove& move, bool firstRapid)
{
    const double previous[3] = {m_lastJob[0], m_lastJob[1], m_lastJob[2]};
    const bool wrapX = m_wrapAxis == WrapX && m_circumference > 0.0001;
    const bool wrapY = m_wrapAxis == WrapY && m_circumference > 0.0001;
    const double zOffset = m_wrapAxis != WrapNone ? m_wrapZOffset : 0.0;

    m_xVar->SetValue(WrapXY(Length(move.x), wrapX));
    m_yVar->SetValue(WrapXY(Length(move.y), wrapY));
    m_zVar->SetValue(Length(move.z) + zOffset);
    m_aVar->SetValue(move.a);
    if (firstRapid) {
        m_xVar->ForceOutput();
        m_yVar->ForceOutput();
        m_zVar->ForceOutput();
        m_aVar->ForceOutput();
    }
    if (move.kind == omArcClockwise || move.kind == omArcAntiClockwise) {
        const double sx = Length(move.arcStartX), sy = Length(move.arcStartY);
        const double mx = Length(move.arcMidX), my = Length(move.arcMidY);
        const double cx = Length(move.arcCentreX), cy = Length(move.arcCentreY);
        // The increments count from where the machine stands: the start as X and Y wrote it.
        // From the exact start, the rounding of both would add up and put the centre up to a whole
        // last decimal off.
        const double wx = m_xVar->WrittenValue(sx), wy = m_yVar->WrittenValue(sy);
        const double values[12] = {sx,
                                   sy,
                                   mx,
                                   my,
                                   mx - wx,
                                   my - wy,
                                   cx - wx,
                                   cy - wy,
                                   cx,
                                   cy,
                                   std::fabs(Length(move.arcRadius)),
                                   std::fabs(move.arcSweep)};
        for (size_t i = 0; i < m_arcVars.size(); ++i)
            m_arcVars[i]->SetValue(values[i]);
    }
    m_dwellVar->SetValue(move.kind == omDwell ? move.dwell : 0.0);

    if (m_tapeMaximum > 0 && m_splitting) {
        const bool split = (move.kind == omRapid && m_linesInFile > m_tapeMaximum - m_tapeTolerance) ||
                           (move.kind != omRetract && m_linesInFile >= m_tapeMaximum);
        if (split) {
            return SplitFile(move, previous);
        }
    }

    m_kind = move.kind;
    const double feedBefore = m_feedVar->GetValue();
    const double toolFeed = ConvertRate(m_current.m_toolData.m_feedRate);
    double feed = toolFeed;
    if (move.kind == omRapid || move.kind == omRetract)
        feed = 2.0 * toolFeed;
    else if (move.kind == omPlunge)
        feed = ConvertRate(m_current.m_toolData.m_plungeRate);
    bool feedChanged = false, feedChangeWritten = false;
    if (move.kind <= omRetract) {
        m_feedVar->SetValue(feed);
        feedChanged = feed != feedBefore;
        if (feedChanged && m_sections[FEED_RATE_CHANGE]) {
            feedChangeWritten = true;
            if (!WriteSection(FEED_RATE_CHANGE)) {
                m_runFailed = true;
                return false;
            }
        }
    }

    bool result = true, written = false;
    if (move.kind == omDwell) {
        if (m_sections[DWELL_MOVE])
            result = WriteSection(DWELL_MOVE);
        ++m_movesInToolpath;
        m_previousKind = omDwell;
    } else if (move.kind >= omRapid && move.kind <= omRetract) {
        if (PositionChanged()) {
            result = WriteMoveSection(move.kind);
            written = true;
        }
        ++m_movesInToolpath;
        if (written)
            m_previousKind = m_kind;
        else if (!feedChangeWritten && feedChanged)
            m_feedVar->SetValue(feedBefore);
        m_kind = move.kind;
    } else {
        if (move.kind == 10 || move.kind == 11)
            m_previousKind = move.kind;
        return false;
    }
    mcPP_MasterNumericVariable* axes[4] = {m_xVar, m_yVar, m_zVar, m_aVar};
    for (int i = 0; i < 4; ++i) {
        bool changed;
        m_lastText[i] = axes[i]->PeekText(changed);
    }
    m_lastJob[0] = move.x;
    m_lastJob[1] = move.y;
    m_lastJob[2] = move.z;
    if (!result)
        m_runFailed = true;
    return result;
}

bool mcConfigPostProcessor::SplitFile(const mcOutputMove& move, const double previous[3])
{
    m_splitting = false;
    const double safeZ = m_current.m_posData.GetSafeZ();
    const bool retract = Length(previous[2]) < Length(safeZ) - 0.0001;
    mcOutputMove step;
    step.a = move.a;
    step.x = previous[0];
    step.y = previous[1];
    if (retract) {
        step.kind = omRetract;
        step.z = safeZ;
        if (!MoveBody(step, false))
            return Fail("ERROR: Failed to output retract move at file split");
    }
    if (!CloseFile(true, false))
        return Fail("ERROR: Failed to close existing file at file split");
    ++m_filesBefore;
    m_linesInFile = 0;
    auto name = MakeSplitFileName(m_outputPath, m_tapeFormat, m_filesBefore);
    if (!name)
        return Fail("ERROR: Failed to create new file pathname at file split");
    if (!OpenFile(*name))
        return Fail("ERROR: Failed to Start new file at file split");
    // The new file starts with its own first moves; the split is not taken again on them.
    step.kind = omRapid;
    step.z = safeZ;
    if (!MoveBody(step, true))
        return Fail("ERROR: Failed to output rapid move after file split");
    if (retract) {
        step.kind = omPlunge;
        step.z = previous[2];
        if (!MoveBody(step, true))
            return Fail("ERROR: Failed to output plunge move after file split");
    }
    if (!MoveBody(move, true))
        return Fail("ERROR: Failed to output original move after file split");
    m_splitting = true;
    return true;
}

bool mcConfigPostProcessor::End()
{
    if (m_runFailed) {
        AbandonFiles();
        return false;
    }
    if (!m_file)
        return true;
    return CloseFile(true, true);
}

std::optional<std::string> mcConfigPostProcessor::MakeSplitFileName(const std::string& path, const std::string& format,
                                                                    int n) const
{
    if (path.empty() || format.empty() || n < 0)
        return std::nullopt;
    const std::filesystem::path target(path);
    std::string name;
    bool haveName = false, haveNumber = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            name.push_back(c);
            continue;
        }
        if (++i >= format.size())
            return std::nullopt;
        if (format[i] == '%') {
            name.push_back('%');
        } else if (format[i] == 's') {
            if (haveName)
                return std::nullopt;
            haveName = true;
            name += target.stem().string();
        } else {
            bool zero = false;
            if (format[i] == '0') {
                zero = true;
                ++i;
            }
            int width = 0;
            for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
                width = width * 10 + (format[i] - '0');
                if (width > 64)
                    return std::nullopt;
            }
            if (i >= format.size() || format[i] != 'd' || haveNumber)
                return std::nullopt;
            haveNumber = true;
            std::string number = std::to_string(static_cast<long long>(n) + m_tapeFirstIndex);
            if (int(number.size()) < width)
                number.insert(number.begin(), size_t(width) - number.size(), zero ? '0' : ' ');
            name += number;
        }
    }
    // A name that climbs out of the output folder, or holds no name at all, is refused.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::nullopt;
    return (target.parent_path() / name).string();
}

std::string mcOwnPostProcessorPath(const std::string& name)
{
    for (const std::filesystem::path& folder : ProgramResourceFolders()) {
        const std::filesystem::path path = folder / "PostP" / (name + ".pp");
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path.string();
    }
    return {};
}
