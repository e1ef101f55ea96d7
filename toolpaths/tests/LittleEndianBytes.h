#pragma once
// Records built field by field in little-endian order for the toolpath tests: stored position,
// depth and move records assembled by hand.

#include <cstdint>
#include <cstring>
#include <vector>

struct LittleEndianBytes {
    std::vector<uint8_t> data;
    template <class T> LittleEndianBytes& put(T v)
    {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        data.insert(data.end(), b, b + sizeof(T));
        return *this;
    }
    LittleEndianBytes& i32(int32_t v) { return put(v); }
    LittleEndianBytes& u8(uint8_t v) { return put(v); }
    LittleEndianBytes& f32(float v) { return put(v); }
    LittleEndianBytes& f64(double v) { return put(v); }
    LittleEndianBytes& pad(size_t n)
    {
        data.insert(data.end(), n, uint8_t(0));
        return *this;
    }
};
