/*
 * Works out how many plates fit a sheet, where a plate goes and what text it carries, and moves
 * the choices, layout, data and variables to and from the job and the settings. File bytes become
 * cleaned lines in PlateDataTextFromBytes, SetPlateDataText turns text into rows, and
 * FillPlateText puts one row's fields into the tokens of a text. Problems come back as a count, a
 * flag or a message number, and no window is touched here. The source list's order (none, counter,
 * columns) is shared by four functions, and the field data line by its writer and its reader, so
 * each group has to change together.
 */
#include "forms/toolpath/uiPlateProductionRules.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/mcKeyedTexts.h"
#include "platform/Text.h"
#include "text/plTextData.h"
#include "text/txtVariable.h"

namespace {

constexpr unsigned TextSheetSize = 441;
constexpr unsigned TextPlateSize = 442;
constexpr unsigned TextPlateDoesNotFit = 443;
constexpr unsigned TextColumn = 450;
constexpr unsigned TextNoSource = 451;
constexpr unsigned TextCounter = 476;
constexpr unsigned TextSheetLayer = 470;
constexpr std::string_view kSheetLayerEnglish = "Sheet %d";
constexpr unsigned TextCannotOpen = 474;
constexpr unsigned TextEmptyFile = 475;

constexpr size_t kLineChunk = 998;
constexpr size_t kFieldLine = 999;
constexpr const char* kVersion = "_ppd_Version";
constexpr int32_t kKeysVersion = 1;
constexpr std::string_view kPlateSection = "PlateLayoutDialog";
// Counts the pieces cut from a file's lines, with blank ones included, and also sizes the read
// limit in ReadPlateDataFile.
constexpr int kMostLines = 1001;
constexpr int kMostDigits = 99;

// Plates advance by plate + spacing; below that nothing would ever end.
bool SpacingAdvances(double plateSize, double spacing) { return plateSize + spacing > 0.0; }

// Strict check that decides how a whole file is decoded. Lead bytes C0, C1 and F5 upwards are
// refused, as no valid character starts with them.
bool IsValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t more = 0;
        unsigned code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07u;
        } else {
            return false;
        }
        // i + more is the index of the sequence's last byte, so a character cut off at the end
        // fails here before its missing bytes are read.
        if (i + more >= bytes.size())
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Refuses characters written longer than needed (E0 80 80 decodes to 0, below 0x800),
        // values above 0x10FFFF and the surrogates. Two-byte forms need no such test because their
        // lead starts at C2.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// Where a chunk of at most kLineChunk characters of a UTF-8 line ends (never inside a character).
size_t ChunkEnd(std::string_view line, size_t start)
{
    size_t at = start;
    size_t characters = 0;
    while (at < line.size() && characters < kLineChunk) {
        ++at;
        // Continuation bytes belong to the character just counted, so the end moves past them
        // without using up the limit.
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0u) == 0x80u)
            ++at;
        ++characters;
    }
    return at;
}

// Reads one number that must be closed by a bar and leaves the pointer after that bar, ready for
// the next read. On failure neither the pointer nor the value changes. The explicit range is
// needed where long is wider than int.
bool ReadInt(const char*& at, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long read = std::strtol(at, &end, 10);
    if (end == at || errno == ERANGE || read < -2147483647L || read > 2147483647L || *end != '|')
        return false;
    value = static_cast<int>(read);
    at = end + 1;
    return true;
}

// Unlike ReadInt this may write the value even when it fails, and strtod also accepts "inf" and
// "nan", so the caller tests for finite numbers itself.
bool ReadDouble(const char*& at, double& value)
{
    char* end = nullptr;
    value = std::strtod(at, &end);
    if (end == at || *end != '|')
        return false;
    at = end + 1;
    return true;
}

} // namespace

