// Photo-carving files: the bytes as an ".fln" compound file imported into a new job
// (ImportPhotoFile: the material, the mask, the photograph and the toolpath). An import may fail,
// never crash, and the input file is never changed.
#include "fuzz/FuzzImports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RunImport(data, size, "photo.fln", [](KorvaneCadDoc& document, const std::string& path) {
        document.ImportPhotoFile(path, true, nullptr);
    });
    return 0;
}
