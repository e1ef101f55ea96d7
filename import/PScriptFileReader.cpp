/*
 * Runs a converter on a drawing and rebuilds the path commands of its tagged text as contours. A
 * constructor does the whole job: header check, converter call, then a line-by-line parse whose
 * commands gather in a pending list. Closing a path, starting the next one or leaving a stroke or
 * fill section turns that list into one contour for the group. Coordinates stay in points until
 * TakeContours moves and scales the group, which also empties the reader. The page box set before
 * or during parsing decides that move, so taking the contours comes last.
 */
#include "import/PScriptFileReader.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utLineTokenizer.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/PScriptHeader.h"
#include "import/PStillConverter.h"
#include "platform/ChildProcess.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMessageBufferSize = 32768;
constexpr unsigned kParseErrorFlags = 128;

// Removes the temporary file when it goes, on every road out of the constructor.
struct TemporaryFile {
    fs::path path;
    explicit TemporaryFile(fs::path made) : path(std::move(made)) {}
    // A copy would remove the file at its own end while the other owner still needs it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        // The error_code form of remove does not throw, which a destructor must not do; a file
        // already gone is no matter.
        std::error_code ignored;
        if (!path.empty())
            fs::remove(path, ignored);
    }
};

// Compares whole strings, so "<Path" does not match "<Path>". The casts matter because tolower is
// undefined for a negative char, which a byte above 127 can be. b must not be null.
bool SameNoCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Parse deals with Ok and EndOfFile itself and asks for a text for the other statuses.
const char* TokenizerText(int status)
{
    switch (status) {
    case 0: return "No Error!";
    case 1: return "Invalid filename";
    case 2: return "Failed to open file";
    case 3: return "End Of File";
    case 4: return "No closing quote found on line";
    case 5: return "No closing bracket found on line";
    case 6: return "Too many tokens on line";
    default: return "Unknown parsing error";
    }
}

// The converter's reason, for the user: its first error line, else its first line.
std::string FirstErrorLine(const std::string& messages)
{
    std::string first;
    size_t start = 0;
    while (start < messages.size()) {
        size_t end = messages.find('\n', start);
        if (end == std::string::npos)
            end = messages.size();
        std::string line = messages.substr(start, end - start);
        // Lines are split at the line feed, so a CRLF ending leaves a carriage return to strip
        // here.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // A match at position 0 alone counts, in this exact case. From "Loading\r\nError: bad
        // font\r\n" the answer is "Error: bad font"; without the second line it would be
        // "Loading".
        if (line.rfind("Error", 0) == 0)
            return line;
        if (first.empty() && line.find_first_not_of(' ') != std::string::npos)
            first = line;
        start = end + 1;
    }
    return first.empty() ? "the converter failed" : first;
}

} // namespace

PScriptFileReader::PScriptFileReader(const std::string& path, const std::string& programFolder)
    : PScriptFileReader(path, programFolder, _call_pstill_conv)
{
}

PScriptFileReader::PScriptFileReader(const std::string& path, const std::string& programFolder, utProgressBar* progress)
    : PScriptFileReader(path, programFolder, [progress](const char* command, int length, char* buffer, int size) {
          // The inner callback answers whether to go on: true without a progress bar, otherwise
          // true until the bar is cancelled. Each call also moves the bar one step.
          return ConvertPostScript(command, length, buffer, size, [progress] {
              if (!progress)
                  return true;
              progress->StepProgress();
              return !progress->IsCancelled();
          });
      })
{
}

PScriptFileReader::PScriptFileReader(const std::string& path, const std::string& programFolder,
                                     const Converter& converter)
{
    Convert(path, programFolder, converter);
}

// Defined here, where kdContourGroup is a complete type; the header just declares it, and the
// unique_ptr member needs the full type to delete it.
PScriptFileReader::~PScriptFileReader() = default;

