#pragma once
// luaScriptSection: a numbered list of script text lines, stored with toolpath templates. Lines
// are narrow texts kept as their bytes. Stored in an archive (version 1, schema 1): the kind, the
// line count, then each line as a byte count (its length plus 1) and its bytes with a closing
// zero byte.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Archive.h"

class luaScriptSection : public SerialObject {
    CALVORA_DECLARE_SERIAL(luaScriptSection)
public:
    // Kind 1 is that of a section made while reading.
    explicit luaScriptSection(int32_t kind = 1) : m_kind(kind) {}

    int32_t GetKind() const { return m_kind; }
    const std::vector<std::string>& GetLines() const { return m_lines; }
    // Appends a copy of the text and returns true; for no text appends an empty line and returns
    // false.
    bool AddLine(const char* text);

    // Reading appends the lines read. A newer version throws "luaScriptSection::Serialize - wrong
    // version"; a line's byte count below 0 throws "luaScriptSection::Serialize - memory
    // allocation fail".
    void Serialize(Archive& ar) override;

private:
    int32_t m_kind;
    std::vector<std::string> m_lines;
};
