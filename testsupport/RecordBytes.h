#pragma once
// An object's own archive record (its Serialize alone, without a class tag) as bytes, and back;
// and stored records built byte by byte, as a damaged or hand-made file would hold them.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/Archive.h"

namespace testsupport {

// Little-endian bytes, built field by field as the records lay them out.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& f64(double v) { return raw(&v, 8); }
    Bytes& point(double x, double y, double z) { return f64(x).f64(y).f64(z); }
    Bytes& ascii(const char* text) { return raw(text, std::strlen(text)); }
    // An ASCII text of fewer than 255 characters in the archive's UTF-16 text form.
    Bytes& text(const std::string& ascii)
    {
        u8(0xFF).u16(0xFFFE).u8(static_cast<uint8_t>(ascii.size()));
        for (char c : ascii)
            u16(static_cast<uint16_t>(c));
        return *this;
    }
    // An ASCII text as a tagged string: byte 1, the count, the UTF-16 code units.
    Bytes& tagged(const std::string& ascii)
    {
        u8(1).u16(static_cast<uint16_t>(ascii.size()));
        for (char c : ascii)
            u16(static_cast<uint16_t>(c));
        return *this;
    }
    // The tag of a class met for the first time in the archive: schema 1 and the class's name.
    Bytes& newClass(const char* name) { return u16(0xFFFF).u16(1).u16(uint16_t(std::strlen(name))).ascii(name); }
    Bytes& raw(const void* p, size_t n)
    {
        const size_t at = data.size();
        data.resize(at + n);
        if (n > 0)
            std::memcpy(data.data() + at, p, n);
        return *this;
    }
    Bytes& append(const Bytes& other) { return raw(other.data.data(), other.data.size()); }
};

inline std::vector<uint8_t> StoredRecord(SerialObject& object)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    object.Serialize(ar);
    return stream.Bytes();
}

// Reads the bytes into the object; the archive's and the class's errors go on to the caller.
inline void LoadRecord(SerialObject& object, std::vector<uint8_t> bytes)
{
    MemoryArchiveStream stream(std::move(bytes));
    Archive ar(stream, Archive::Load);
    object.Serialize(ar);
}

// The text that reading the bytes into the object throws, or "nothing thrown".
inline std::string LoadRecordThrows(SerialObject& object, std::vector<uint8_t> bytes)
{
    try {
        LoadRecord(object, std::move(bytes));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

} // namespace testsupport