// Finds the largest n with n plates and n - 1 gaps inside the usable length. With 100 usable,
// plates of 30 and a spacing of 5, floor(105 / 35) gives 3, and 3 * 30 + 2 * 5 = 100 just fits.
int CountPlatesAlong(double usable, double plateSize, double spacing)
{
    if (std::isnan(plateSize))
        return 0;
    // A size of zero or less counts as one plate whatever the other values are, and never reaches
    // the division.
    if (plateSize <= 0.0)
        return 1;
    if (!std::isfinite(usable) || !std::isfinite(plateSize) || !std::isfinite(spacing) ||
        !SpacingAdvances(plateSize, spacing) || plateSize > usable)
        return 0;
    // The closed form bounds the count by the sheet; the two loops only settle its rounding.
    double n = std::floor((usable + spacing) / (plateSize + spacing));
    // One plate is already known to fit, so rounding must not give 0. The negated test also
    // catches a NaN, which huge finite sizes can produce when both sums overflow.
    if (!(n >= 1.0))
        n = 1.0;
    // The cap keeps the conversion to int in range and limits the loops below.
    if (n > 1e6)
        n = 1e6;
    auto fits = [&](double count) { return count * plateSize + (count - 1.0) * spacing <= usable; };
    while (n > 1.0 && !fits(n))
        n -= 1.0;
    while (n < 1e6 && fits(n + 1.0))
        n += 1.0;
    return static_cast<int>(n);
}

// Margins come off the sheet first, while spacing counts only between plates. A width of 600 with
// margins of 10 on both sides leaves 580, which holds 5 plates of 100 with a spacing of 20.
void CountPlates(plPlateLayout& layout)
{
    const plMargins& m = layout.margins;
    layout.platesAcross = CountPlatesAlong(layout.sheetWidth - m.left - m.right, layout.plateWidth, m.xSpacing);
    layout.platesDown = CountPlatesAlong(layout.sheetHeight - m.top - m.bottom, layout.plateHeight, m.ySpacing);
}

// Returns the message numbers of the failed checks, and an empty list when the layout passes.
std::vector<unsigned> CheckPlateLayout(const plPlateLayout& layout)
{
    // Written as "not above 0" so that a NaN fails too.
    std::vector<unsigned> texts;
    if (!(layout.sheetWidth > 0.0) || !(layout.sheetHeight > 0.0) || !std::isfinite(layout.sheetWidth) ||
        !std::isfinite(layout.sheetHeight))
        texts.push_back(TextSheetSize);
    if (!(layout.plateWidth > 0.0) || !(layout.plateHeight > 0.0) || !std::isfinite(layout.plateWidth) ||
        !std::isfinite(layout.plateHeight))
        texts.push_back(TextPlateSize);
    // The fit test would mean nothing with a bad size, so size messages are returned without it.
    if (!texts.empty())
        return texts;
    const plMargins& m = layout.margins;
    const bool finite = std::isfinite(m.left) && std::isfinite(m.right) && std::isfinite(m.top) &&
                        std::isfinite(m.bottom) && std::isfinite(m.xSpacing) && std::isfinite(m.ySpacing);
    // Asks only that a single plate fits between the margins; the plate counts are not looked at.
    // Spacing matters here just for being finite and letting plates advance.
    if (!finite || !SpacingAdvances(layout.plateWidth, m.xSpacing) ||
        !SpacingAdvances(layout.plateHeight, m.ySpacing) || m.left + layout.plateWidth + m.right > layout.sheetWidth ||
        m.top + layout.plateHeight + m.bottom > layout.sheetHeight)
        texts.push_back(TextPlateDoesNotFit);
    return texts;
}

std::string PlateSheetLayerName(int sheet)
{
    return FormatTextInt(LoadResourceText(TextSheetLayer, kSheetLayerEnglish), sheet);
}

