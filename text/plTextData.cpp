/*
 * Splits lines of text into fields at a separator and keeps them as a table, whose first line may
 * hold the headings. plTextData owns the lines and the choice of separator; each plTextLine keeps
 * its whole text beside the fields cut from it, so that SetSeparator can split again without loss.
 * Rows are counted without the heading line, lines with it. An archive stores texts and fields, a
 * parameter object stores the texts and has them split again on loading, and a profile gets the
 * settings without the lines.
 */
#include "text/plTextData.h"

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/mcKeyedTexts.h"
#include "platform/Text.h"
#include "text/txtStoredCounts.h"

CALVORA_IMPLEMENT_SERIAL(plTextLine, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(plTextData, SerialObject, 1)

namespace {

// The separator as UTF-8; empty (nothing splits) for a custom code that is no character.
std::string SeparatorText(int32_t separator, int32_t custom)
{
    switch (separator) {
    case plTextData::Comma: return ",";
    case plTextData::Tab: return "\t";
    case plTextData::Semicolon: return ";";
    case plTextData::Space: return " ";
    default: break;
    }
    // The code must be a single UTF-16 unit: nothing above 0xFFFF fits, and 0xD800 to 0xDFFF are
    // halves of surrogate pairs. Code 124 gives "|", while 0xE9 gives two bytes of UTF-8, which is
    // why the separator is a text and not a char.
    if (custom <= 0 || custom > 0xFFFF || (custom >= 0xD800 && custom <= 0xDFFF))
        return {};
    return Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(custom)));
}

constexpr const char* kVersion = "_pltdVersion";
constexpr const char* kHeadings = "_plpldFirstLineIsHeadings";
constexpr const char* kSeparator = "_plpldSeparator";
constexpr const char* kCustom = "_plpldCustomSeparator";
constexpr const char* kData = "_plpldData";
constexpr const char* kProfileVersion = "pltdVersion";
constexpr const char* kProfileHeadings = "pltdFirstLineIsHeadings";
constexpr const char* kProfileSeparator = "pltdSeparator";
constexpr const char* kProfileCustom = "pltdCustomSeparator";

} // namespace

plTextLine::plTextLine(std::string text, int32_t separator, int32_t customSeparator) : m_text(std::move(text))
{
    Split(separator, customSeparator);
}

bool plTextLine::Split(int32_t separator, int32_t customSeparator)
{
    m_fields.clear();
    // An empty text has no fields at all, and by this AddLine knows it.
    if (m_text.empty())
        return true;
    const std::string mark = SeparatorText(separator, customSeparator);
    std::string_view rest = m_text;
    if (!mark.empty())
        for (size_t at = rest.find(mark); at != std::string_view::npos; at = rest.find(mark)) {
            m_fields.emplace_back(rest.substr(0, at));
            rest.remove_prefix(at + mark.size());
        }
    // The rest after the last separator is a field only when it is not empty: "a,,b" gives "a", ""
    // and "b", but "a," gives "a" alone. GetField answers an empty text past the end, so the
    // dropped field reads the same. Without a separator the whole text is one field.
    if (!rest.empty())
        m_fields.emplace_back(rest);
    return true;
}

std::string plTextLine::GetField(int index) const
{
    return index >= 0 && index < GetFieldCount() ? m_fields[static_cast<size_t>(index)] : std::string();
}

void plTextLine::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_text << static_cast<int32_t>(m_fields.size());
        // A line does not keep the separator it was split by, so its fields are stored beside the
        // text and loading does not split again.
        for (const std::string& field : m_fields)
            ar << field;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != ArchiveVersion)
        ThrowWrongVersion("plTextLine::Serialize");
    ar >> m_text;
    // Every stored text takes at least its length byte.
    const int32_t count = txt::ReadStoredCount(ar, 1);
    for (int32_t i = 0; i < count; ++i) {
        std::string field;
        ar >> field;
        m_fields.push_back(std::move(field));
    }
}

bool plTextData::AddLine(const std::string& text)
{
    auto line = std::make_unique<plTextLine>(text, m_separator, m_customSeparator);
    // An empty text is refused and its line freed on return. A text of one separator is kept,
    // because it holds one empty field.
    if (line->GetFieldCount() == 0)
        return false;
    m_lines.push_back(std::move(line));
    return true;
}

bool plTextData::SetSeparator(int32_t separator, int32_t customSeparator)
{
    // Kept for later calls of AddLine, so that new lines are split like those already here.
    m_separator = separator;
    m_customSeparator = customSeparator;
    for (const auto& line : m_lines)
        if (!line->Split(separator, customSeparator))
            return false;
    return true;
}

void plTextData::GetSeparator(int32_t& separator, int32_t& customSeparator) const
{
    separator = m_separator;
    customSeparator = m_customSeparator;
}

int plTextData::GetRowCount() const
{
    // Without this test an empty table with headings would count -1 rows.
    if (m_lines.empty())
        return 0;
    return GetLineCount() - (m_firstLineIsHeadings ? 1 : 0);
}

