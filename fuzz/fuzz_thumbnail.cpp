// The preview extractor on job and tagged files: the first byte's bit 0 prefers the 2D preview,
// the rest is the file. Extracting may fail, never crash; a picture it gives is laid over its
// background; the input file is never changed.
#include <vector>

#include "document/CKorvaneThumbnailExtractor.h"
#include "foundation/imaging/KorvaneImage.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto path = fuzz::ScratchFile("preview.kjb3d", data + 1, size - 1);
    CKorvaneThumbnailExtractor extractor;
    const int status = extractor.Extract(path.string(), data[0] & 1);
    const CKorvaneThumbnailExtractor::Picture* picture = extractor.GetPicture();
    if ((status == CKorvaneThumbnailExtractor::StatusOk) != (picture != nullptr))
        __builtin_trap(); // a picture exactly when the status says so
    if (picture &&
        (picture->pixels.size() != size_t(picture->width) * size_t(picture->height) || !extractor.GetBitmap()))
        __builtin_trap();
    if (fuzz::FileBytes(path) != std::vector<uint8_t>(data + 1, data + size))
        __builtin_trap(); // extracting only reads
    return 0;
}