// The reverse of PlateSheetLayerName, using the same loaded text, so a translated format is
// recognised too. With "Sheet %d", "Sheet 12" matches, while "Sheet 012", "Sheet 0" and "Sheet 1a"
// do not.
bool IsPlateSheetLayerName(std::string_view name)
{
    const std::string format = LoadResourceText(TextSheetLayer, kSheetLayerEnglish);
    const size_t token = format.find("%d");
    if (token == std::string::npos)
        return name == format;
    const std::string_view prefix = std::string_view(format).substr(0, token);
    const std::string_view suffix = std::string_view(format).substr(token + 2);
    // The name must be longer than prefix and suffix together, which leaves at least one character
    // for the number and makes front() below valid.
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return false;
    const std::string_view number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (number.front() == '0')
        return false;
    for (char c : number)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Entry 0 is no source, entry 1 the counter, and column c is entry c + 2. The widest row sets the
// number of columns, so shorter rows may lack a field for some entries.
std::vector<std::string> PlateSourceEntries(const plTextData& data)
{
    std::vector<std::string> entries{LoadResourceText(TextNoSource, "None"), LoadResourceText(TextCounter, "Counter")};
    int largest = 0;
    int smallest = 0;
    data.GetFieldCountRange(largest, smallest);
    for (int column = 0; column < largest; ++column)
        entries.push_back(data.GetColumnHeading(column, TextColumn));
    return entries;
}

// With 3 columns the valid entries are 0 to 4: a previous 4 is kept, while 5 or -1 falls back to
// 0.
int KeepSourceChoice(int previous, int columnCount)
{
    // Two entries come before the columns: the last column's entry is columnCount + 1.
    return previous >= 0 && previous < columnCount + 2 ? previous : 0;
}

// Returns -1 when the variable's column is not in the present data: column 2 is entry 4, which a
// list of 4 entries does not have. The variable itself keeps its column.
int SourceEntryOf(const txtVariable& variable, int entryCount)
{
    if (variable.GetKind() == txtVariable::Counter)
        return 1;
    if (variable.GetDataColumn() < 0)
        return 0;
    const int entry = variable.GetDataColumn() + 2;
    return entry < entryCount ? entry : -1;
}

void ApplySourceEntry(txtVariable& variable, int entry)
{
    if (entry <= 0) {
        variable.SetDataColumn(-1);
        return;
    }
    if (entry == 1) {
        // FillPlateText looks at the column before the kind, so a counter only counts while its
        // column is -1.
        variable.SetDataColumn(-1);
        variable.SetKind(txtVariable::Counter);
        return;
    }
    variable.SetDataColumn(entry - 2);
    // SourceEntryOf would go on reporting the counter if that kind stayed. Other kinds are kept
    // when the column changes.
    if (variable.GetKind() == txtVariable::Counter)
        variable.SetKind(txtVariable::Text);
}

// One line a variable: "1|", the name, then column, kind, minimum digits, decimals, start value
// and increment, each closed by a bar. ReadFieldData relies on this order and on the line end.
std::string WriteFieldData(const txtVariableList& variables)
{
    std::string text;
    for (int i = 0; i < variables.GetCount(); ++i) {
        const txtVariable& v = *variables.GetAt(i);
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "|%d|%d|%d|%d|%4.5f|%4.5f|\n", v.GetDataColumn(), v.GetKind(),
                      v.GetMinimumDigits(), v.GetDecimals(), v.GetStartValue(), v.GetIncrement());
        text.append("1|").append(v.GetName()).append(numbers);
    }
    return text;
}

// Applies stored lines to variables that already exist, matched by name, and returns how many
// lines were applied. A line without a line end is ignored, and so is one that is malformed or
// names an unknown variable.
int ReadFieldData(std::string_view text, txtVariableList& variables)
{
    int set = 0;
    if (variables.GetCount() == 0)
        return set;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string_view::npos; start = end + 1, end = text.find('\n', start)) {
        // The copy gives strtol and strtod the terminating zero that a string_view lacks.
        const std::string line(text.substr(start, end - start));
        const size_t first = line.find('|');
        const size_t second = first == std::string::npos ? first : line.find('|', first + 1);
        if (second == std::string::npos)
            continue;
        const char* at = line.c_str() + second + 1;
        int column = 0;
        int kind = 0;
        int digits = 0;
        int decimals = 0;
        double startValue = 0.0;
        double increment = 0.0;
        if (!ReadInt(at, column) || !ReadInt(at, kind) || !ReadInt(at, digits) || !ReadInt(at, decimals) ||
            !ReadDouble(at, startValue) || !ReadDouble(at, increment))
            continue;
        // All six values are checked before the variable is touched, so a bad line leaves it as it
        // was instead of half set.
        if (column < -1 || kind < txtVariable::Text || kind > txtVariable::Counter || digits < 0 ||
            digits > kMostDigits || decimals < 0 || decimals > kMostDigits || !std::isfinite(startValue) ||
            !std::isfinite(increment))
            continue;
        txtVariable* variable = variables.FindByName(line.substr(first + 1, second - first - 1));
        if (!variable)
            continue;
        variable->SetDataColumn(column);
        variable->SetKind(kind);
        variable->SetMinimumDigits(digits);
        variable->SetDecimals(decimals);
        variable->SetStartAndIncrement(startValue, increment);
        ++set;
    }
    return set;
}

