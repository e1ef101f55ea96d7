#pragma once
// A 16-byte identity in the platform's field layout, kept and stored in memory order (each
// field little-endian). Create makes a random (version 4) identity; the null GUID is all zero.
// The text form is "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", Data1 to Data3 as numbers and
// Data4 byte by byte, which is also the order of a UUID's text.

#include <cstdint>
#include <string>
#include <string_view>

class Archive;
class ArchiveRecordWriter;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    static GUID Create();
    static GUID Null() { return GUID{}; }
    bool IsNull() const;

    enum class TextForm {
        BracedUpper, // {0F1E2D3C-...}
        PlainLower,  // 0f1e2d3c-... (no braces)
    };
    std::string ToString(TextForm form = TextForm::BracedUpper) const;
    // Accepts the 8-4-4-4-12 hexadecimal form in either case, with or without the pair of
    // braces; false (out unchanged) for anything else.
    static bool FromString(std::string_view text, GUID& out);

    // The 16 bytes in memory order, and back.
    void ToBytes(uint8_t out[16]) const;
    static GUID FromBytes(const uint8_t in[16]);
};

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
// Orders by the 16 bytes in memory order, as a byte comparison of two identities does.
bool operator<(const GUID& a, const GUID& b);

// The program's identifier calls over the system's UUID functions.
void utUuidCreate(GUID& out);    // a new random identity
void utUuidCreateNil(GUID& out); // the null identity
bool utUuidIsNil(const GUID& id);
bool utUuidIsEqual(const GUID& a, const GUID& b);
// -1, 0 or 1, comparing the 16 bytes as four unsigned 32-bit words in memory order, each
// little-endian; the first word that differs decides. (Not the byte order of operator<: an
// identity whose first byte is larger can still come first.)
int utCompareUuid(const GUID& a, const GUID& b);
// The system's text of a UUID: 36 characters, lower-case hexadecimal, groups 8-4-4-4-12.
std::string utUuidToString(const GUID& id);

// The archive form: the 16 bytes in memory order.
Archive& operator<<(Archive& ar, const GUID& guid);
Archive& operator>>(Archive& ar, GUID& guid);
ArchiveRecordWriter& operator<<(ArchiveRecordWriter& record, const GUID& guid);
