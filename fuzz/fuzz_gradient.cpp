// The gradient's byte form (".cip" files of the sculpting and emboss forms).
#include <vector>

#include "foundation/imaging/utGradient.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
    Archive ar(stream, Archive::Load);
    utGradient gradient;
    try {
        gradient.Serialize(ar);
        uint8_t table[256 * 3];
        gradient.FillColourTable(table, 256);
    } catch (const std::exception&) {
    }
    return 0;
}
