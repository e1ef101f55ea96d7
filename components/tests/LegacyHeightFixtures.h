#pragma once
// The bytes of an older height file, as its writer laid them out: a text preamble ending in 0x1A,
// the header, the origin block reached by a skip, the run-length mask of marked cells and their
// 16-bit heights (top row first). Tests and the fuzz seeds build files of it, damaged as needed.

#include <cstdint>
#include <string>
#include <vector>

namespace legacytest {

struct HeightFile {
    uint16_t columns = 4;
    uint16_t rows = 3;
    std::string width = "8", height = "6", divisor = "10";
    std::string originX = "-2.5", originY = "1", zBase = "0.5";
    int16_t skip = -1;            // -1: exactly past the three origin numbers
    std::vector<uint8_t> mask;    // run bytes, without the closing 0
    uint8_t maskEnd = 0;          // the byte after the mask
    std::vector<int16_t> heights; // one for each marked cell, top row first
};

inline void Number(std::vector<uint8_t>& out, const std::string& text)
{
    out.push_back(uint8_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

inline std::vector<uint8_t> Bytes(const HeightFile& f)
{
    std::vector<uint8_t> out;
    const std::string preamble = "Relief height file\r\n";
    out.insert(out.end(), preamble.begin(), preamble.end());
    out.push_back(0x1A);
    out.insert(out.end(), {1, 2, 3, 4});
    out.insert(out.end(), {uint8_t(f.columns >> 8), uint8_t(f.columns), uint8_t(f.rows >> 8), uint8_t(f.rows), 0});
    for (const std::string* n : {&f.width, &f.height, &f.width, &f.height, &f.divisor})
        Number(out, *n);
    out.insert(out.end(), {0, 0});
    std::vector<uint8_t> origin;
    for (const std::string* n : {&f.originX, &f.originY, &f.zBase})
        Number(origin, *n);
    const int16_t skip = f.skip < 0 ? int16_t(origin.size()) : f.skip;
    out.insert(out.end(), {uint8_t(uint16_t(skip) >> 8), uint8_t(skip)});
    out.insert(out.end(), origin.begin(), origin.end());
    out.insert(out.end(), f.mask.begin(), f.mask.end());
    out.push_back(f.maskEnd);
    for (int16_t h : f.heights)
        out.insert(out.end(), {uint8_t(uint16_t(h)), uint8_t(uint16_t(h) >> 8)});
    return out;
}

// A 4 x 3 file: the top row and the first cell of the middle row marked (0x85), the next five
// skipped (0x05), the last two marked (0x82), heights 10 to 70 over a divisor of 10.
inline HeightFile Sample()
{
    HeightFile f;
    f.mask = {0x85, 0x05, 0x82};
    f.heights = {10, 20, 30, 40, 50, 60, 70};
    return f;
}

} // namespace legacytest