std::unique_ptr<PScriptFileReader> PScriptFileReader::FromTaggedText(const std::string& taggedFile)
{
    // The default constructor is private, so make_unique could not reach it.
    std::unique_ptr<PScriptFileReader> reader(new PScriptFileReader());
    reader->ReadOutput(taggedFile);
    return reader;
}

void PScriptFileReader::Convert(const std::string& path, const std::string& programFolder, const Converter& converter)
{
    // Lives until the function returns, so the converter can write the file and ReadOutput can
    // parse it before it is removed.
    const TemporaryFile output(System::MakeTemporaryFile("KPS"));
    // Whole and absolute: a file name never reads as an option.
    std::error_code error;
    std::string input = fs::absolute(path, error).string();
    if (error)
        input = path;
    std::vector<std::string> needed;
    // Declared outside the branch below because the copy must outlast the converter call that
    // reads it.
    std::unique_ptr<TemporaryFile> copy;
    // Fills m_pageBox as well as the list of needed sets. When the check fails or nothing is
    // needed, the converter reads the file itself.
    if (CheckPostScriptHeaderOfFile(path, m_pageBox, needed) && !needed.empty()) {
        copy = std::make_unique<TemporaryFile>(System::MakeTemporaryFile("KPS"));
        if (copy->path.empty() ||
            !CopyWithProcedureSets(path, copy->path, needed, fs::path(programFolder) / "resources" / "PSInclude"))
            return; // nothing converted, nothing shown
        input = copy->path.string();
    }
    // The program path comes first, then every argument in its own angle brackets, so spaces in a
    // path do not split it. The output path follows <-o> and the input comes last.
    const std::string command = programFolder + "pstilldll.dll" + "<-v><-2><-t><-P><-w><2000><-h><2000><-o><" +
                                output.path.string() + "><" + input + ">";
    std::vector<char> messages(kMessageBufferSize, '\0');
    // An empty converter counts as a failed run with no messages, which gives the text "the
    // converter failed".
    const int converted =
        converter ? converter(command.c_str(), int(command.size()), messages.data(), kMessageBufferSize) : 3;
    if (converted != 0) {
        // Ends the text even if the converter filled the whole buffer, since it is read as a C
        // string next.
        messages.back() = '\0';
        m_converterMessage = path + ": " + PrintableLines(FirstErrorLine(messages.data()), 1);
        // Cancelling shares error code 3 with other failures; this flag tells them apart.
        m_cancelled = converted == kConversionCancelled;
        m_error = 3;
        return;
    }
    ReadOutput(output.path.string());
}

void PScriptFileReader::ReadOutput(const std::string& file)
{
    // Set before anything can fail, because ReportParseError prints this name.
    m_taggedFile = file;
    utLineTokenizer tokens(file, "");
    if (tokens.GetStatus() != utLineTokenizer::Ok) {
        ReportParseError("Failed to open file", tokens);
        m_error = 1;
        return;
    }
    if (!Parse(tokens))
        ReportParseError("Error processing file", tokens);
    tokens.Close();
}

void PScriptFileReader::ReportParseError(const std::string& message, const utLineTokenizer& tokens) const
{
    char text[8192];
    // snprintf cuts the message to the buffer, so a very long line in the file cannot overrun it.
    std::snprintf(text, sizeof text, "%s\nOn line %d of file\n%s\n%s", message.c_str(), tokens.GetLineNumber(),
                  m_taggedFile.c_str(), tokens.GetLine().c_str());
    ShowMessage(text, kParseErrorFlags);
}

