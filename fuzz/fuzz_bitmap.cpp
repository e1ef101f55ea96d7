// The bitmap record of the drawing: the outline, the picture (plain or LZMA-packed, in the
// image library's decoders), the palette and the fields of the older versions.
#include <vector>

#include "cad/CadClasses.h"
#include "cad/kcCadBitmap.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterCadClasses(), true);
    (void)registered;
    MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
    Archive ar(stream, Archive::Load);
    kcCadBitmap bitmap;
    try {
        bitmap.Serialize(ar);
    } catch (const std::exception&) {
        return 0;
    }
    // What was read must answer its queries and write again.
    for (int y = -1; y <= bitmap.GetPixelHeight(); ++y)
        (void)bitmap.GetPixelIndex(bitmap.GetPixelWidth() / 2, y);
    bitmap.SetFade(bitmap.GetFade());
    MemoryArchiveStream out;
    Archive writer(out, Archive::Store);
    try {
        bitmap.Serialize(writer);
    } catch (const std::exception&) {
    }
    return 0;
}
