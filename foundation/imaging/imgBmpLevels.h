#pragma once
// Private to foundation/imaging/ and foundation/tests/: the grey levels of the plain BMP files
// that height maps mostly are, read without the image library. It covers only files it can read
// exactly as the library does: the Windows header (40, 108 or 124 bytes), no compression, 1, 4 or 8 bits through a
// palette whose every used index exists, or 24 and 32 bits, top-down or bottom-up, every row
// inside the file. Anything else is left to the library, never guessed at.

#include <cstddef>
#include <cstdio>
#include <string>

class imgGreyRowSink;

enum class imgBmpRead {
    NotCovered, // nothing handed to the sink: the library must read the file
    Read,       // every row handed out
    Stopped,    // the sink's Begin refused (error empty), or the file failed after rows were handed out
};

// Reads the open file of length bytes. The levels are those the library's intensity gives at 16
// bits; palette pictures come through the sink's IndexedRows with their range told first.
imgBmpRead ReadBmpGreyRows(std::FILE* file, size_t length, imgGreyRowSink& sink, std::string& error);
