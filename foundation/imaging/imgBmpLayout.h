#pragma once
// Private to foundation/imaging/: the layout of a plain BMP file as the readers that go without
// the image library cover it, checked whole against the file's length before anything is read.

#include <cstddef>
#include <cstdint>

struct imgBmpLayout {
    int columns = 0;
    int rows = 0;
    bool topDown = false;
    unsigned bits = 0;
    uint32_t infoSize = 0;  // 40, 108 or 124
    uint64_t palette = 0;   // where the palette's entries start (blue, green, red, unused)
    unsigned colours = 0;   // palette entries, 0 above 8 bits
    uint64_t offset = 0;    // of the first row in the file
    uint64_t rowBytes = 0;  // a row with its padding to 4 bytes
    uint32_t xPerMetre = 0; // pixels a metre, as stored
    uint32_t yPerMetre = 0;
};

// The layout from the file's first headSize bytes (all of them when the file is shorter) of its
// length: the Windows header, no compression, 1, 4 or 8 bits through a palette that lies in those
// bytes, or 24 and 32 bits, every row inside the file, a pixel count the library allows. False for
// any other file, which is the library's to read.
bool ParseBmpLayout(const uint8_t* head, size_t headSize, size_t length, imgBmpLayout& out);