const plTextLine* plTextData::GetLine(int index) const
{
    return index >= 0 && index < GetLineCount() ? m_lines[static_cast<size_t>(index)].get() : nullptr;
}

void plTextData::GetFieldCountRange(int& largest, int& smallest) const
{
    largest = smallest = 0;
    // The first line sets both bounds, since a smallest count that started at 0 would stay there.
    // Lines of 3, 5 and 2 fields give 5 and 2; the heading line counts as well.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int count = m_lines[i]->GetFieldCount();
        largest = i == 0 ? count : std::max(largest, count);
        smallest = i == 0 ? count : std::min(smallest, count);
    }
}

std::string plTextData::GetField(int row, int column) const
{
    if (row < 0 || row >= GetRowCount())
        return {};
    return GetLine(row + (m_firstLineIsHeadings ? 1 : 0))->GetField(column);
}

std::string plTextData::GetColumnHeading(int column, unsigned fallbackTextId) const
{
    if (m_firstLineIsHeadings && !m_lines.empty() && column >= 0 && column < m_lines.front()->GetFieldCount()) {
        const std::string heading(TrimWhiteSpace(m_lines.front()->GetField(column)));
        // A heading of nothing but white space counts as missing, and the column gets its numbered
        // name.
        if (!heading.empty())
            return heading;
    }
    return FormatTextInt(LoadResourceText(fallbackTextId, "Column %d"), column);
}

std::string plTextData::GetAllText() const
{
    std::string text;
    for (const auto& line : m_lines)
        text.append(line->GetText()).append("\r\n");
    return text;
}

bool plTextData::SaveParameters(utParameterObject* object) const
{
    if (!object)
        return false;
    object->SetInt(kVersion, KeysVersion);
    object->SetBool(kHeadings, m_firstLineIsHeadings != 0);
    object->SetInt(kSeparator, m_separator);
    object->SetInt(kCustom, m_customSeparator);
    std::string data;
    // The last line gets its '\n' too, because LoadParameters takes a line only where it finds the
    // end of one: "a" and "b" are stored as "a\nb\n".
    for (const auto& line : m_lines)
        data.append(line->GetText()).push_back('\n');
    object->SetString(kData, data);
    return true;
}

bool plTextData::LoadParameters(utParameterObject* object)
{
    if (!object || !object->HasParameter(kVersion, utParameter::Int))
        return false;
    object->GetInt(kVersion, KeysVersion, false);
    m_firstLineIsHeadings = object->GetBool(kHeadings, m_firstLineIsHeadings != 0, false) ? 1 : 0;
    // Both separator values must be in place before the loop below, as AddLine splits with them.
    m_separator = object->GetInt(kSeparator, m_separator, false);
    m_customSeparator = object->GetInt(kCustom, m_customSeparator, false);
    const std::string data(object->GetString(kData, "", false));
    std::string_view rest = data;
    for (size_t at = rest.find('\n'); at != std::string_view::npos; at = rest.find('\n')) {
        AddLine(std::string(rest.substr(0, at)));
        rest.remove_prefix(at + 1);
    }
    return true;
}

void plTextData::SaveProfile(std::string_view section) const
{
    if (section.empty())
        return;
    utProfileBatch batch;
    ProfileSetInt(section, kProfileVersion, KeysVersion);
    ProfileSetBool(section, kProfileHeadings, m_firstLineIsHeadings != 0);
    ProfileSetInt(section, kProfileSeparator, m_separator);
    ProfileSetInt(section, kProfileCustom, m_customSeparator);
}

void plTextData::LoadProfile(std::string_view section)
{
    if (section.empty())
        return;
    ProfileGetInt(section, kProfileVersion, KeysVersion);
    m_firstLineIsHeadings = ProfileGetBool(section, kProfileHeadings, m_firstLineIsHeadings != 0) ? 1 : 0;
    m_separator = ProfileGetInt(section, kProfileSeparator, m_separator);
    m_customSeparator = ProfileGetInt(section, kProfileCustom, m_customSeparator);
}

void plTextData::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_firstLineIsHeadings << m_separator << m_customSeparator
           << static_cast<int32_t>(m_lines.size());
        for (const auto& line : m_lines)
            ar.WriteObject(line.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != ArchiveVersion)
        ThrowWrongVersion("plTextData::Serialize");
    ar >> m_firstLineIsHeadings >> m_separator >> m_customSeparator;
    RemoveAll();
    const int32_t count = txt::ReadStoredCount(ar);
    for (int32_t i = 0; i < count; ++i) {
        auto* line = ar.ReadObjectAs<plTextLine>();
        // An object that the archive has handed out before already has an owner, and a second
        // unique_ptr to it would delete it twice. A null is left out too, so the table may end
        // with fewer lines than the stored count.
        if (line && ar.LastReadWasNew())
            m_lines.emplace_back(line);
    }
}
