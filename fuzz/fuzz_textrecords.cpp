// Text records of job files: blocks with their lines, words, characters and base curves, read
// from arbitrary archive bytes, then measured and laid out as the drawing would.
#include <memory>
#include <vector>

#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "text/TextClasses.h"
#include "text/txtBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterTextClasses(), true);
    (void)registered;
    MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
    Archive ar(stream, Archive::Load);
    std::vector<std::unique_ptr<SerialObject>> owned;
    try {
        for (int i = 0; i < 4; ++i) {
            SerialObject* object = ar.ReadObject();
            if (object && ar.LastReadWasNew())
                owned.emplace_back(object);
        }
    } catch (const std::exception&) {
    }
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
