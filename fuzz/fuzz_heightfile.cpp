// The older height file of reliefs, read from its bytes. Whatever the input, the read either
// fails with an empty grid or gives a grid of the stated size whose every cell is a finite height.
#include <cmath>
#include <cstdint>
#include <span>

#include "components/cmMeshModel.h"
#include "components/rlfLegacyHeightFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cmMeshModel grid;
    const bool read = ReadLegacyHeightFile(std::span(data, size), grid);
    if (read == grid.IsEmpty())
        __builtin_trap();
    if (read) {
        const float* cells = grid.GetData();
        for (int64_t i = 0; i < grid.GetCellCount(); ++i)
            if (!std::isfinite(cells[i]))
                __builtin_trap();
    }
    return 0;
}
