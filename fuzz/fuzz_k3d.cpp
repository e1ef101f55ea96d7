// Older machining model files: the bytes as a ".k3d" compound file imported into a new job
// (ImportK3dFile: the reading frame, the job's reader and the imported toolpaths). An import may
// fail, never crash, and the input file is never changed.
#include "fuzz/FuzzImports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RunImport(data, size, "model.k3d", [](KorvaneCadDoc& document, const std::string& path) {
        document.ImportK3dFile(path, true, nullptr);
    });
    return 0;
}
