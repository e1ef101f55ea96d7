#pragma once
// Stored records built byte by byte, as a damaged or hand-made file would hold them.

#include <cstdint>
#include <cstring>
#include <vector>

namespace recordbytes {

// Little-endian bytes, built field by field as the records lay them out.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& f64(double v) { return raw(&v, 8); }
    Bytes& point(double x, double y, double z) { return f64(x).f64(y).f64(z); }
    Bytes& ascii(const char* text) { return raw(text, std::strlen(text)); }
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

// The kdSpan record every span record opens with: version 2, the type code, start and end.
inline Bytes SpanRecord(int32_t type) { return std::move(Bytes().i32(2).i32(type).point(1, 2, 3).point(4, 5, 6)); }

} // namespace recordbytes
