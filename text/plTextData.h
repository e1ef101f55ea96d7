#pragma once
// The rows of delimited text that fill the plates of plate production, one line a plate: each
// line keeps its raw text and its fields, split at the chosen separator with no quoting, escaping
// or trimming (two separators in a row give an empty field, a trailing one none).
//
// Separator choices: 0 comma, 1 tab, 2 semicolon, 3 space, any other value the custom character.
//
// Parameter keys: "_pltdVersion" (1), "_plpldFirstLineIsHeadings", "_plpldSeparator",
// "_plpldCustomSeparator" and "_plpldData" (every line's raw text followed by "\n"); profile keys
// "pltdVersion", "pltdFirstLineIsHeadings", "pltdSeparator", "pltdCustomSeparator" (no lines).
//
// Archive forms. plTextLine (version 1): int32 1, raw text, field count (int32), the fields
// (archive texts); reading appends the fields and does not split again. plTextData (version 1):
// int32 1, first line is headings (byte), separator choice, custom separator, line count (int32
// each), that many plTextLine objects. Another version throws "plTextLine::Serialize - wrong
// version" or "plTextData::Serialize - wrong version".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Archive.h"

class utParameterObject;

class plTextLine : public SerialObject {
    CALVORA_DECLARE_SERIAL(plTextLine)
public:
    static constexpr int32_t ArchiveVersion = 1;

    plTextLine() = default;
    plTextLine(std::string text, int32_t separator, int32_t customSeparator);

    void Serialize(Archive& ar) override;

    // The fields again from the raw text; always true.
    bool Split(int32_t separator, int32_t customSeparator);
    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    // Empty out of range.
    std::string GetField(int index) const;
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
    std::vector<std::string> m_fields;
};

class plTextData : public SerialObject {
    CALVORA_DECLARE_SERIAL(plTextData)
public:
    static constexpr int32_t ArchiveVersion = 1;
    static constexpr int32_t KeysVersion = 1;
    enum Separator : int32_t { Comma = 0, Tab = 1, Semicolon = 2, Space = 3, Custom = 4 };

    plTextData() = default;
    plTextData(const plTextData&) = delete;
    plTextData& operator=(const plTextData&) = delete;

    void Serialize(Archive& ar) override;

    // A line of the text split by the present separator; false (nothing added) when it gives no
    // field, as an empty text does.
    bool AddLine(const std::string& text);
    void RemoveAll() { m_lines.clear(); }
    // Stores both and splits every line again.
    bool SetSeparator(int32_t separator, int32_t customSeparator);
    void GetSeparator(int32_t& separator, int32_t& customSeparator) const;
    void SetFirstLineIsHeadings(bool on) { m_firstLineIsHeadings = on ? 1 : 0; }
    bool GetFirstLineIsHeadings() const { return m_firstLineIsHeadings != 0; }

    // The data lines: every line, less the headings line when there is one.
    int GetRowCount() const;
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    const plTextLine* GetLine(int index) const;
    // The largest and smallest field count over every line, headings included; 0 and 0 without lines.
    void GetFieldCountRange(int& largest, int& smallest) const;
    // Rows count data lines from 0; empty outside the rows or the row's fields.
    std::string GetField(int row, int column) const;
    // The heading's field trimmed of white space; when there is none or it is blank, the text of
    // the fallback id with the column number (from 0) in place of its "%d".
    std::string GetColumnHeading(int column, unsigned fallbackTextId) const;
    // Every line's raw text followed by "\r\n".
    std::string GetAllText() const;

    bool SaveParameters(utParameterObject* object) const;
    // False, nothing changed, for no object or one without "_pltdVersion". The lines of
    // "_plpldData" are added to those held; a piece after the last "\n" is not.
    bool LoadParameters(utParameterObject* object);
    // The version, headings flag and separators only; nothing for an empty section name.
    void SaveProfile(std::string_view section) const;
    void LoadProfile(std::string_view section);

private:
    uint8_t m_firstLineIsHeadings = 0;
    int32_t m_separator = Comma;
    int32_t m_customSeparator = '|';
    std::vector<std::unique_ptr<plTextLine>> m_lines;
};