// Walks the lines as a small state machine: section tags switch the stroke and fill flags, and
// path lines count while one is on. Returns true at the end of the file and false at the first
// line that cannot be read, keeping the contours already in the group.
bool PScriptFileReader::Parse(utLineTokenizer& tokens)
{
    m_stroke = m_fill = false;
    for (;;) {
        const int status = tokens.NextLine(true, true);
        if (status == utLineTokenizer::EndOfFile)
            return true;
        if (status != utLineTokenizer::Ok) {
            ReportParseError(TokenizerText(status), tokens);
            return false;
        }
        const std::string& first = tokens.GetToken(0);
        if (SameNoCase(first, "<Stroke>")) {
            m_stroke = true;
        } else if (SameNoCase(first, "</Stroke>")) {
            // A path without a Close command ends here and stays an open contour.
            if (!FlushPath())
                return false;
            m_stroke = false;
        } else if (SameNoCase(first, "<Fill>")) {
            m_fill = true;
        } else if (SameNoCase(first, "</Fill>")) {
            if (!FlushPath())
                return false;
            m_fill = false;
        } else if (SameNoCase(first, "<Path")) {
            if (!ParsePath(tokens))
                return false;
        } else if (SameNoCase(first, "<Page")) {
            // The number is read from the ninth character of the token on; a token of eight
            // characters or fewer gives page 0.
            const std::string& second = tokens.GetToken(1);
            // Read as a long and held within an int: the text may hold any number.
            const long page = second.size() > 8 ? std::strtol(second.c_str() + 8, nullptr, 10) : 0;
            m_page = int(std::clamp<long>(page, INT_MIN, INT_MAX));
            // The highest number, not a tally: pages 3 and then 1 leave the count at 3 and the
            // current page at 1.
            m_pageCount = std::max(m_pageCount, m_page);
        } else if (SameNoCase(first, "<ExtraJobInfo")) {
            const std::string& second = tokens.GetToken(1);
            double width = 0, height = 0;
            // The offset 10 skips the length of PageSize=" itself. A box from the header check, or
            // from an earlier line like this, is kept because the box must still be unset.
            if (second.rfind("PageSize=\"", 0) == 0 &&
                std::sscanf(second.c_str() + 10, "%lf,%lf", &width, &height) == 2 && m_pageBox.isUnset()) {
                m_pageBox.extend(0, 0);
                m_pageBox.extend(width, height);
            }
        }
        // "<ImageData", "<EndImageData>" and anything else: raster images are not imported.
    }
}

bool PScriptFileReader::ParsePath(utLineTokenizer& tokens)
{
    // Commands outside a stroke or fill section are passed over before their values are read, so a
    // malformed one there is no error.
    if (!m_fill && !m_stroke)
        return true;
    const std::string& type = tokens.GetToken(1);
    const std::string value = tokens.GetToken(2);
    PS_Move move;
    move.c1x = move.c1y = move.c2x = move.c2y = DBL_MAX;
    if (SameNoCase(type, "Type=\"Moveto\"") || SameNoCase(type, "Type=\"Lineto\"")) {
        const bool isMove = SameNoCase(type, "Type=\"Moveto\"");
        // A new Moveto finishes the path before it: Moveto, Lineto, Moveto, Lineto makes two
        // contours.
        if (isMove && m_pending > 0 && !FlushPath())
            return false;
        // A line needs a point to start from. Close empties the pending list, so a Moveto has to
        // come before the next line or curve.
        if (!isMove && m_pending == 0)
            return false;
        if (std::sscanf(value.c_str(), "Value=\"%lf,%lf", &move.x, &move.y) != 2)
            return false;
        move.type = isMove ? PS_Move::Moveto : PS_Move::Lineto;
    } else if (SameNoCase(type, "Type=\"Curveto\"")) {
        if (m_pending == 0)
            return false;
        // Both control points come first and the end point last; fewer than six numbers stop the
        // parse.
        if (std::sscanf(value.c_str(), "Value=\"%lf,%lf,%lf,%lf,%lf,%lf", &move.c1x, &move.c1y, &move.c2x, &move.c2y,
                        &move.x, &move.y) != 6)
            return false;
        move.type = PS_Move::Curveto;
    } else if (SameNoCase(type, "Type=\"Close\">")) {
        move.type = PS_Move::Close;
    } else {
        ReportParseError("Unknown move type", tokens);
        return false;
    }
    // m_moves keeps its size between paths and its slots are reused. Entries from m_pending on are
    // left over from earlier paths and must not be read.
    if (m_pending < m_moves.size())
        m_moves[m_pending] = move;
    else
        m_moves.push_back(move);
    ++m_pending;
    if (move.type == PS_Move::Close)
        return FlushPath();
    return true;
}

