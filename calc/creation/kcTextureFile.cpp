#include "calc/creation/kcTextureFile.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "toolpaths/mcTextureParameterData.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// "%4.5f" without the C library's locale: to_chars always writes a decimal point.
void AppendFixed(std::string& out, double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0.00000");
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), ' ');
    out += text;
}

void AppendLine(std::string& out, std::string_view name, double value, int32_t number)
{
    out += name;
    AppendFixed(out, value);
    out += ' ';
    out += std::to_string(number);
    out += '\n';
}

// The file's lines, each at most kTextureLineLimit characters, LF or CR LF ended.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    // The next line without its line end; nullopt at the end of the text or for a line over
    // the limit (which cannot match any pattern).
    std::optional<std::string_view> Next()
    {
        if (m_pos >= m_text.size())
            return std::nullopt;
        size_t end = m_text.find('\n', m_pos);
        const size_t next = end == std::string_view::npos ? m_text.size() : end + 1;
        if (end == std::string_view::npos)
            end = m_text.size();
        std::string_view line = m_text.substr(m_pos, end - m_pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kTextureLineLimit)
            return std::nullopt;
        m_pos = next;
        return line;
    }

    // The next line that holds more than white space, its leading white space dropped.
    std::optional<std::string_view> NextItem()
    {
        while (auto line = Next()) {
            size_t first = 0;
            while (first < line->size() && IsBlank((*line)[first]))
                ++first;
            if (first < line->size())
                return line->substr(first);
        }
        return std::nullopt;
    }

    size_t Position() const { return m_pos; }
    void Rewind(size_t pos) { m_pos = pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// Matches one line against a pattern in the manner of formatted input: literal text must match,
// a blank matches any run of white space (or none), numbers skip leading white space.
class LineMatch {
public:
    explicit LineMatch(std::string_view line) : m_rest(line) {}

    LineMatch& Text(std::string_view literal)
    {
        for (char c : literal) {
            if (!m_ok)
                break;
            if (c == ' ')
                SkipBlanks();
            else if (!m_rest.empty() && m_rest.front() == c)
                m_rest.remove_prefix(1);
            else
                m_ok = false;
        }
        return *this;
    }

    LineMatch& Int(int32_t& value)
    {
        SkipBlanks();
        if (m_ok && !m_rest.empty() && m_rest.front() == '+' && m_rest.size() > 1 && m_rest[1] != '-')
            m_rest.remove_prefix(1);
        const auto [end, ec] = std::from_chars(m_rest.data(), m_rest.data() + m_rest.size(), value);
        Consume(ec == std::errc(), end);
        return *this;
    }

    LineMatch& Number(double& value)
    {
        SkipBlanks();
        if (m_ok && !m_rest.empty() && m_rest.front() == '+' && m_rest.size() > 1 && m_rest[1] != '-')
            m_rest.remove_prefix(1);
        const auto [end, ec] = std::from_chars(m_rest.data(), m_rest.data() + m_rest.size(), value);
        Consume(ec == std::errc() && std::isfinite(value), end);
        return *this;
    }

    // The text up to the closing bar, blanks included; the bars must both be on the line.
    LineMatch& Formula(std::string& value)
    {
        Text("|");
        if (!m_ok)
            return *this;
        const size_t bar = m_rest.find('|');
        if (bar == std::string_view::npos) {
            m_ok = false;
            return *this;
        }
        value.assign(m_rest.substr(0, bar));
        m_rest.remove_prefix(bar + 1);
        return *this;
    }

    // True when everything matched and only white space is left.
    bool Whole()
    {
        SkipBlanks();
        return m_ok && m_rest.empty();
    }

private:
    void SkipBlanks()
    {
        while (!m_rest.empty() && IsBlank(m_rest.front()))
            m_rest.remove_prefix(1);
    }
    void Consume(bool parsed, const char* end)
    {
        if (!m_ok)
            return;
        if (!parsed) {
            m_ok = false;
            return;
        }
        m_rest.remove_prefix(static_cast<size_t>(end - m_rest.data()));
    }

    std::string_view m_rest;
    bool m_ok = true;
};

bool ReadValueLine(LineReader& lines, std::string_view name, double& value, int32_t& number)
{
    const auto line = lines.NextItem();
    return line && LineMatch(*line).Text(name).Number(value).Text(" ").Int(number).Whole();
}

bool ReadFormulaLine(LineReader& lines, std::string_view name, std::string& formula)
{
    const auto line = lines.NextItem();
    return line && LineMatch(*line).Text(name).Formula(formula).Whole();
}

} // namespace

kcTextureMessage TextureReadMessage(kcTextureReadError error)
{
    switch (error) {
    case kcTextureReadError::None: return {};
    case kcTextureReadError::CannotOpen: return {151, ""};
    case kcTextureReadError::LineMissing: return {337, ""};
    case kcTextureReadError::NotTextureFile: return {0, "Not a Korvane texture file!"};
    case kcTextureReadError::UnsupportedVersion: return {0, "unsupported Korvane texture file version!"};
    case kcTextureReadError::InvalidUnits: return {0, "Invalid units specified in file"};
    case kcTextureReadError::InvalidRadius: return {0, "Invalid radius in file"};
    }
    return {337, ""};
}

std::string FormatTextureFile(const kcTextureFileData& data)
{
    std::string out;
    out += kTextureHeader;
    out += "\nVersion: 1\nType: ";
    out += std::to_string(data.Type);
    out += "\nUnits: ";
    out += std::to_string(data.Units);
    out += "\nToolRadius: ";
    AppendFixed(out, data.ToolRadius);
    out += '\n';
    AppendLine(out, "Length: ", data.Length, data.LengthSlider);
    AppendLine(out, "Depth: ", data.Depth, data.DepthSlider);
    AppendLine(out, "Stepover: ", data.Stepover, data.StepoverSlider);
    AppendLine(out, "Overlap: ", data.Overlap, data.OverlapSlider);
    AppendLine(out, "Angle: ", data.Angle, data.AngleValue);
    return out;
}

