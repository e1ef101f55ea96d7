#include "platform/Guid.h"

#include <cstdio>
#include <cstring>
#include <uuid/uuid.h>

#include "platform/Archive.h"
#include "platform/Text.h"

namespace {

// Reads count hexadecimal digits from text at pos into value.
bool ReadHex(std::string_view text, size_t& pos, int count, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        const int v = pos < text.size() ? HexDigitValue(text[pos]) : -1;
        if (v < 0)
            return false;
        value = (value << 4) | static_cast<uint32_t>(v);
    }
    return true;
}

bool ReadDash(std::string_view text, size_t& pos) { return pos < text.size() && text[pos++] == '-'; }

} // namespace

GUID GUID::Create()
{
    uuid_t u;
    uuid_generate_random(u);
    // A UUID's bytes are its text order: the first three fields big-endian.
    GUID g;
    g.Data1 = (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3];
    g.Data2 = static_cast<uint16_t>((u[4] << 8) | u[5]);
    g.Data3 = static_cast<uint16_t>((u[6] << 8) | u[7]);
    std::memcpy(g.Data4, u + 8, 8);
    return g;
}

bool GUID::IsNull() const { return *this == GUID{}; }

std::string GUID::ToString(TextForm form) const
{
    const bool upper = form == TextForm::BracedUpper;
    char buf[40];
    std::snprintf(buf, sizeof buf,
                  upper ? "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}"
                        : "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  Data1, Data2, Data3, Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
    return buf;
}

bool GUID::FromString(std::string_view text, GUID& out)
{
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return false;
        text = text.substr(1, 36);
    }
    if (text.size() != 36)
        return false;
    size_t pos = 0;
    uint32_t d1, d2, d3, v;
    GUID g;
    if (!ReadHex(text, pos, 8, d1) || !ReadDash(text, pos) || !ReadHex(text, pos, 4, d2) || !ReadDash(text, pos) ||
        !ReadHex(text, pos, 4, d3) || !ReadDash(text, pos))
        return false;
    for (int i = 0; i < 8; ++i) {
        if (i == 2 && !ReadDash(text, pos))
            return false;
        if (!ReadHex(text, pos, 2, v))
            return false;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    g.Data1 = d1;
    g.Data2 = static_cast<uint16_t>(d2);
    g.Data3 = static_cast<uint16_t>(d3);
    out = g;
    return true;
}

void GUID::ToBytes(uint8_t out[16]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(Data1 >> (8 * i));
    out[4] = static_cast<uint8_t>(Data2);
    out[5] = static_cast<uint8_t>(Data2 >> 8);
    out[6] = static_cast<uint8_t>(Data3);
    out[7] = static_cast<uint8_t>(Data3 >> 8);
    std::memcpy(out + 8, Data4, 8);
}

GUID GUID::FromBytes(const uint8_t in[16])
{
    GUID g;
    g.Data1 = uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
    g.Data2 = static_cast<uint16_t>(in[4] | (in[5] << 8));
    g.Data3 = static_cast<uint16_t>(in[6] | (in[7] << 8));
    std::memcpy(g.Data4, in + 8, 8);
    return g;
}

bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::memcmp(a.Data4, b.Data4, 8) == 0;
}

bool operator<(const GUID& a, const GUID& b)
{
    uint8_t x[16], y[16];
    a.ToBytes(x);
    b.ToBytes(y);
    return std::memcmp(x, y, 16) < 0;
}

void utUuidCreate(GUID& out) { out = GUID::Create(); }

void utUuidCreateNil(GUID& out) { out = GUID::Null(); }

bool utUuidIsNil(const GUID& id) { return id.IsNull(); }

bool utUuidIsEqual(const GUID& a, const GUID& b) { return a == b; }

int utCompareUuid(const GUID& a, const GUID& b)
{
    uint8_t x[16], y[16];
    a.ToBytes(x);
    b.ToBytes(y);
    for (int word = 0; word < 4; ++word) {
        uint32_t u = 0, v = 0;
        for (int i = 3; i >= 0; --i) {
            u = (u << 8) | x[4 * word + i];
            v = (v << 8) | y[4 * word + i];
        }
        if (u != v)
            return u < v ? -1 : 1;
    }
    return 0;
}

std::string utUuidToString(const GUID& id) { return id.ToString(GUID::TextForm::PlainLower); }

Archive& operator<<(Archive& ar, const GUID& guid)
{
    uint8_t bytes[16];
    guid.ToBytes(bytes);
    ar.Write(bytes, 16);
    return ar;
}

Archive& operator>>(Archive& ar, GUID& guid)
{
    uint8_t bytes[16];
    ar.Read(bytes, 16);
    guid = GUID::FromBytes(bytes);
    return ar;
}
