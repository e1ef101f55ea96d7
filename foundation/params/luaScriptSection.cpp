#include "foundation/params/luaScriptSection.h"

#include <algorithm>

CALVORA_IMPLEMENT_SERIAL(luaScriptSection, SerialObject, 1)

bool luaScriptSection::AddLine(const char* text)
{
    m_lines.emplace_back(text ? text : "");
    return text != nullptr;
}

void luaScriptSection::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_kind << static_cast<int32_t>(m_lines.size());
        for (const std::string& line : m_lines) {
            ar << static_cast<int32_t>(line.size() + 1);
            ar.Write(line.c_str(), line.size() + 1);
        }
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Only a version above 1 was ever refused.
    CheckVersion(version < 1 ? 1 : version, 1, 1, "luaScriptSection");
    int32_t count = 0;
    ar >> m_kind >> count;
    for (int32_t i = 0; i < count; ++i) {
        int32_t size = 0;
        ar >> size;
        if (size < 0)
            throw SerializeError("luaScriptSection::Serialize - memory allocation fail");
        // Read in pieces, so a damaged count ends at the end of the stream rather than being
        // allocated at once.
        std::string bytes;
        char piece[4096];
        for (int32_t left = size; left > 0;) {
            const size_t n = static_cast<size_t>(std::min<int32_t>(left, sizeof piece));
            ar.Read(piece, n);
            bytes.append(piece, n);
            left -= static_cast<int32_t>(n);
        }
        // The line is the text before its closing zero byte.
        bytes.resize(std::min(bytes.size(), bytes.find('\0')));
        m_lines.push_back(std::move(bytes));
    }
}
