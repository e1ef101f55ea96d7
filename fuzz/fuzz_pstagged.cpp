// The PostScript reader's parser of the converter's tagged text: any bytes give a partial or
// whole import or an error, never a crash; every contour handed over has spans and an extent.
#include <cmath>
#include <cstdint>

#include "foundation/ge/geBox.h"
#include "fuzz/FuzzSupport.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/PScriptFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::SilentMessages silent;
    static const bool ready = (fuzz::RegisterOnce(), InstallMessageHandler(&silent), true);
    (void)ready;
    auto reader = PScriptFileReader::FromTaggedText(fuzz::ScratchFile("tagged.txt", data, size).string());
    if (reader->GetErrorCode() != 0)
        __builtin_trap();
    std::unique_ptr<kdContourGroup> contours = reader->TakeContours(true);
    if (!contours)
        return 0;
    for (const kdContour* contour : contours->GetContourList()) {
        if (contour->IsEmpty())
            __builtin_trap();
        const geBox2 box = contour->GetBounds();
        if (box.isUnset())
            __builtin_trap();
    }
    return 0;
}
