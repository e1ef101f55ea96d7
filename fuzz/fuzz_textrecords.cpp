// Text records of job files: blocks with their lines, words, characters and base curves, read
// from arbitrary archive bytes, then measured and laid out as the drawing would.
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "geometry/kdContourGroup.h"
#include "text/TextClasses.h"
#include "text/txtBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterTextClasses(), true);
    (void)registered;
    const std::vector<std::unique_ptr<SerialObject>> owned = fuzz::ReadObjects(data, size, 4);
    for (const auto& object : owned)
        if (auto* block = dynamic_cast<txtBlock*>(object.get())) {
            for (const auto& line : block->GetLines()) {
                line->GetWidth();
                line->GetHeight();
                block->LayOutLine(*line, nullptr, [](txtChar&, txtWord&, const geMatrix3&) { return true; });
            }
            kdContourGroup contours(true);
            block->AppendContours(contours, 0.01, nullptr);
        }
    return 0;
}