// Plates count from 0 and fill a row from column 0 before the next row starts; sheets count from
// 1. With 3 across and 2 down, plate 7 goes to sheet 2, column 1, row 0. On false the place is
// left unchanged.
bool PlacePlate(int plate, int across, int down, PlatePlace& place)
{
    if (across < 1 || down < 1 || plate < 0)
        return false;
    const int perSheet = across * down;
    place.sheet = plate / perSheet + 1;
    place.column = plate % perSheet % across;
    place.row = plate % perSheet / across;
    return true;
}

// Rounds up: 13 rows at 6 plates a sheet give (13 + 5) / 6 = 3 sheets, and 12 rows give 2.
int PlateSheetCount(int rows, int across, int down)
{
    if (across < 1 || down < 1 || rows < 1)
        return 0;
    const int perSheet = across * down;
    return (rows + perSheet - 1) / perSheet;
}

std::string PlateVariableToken(const std::string& name) { return "!!" + name + "!!"; }

// Replaces the tokens in the text itself and reports what became of it. Counters move on with the
// calls, so plates have to be filled in order.
PlateText FillPlateText(std::string& text, txtVariableList& variables, const plTextData& data, int plate)
{
    bool found = false;
    for (int i = 0; i < variables.GetCount(); ++i) {
        txtVariable& variable = *variables.GetAt(i);
        const std::string token = PlateVariableToken(variable.GetName());
        // A counter whose token is not in this text is not advanced. One that is found advances
        // once a call, however often its token appears.
        if (text.find(token) == std::string::npos)
            continue;
        found = true;
        std::string value;
        if (variable.GetDataColumn() >= 0) {
            variable.SetValueFromText(data.GetField(plate, variable.GetDataColumn()));
            value = variable.GetValueText();
        } else if (variable.GetKind() == txtVariable::Counter) {
            value = variable.GetValueText();
            variable.Increment();
        }
        // The search goes on after the inserted value, so a field that contains its own token
        // cannot cause an endless loop. A variable with neither column nor counter has an empty
        // value, which removes its token.
        for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
            text.replace(at, token.size(), value);
    }
    if (!found)
        return PlateText::Unchanged;
    // A text that was only "!!Name!!" with an empty field ends up here with nothing left, which is
    // different from a text that had no token.
    return text.empty() ? PlateText::Dropped : PlateText::Filled;
}

// Replaces all rows. Empty lines are skipped and make no plate, so "a", an empty line and "b" give
// two rows, and a last line without a line end still counts.
int SetPlateDataText(plTextData& data, std::string_view text)
{
    data.RemoveAll();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            data.AddLine(std::string(line.substr(0, kFieldLine)));
        start = end + 1;
    }
    return data.GetRowCount();
}

void SavePlateProduction(utParameterObject& job, const PlateProductionChoices& choices, const plPlateLayout& layout,
                         const plTextData& data, const txtVariableList& variables)
{
    // The presence of this key is what tells LoadPlateProduction that the job holds stored
    // choices.
    job.SetInt(kVersion, kKeysVersion);
    job.SetInt("_ppd_NumPlatesX", choices.platesAcross);
    job.SetInt("_ppd_NumPlatesY", choices.platesDown);
    job.SetBool("_ppd_AutoCalcNumPlates", choices.autoCount);
    job.SetBool("_ppd_LinkMargins", choices.linkMargins);
    job.SetBool("_ppd_CreateToolpaths", choices.createToolpaths);
    layout.SaveParameters(&job);
    data.SaveParameters(&job);
    job.SetString("_ppd_FieldData", WriteFieldData(variables));
}

// Returns false with nothing changed when the job has no stored choices. The variables must
// already be in the list, because the field data only sets those it finds by name.
bool LoadPlateProduction(utParameterObject& job, PlateProductionChoices& choices, plPlateLayout& layout,
                         plTextData& data, txtVariableList& variables)
{
    if (!job.HasParameter(kVersion, utParameter::Int))
        return false;
    choices.platesAcross = job.GetInt("_ppd_NumPlatesX", choices.platesAcross, true);
    choices.platesDown = job.GetInt("_ppd_NumPlatesY", choices.platesDown, true);
    choices.autoCount = job.GetBool("_ppd_AutoCalcNumPlates", choices.autoCount, true);
    choices.linkMargins = job.GetBool("_ppd_LinkMargins", choices.linkMargins, true);
    choices.createToolpaths = job.GetBool("_ppd_CreateToolpaths", choices.createToolpaths, true);
    layout.LoadParameters(&job);
    data.LoadParameters(&job);
    ReadFieldData(job.GetString("_ppd_FieldData", "", false), variables);
    return true;
}