bool WriteTextureFile(const std::filesystem::path& path, const kcTextureFileData& data, int* error)
{
    const std::string text = FormatTextureFile(data);
    return WriteFileAtomically(
        path, [&text](ArchiveStream& stream) { stream.Write(text.data(), text.size()); }, error);
}

kcTextureReadError ParseTextureFile(std::string_view text, kcTextureFileData& out)
{
    LineReader lines(text);
    const auto header = lines.Next();
    if (!header)
        return kcTextureReadError::LineMissing;
    if (header->substr(0, kTextureHeader.size()) != kTextureHeader)
        return kcTextureReadError::NotTextureFile;

    kcTextureFileData data;
    data.Version = 1;
    // The version line may be left out; any other line then stays to be read as the type.
    const size_t beforeVersion = lines.Position();
    const auto versionLine = lines.NextItem();
    if (!versionLine)
        return kcTextureReadError::LineMissing;
    if (!LineMatch(*versionLine).Text("Version: ").Int(data.Version).Whole()) {
        data.Version = 1;
        lines.Rewind(beforeVersion);
    }
    if (data.Version != 1 && data.Version != 2)
        return kcTextureReadError::UnsupportedVersion;

    const auto typeLine = lines.NextItem();
    if (!typeLine || !LineMatch(*typeLine).Text("Type: ").Int(data.Type).Whole())
        return kcTextureReadError::LineMissing;
    const auto unitsLine = lines.NextItem();
    if (!unitsLine || !LineMatch(*unitsLine).Text("Units: ").Int(data.Units).Whole())
        return kcTextureReadError::LineMissing;
    if (data.Units != 1 && data.Units != 2)
        return kcTextureReadError::InvalidUnits;
    const auto radiusLine = lines.NextItem();
    if (!radiusLine || !LineMatch(*radiusLine).Text("ToolRadius: ").Number(data.ToolRadius).Whole())
        return kcTextureReadError::LineMissing;
    if (!(data.ToolRadius > 0.0))
        return kcTextureReadError::InvalidRadius;

    const bool formulas = data.Version == 2;
    if (!ReadValueLine(lines, "Length: ", data.Length, data.LengthSlider) ||
        (formulas && !ReadFormulaLine(lines, "Length Formula:", data.LengthFormula)) ||
        !ReadValueLine(lines, "Depth: ", data.Depth, data.DepthSlider) ||
        (formulas && !ReadFormulaLine(lines, "Depth Formula:", data.DepthFormula)) ||
        !ReadValueLine(lines, "Stepover: ", data.Stepover, data.StepoverSlider) ||
        (formulas && !ReadFormulaLine(lines, "Stepover Formula:", data.StepoverFormula)) ||
        !ReadValueLine(lines, "Overlap: ", data.Overlap, data.OverlapSlider) ||
        !ReadValueLine(lines, "Angle: ", data.Angle, data.AngleValue))
        return kcTextureReadError::LineMissing;

    out = std::move(data);
    return kcTextureReadError::None;
}

kcTextureReadError ReadTextureFile(const std::filesystem::path& path, kcTextureFileData& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return kcTextureReadError::CannotOpen;
    // Eleven or fourteen bounded lines: anything much longer is no texture file, and is not
    // read whole into memory.
    constexpr size_t kMostBytes = 64 * 1024;
    std::string text;
    text.resize(kMostBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad())
        return kcTextureReadError::CannotOpen;
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMostBytes)
        text.resize(kMostBytes);
    return ParseTextureFile(text, out);
}

void ScaleTextureToTool(kcTextureFileData& data, double toolRadius)
{
    const double scale = toolRadius / data.ToolRadius;
    data.Length *= scale;
    data.Depth *= scale;
    data.Stepover *= scale;
    data.ToolRadius = toolRadius;
}

kcTextureFileData TextureFileFromRecord(const mcTextureParameterData& record, double toolRadius, bool inchJob)
{
    kcTextureFileData data;
    data.Units = inchJob ? 2 : 1;
    data.ToolRadius = toolRadius;
    data.Length = record.m_length.GetBaseValue();
    data.LengthSlider = record.m_lengthSlider;
    data.Depth = record.m_depth.GetBaseValue();
    data.DepthSlider = record.m_depthSlider;
    data.Stepover = record.m_stepover.GetBaseValue();
    data.StepoverSlider = record.m_stepoverSlider;
    data.Overlap = record.m_overlap.GetBaseValue();
    data.OverlapSlider = record.m_overlapSlider;
    data.Angle = record.m_angle.GetBaseValue();
    return data;
}

void ApplyTextureFile(const kcTextureFileData& data, mcTextureParameterData& record)
{
    record.m_length.SetValue(data.Length);
    record.m_depth.SetValue(data.Depth);
    record.m_stepover.SetValue(data.Stepover);
    record.m_overlap.SetValue(data.Overlap);
    record.m_angle.SetValue(data.Angle);
    record.m_lengthFormula = data.LengthFormula;
    record.m_depthFormula = data.DepthFormula;
    record.m_stepoverFormula = data.StepoverFormula;
    record.m_lengthSlider = data.LengthSlider;
    record.m_depthSlider = data.DepthSlider;
    record.m_stepoverSlider = data.StepoverSlider;
    record.m_overlapSlider = data.OverlapSlider;
}