// Builds one contour from the pending commands. A path that cannot be built is dropped and the
// answer is still true, so the parse goes on with the next one.
bool PScriptFileReader::FlushPath()
{
    const size_t count = m_pending;
    // Cleared before any return, so a dropped path does not run into the next.
    m_pending = 0;
    // A lone Moveto or a lone Close draws nothing.
    if (count < 2)
        return true;
    auto contour = std::make_unique<kdContour>(m_page, 0.001);
    // With two or more commands the first is a Moveto: lines and curves are refused on an empty
    // list, and a Close flushes at once.
    const gePoint3 start(m_moves[0].x, m_moves[0].y, 0.0);
    gePoint3 current = start;
    bool built = true;
    for (size_t i = 1; i < count && built; ++i) {
        const PS_Move& move = m_moves[i];
        const gePoint3 end(move.x, move.y, 0.0);
        switch (move.type) {
        case PS_Move::Moveto:
            built = contour->IsEmpty() ? contour->AddLine(current, end, kdSpan::TypeLine) : contour->LineTo(end);
            current = end;
            break;
        case PS_Move::Lineto:
            built = contour->AddLine(current, end, kdSpan::TypeLine);
            current = end;
            break;
        case PS_Move::Curveto:
            built = contour->AddBezier(current, end, {move.c1x, move.c1y}, {move.c2x, move.c2y});
            current = end;
            break;
        case PS_Move::Close:
            // Goes back to the start point, as a Close holds no coordinates of its own. Moveto
            // 0,0, Lineto 10,0, Lineto 10,5 and Close give three lines, the last from 10,5 to 0,0.
            built = contour->AddLine(current, start, kdSpan::TypeLine);
            current = start;
            break;
        default: built = false;
        }
    }
    // A path that could not be built, or that is only a point, makes no contour.
    if (!built || contour->IsEmpty() || contour->IsPoint())
        return true;
    SetPage(*contour, m_page);
    // Made with the first good contour, so a drawing without one leaves the pointer null and
    // TakeContours returns null.
    if (!m_contours)
        m_contours = std::make_unique<kdContourGroup>(true);
    m_contours->AddContour(std::move(contour));
    return true;
}

std::string PScriptFileReader::GetError() const
{
    switch (m_error) {
    case 0: return {};
    case 1: return "Failed to open file";
    default: return m_converterMessage;
    }
}

std::unique_ptr<kdContourGroup> PScriptFileReader::TakeContours() { return TakeContours(IsMetric()); }

std::unique_ptr<kdContourGroup> PScriptFileReader::TakeContours(bool metric)
{
    std::unique_ptr<kdContourGroup> group = std::move(m_contours);
    if (!group)
        return nullptr;
    geBox2 extents;
    group->GetBounds(extents);
    // Done before the scaling because the page box is in points too. Without a page box or any
    // extents the drawing stays where it is.
    if (!m_pageBox.isUnset() && !extents.isUnset())
        group->Transform2D(geMatrix3::translation(m_pageBox.min - extents.min));
    group->SetTolerance(metric ? 0.01 : 0.00039370078740000005);
    // A point is 1/72 inch, so the factors are 25.4/72 and 1/72. With the page box at 0,0 and the
    // drawing's corner at 100,50, the point 172,50 moves to 72,0 and ends at 25.4 mm or 1 inch.
    const double scale = metric ? 0.35277777777777775 : 0.013888888888888888;
    group->Transform2D(geMatrix3::scaling({scale, scale}));
    return group;
}
