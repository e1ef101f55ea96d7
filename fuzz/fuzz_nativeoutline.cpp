// Native glyph outline records converted into contours.
#include <cstdint>
#include <memory>

#include "geometry/kdContourGroup.h"
#include "text/txtNativeOutline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<kdContourGroup> group = txtNativeOutline::Convert(data, size);
    if (group) {
        geBox2 box;
        group->GetBounds(box);
    }
    // Made at a scale, the same records convert or fail as they do in font units.
    for (double scale : {10.0 / 1493.0, 1e-9}) {
        txtNativeOutline::CentredOutline outline;
        if (txtNativeOutline::ConvertCentred(data, size, scale, outline) != (group != nullptr))
            __builtin_trap();
    }
    return 0;
}