namespace {

// The dialog's own remembered settings, ahead of the layout's and the text data's. The version is
// written as the keys' and read only to be passed over.
template <class Choices, class Walk> void WalkPlateChoices(Choices& choices, Walk& walk)
{
    // One walk serves both directions, with const choices for saving and writable ones for
    // loading, so keys and defaults stay the same for both. The version goes into a local and is
    // dropped after loading.
    int version = kKeysVersion;
    walk.Int("uippdVersion", version, -1);
    walk.Bool("uippdLinkMargins", choices.linkMargins, true);
    walk.Bool("uippdCreateToolpaths", choices.createToolpaths, false);
}

} // namespace

void SavePlateProductionSettings(const PlateProductionChoices& choices, const plPlateLayout& layout,
                                 const plTextData& data)
{
    utProfileBatch batch;
    utSettingsSave walk(kPlateSection);
    WalkPlateChoices(choices, walk);
    layout.SaveProfile(kPlateSection);
    data.SaveProfile(kPlateSection);
}

void LoadPlateProductionSettings(PlateProductionChoices& choices, plPlateLayout& layout, plTextData& data)
{
    utSettingsLoad walk(kPlateSection);
    WalkPlateChoices(choices, walk);
    layout.LoadProfile(kPlateSection);
    data.LoadProfile(kPlateSection);
}

std::string PlateDataTextFromBytes(std::string_view bytes)
{
    // The bytes are judged as a whole: a single invalid sequence makes the entire text be read as
    // Windows-1252.
    const std::string utf8 = IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
    std::string text;
    int lines = 0;
    size_t start = 0;
    while (start < utf8.size() && lines < kMostLines) {
        size_t end = utf8.find('\n', start);
        if (end == std::string::npos)
            end = utf8.size();
        const std::string_view line = std::string_view(utf8).substr(start, end - start);
        // The test for at == 0 lets an empty line in once, so that it counts towards the limit;
        // the break below then ends it. A line of 2000 characters becomes pieces of 998, 998 and
        // 4, each a line of its own.
        for (size_t at = 0; (at < line.size() || at == 0) && lines < kMostLines;) {
            const size_t stop = ChunkEnd(line, at);
            std::string_view piece = line.substr(at, stop - at);
            ++lines;
            while (!piece.empty() && IsWhiteSpace(piece.back()))
                piece.remove_suffix(1);
            if (!piece.empty()) {
                if (!text.empty())
                    text.append("\r\n");
                text.append(piece);
            }
            if (stop == at)
                break;
            at = stop;
        }
        start = end + 1;
    }
    return text;
}

// Returns 0 or the number of the message to show. The caller's text is replaced only on success.
unsigned ReadPlateDataFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return TextCannotOpen;
    // No more than the lines kept can use: each at most kLineChunk four-byte characters and a line
    // end. A sequence the limit cut is dropped, so that the text stays UTF-8.
    constexpr size_t kMostBytes = kMostLines * (kLineChunk * 4 + 2);
    // The one extra byte shows whether the file is longer than the limit.
    std::string bytes(kMostBytes + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the end and fail flags in the normal course, so only
    // bad() means a read error.
    if (file.bad())
        return TextCannotOpen;
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.size() > kMostBytes) {
        bytes.resize(kMostBytes);
        // Steps back over the trailing continuation bytes to their lead and cuts there: after E2
        // 82 both bytes go. A character left in half would fail IsValidUtf8 and turn the whole
        // file into Windows-1252. A complete multi-byte character ending right at the limit is
        // dropped as well.
        size_t lead = bytes.size();
        while (lead > 0 && bytes.size() - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0u) == 0x80u)
            --lead;
        if (lead > 0 && static_cast<unsigned char>(bytes[lead - 1]) >= 0xC0u)
            bytes.resize(lead - 1);
    }
    std::string read = PlateDataTextFromBytes(bytes);
    if (read.empty())
        return TextEmptyFile;
    text = std::move(read);
    return 0;
}
