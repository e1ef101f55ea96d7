// A picture file read as grey levels (the greyscale import), named as a BMP file: the program's
// own reader of plain BMP files where it covers the file, the image library for the rest. The
// input is the file's bytes. Whatever is read must be what the image library alone reads: the
// same answer, the same header and the same levels.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/imaging/imgGreyPicture.h"
#include "foundation/tests/GreyLevels.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool Same(const imgGreyPicture& a, const imgGreyPicture& b)
{
    return a.columns == b.columns && a.rows == b.rows && a.xDensity == b.xDensity && a.unit == b.unit &&
           a.levels == b.levels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::ScratchFile("picture.bmp", data, size).string();
    picturetest::GreyLevels own, library;
    std::string ownError, libraryError;
    const bool ownRead = ReadGreyPictureRows(path, own, ownError);
    const bool libraryRead = ReadGreyPictureRowsByLibrary(path, library, libraryError);
    if (!own.inOrder || ownRead != libraryRead || ownError != libraryError ||
        (ownRead && !Same(own.picture, library.picture)))
        __builtin_trap();
    return 0;
}
