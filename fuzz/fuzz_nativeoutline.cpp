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
    return 0;
}
