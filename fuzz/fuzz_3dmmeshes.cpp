// The meshes the 3DM reading script writes, as the model reader reads them back: every count
// is checked against the bytes, and what is read makes a model whose triangles can be walked.
#include "calc/models/triModel.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool CountCorner(const gePoint3&, const gePoint3&, const gePoint3&, void* context)
{
    ++*static_cast<size_t*>(context);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    for (bool renderMeshes : {true, false}) {
        triModel model;
        bool readOk = false, fromBreps = false, plain = false;
        const bool added = model.Add3dmMeshes(bytes, renderMeshes, readOk, fromBreps, plain);
        if (added == model.IsEmpty() || (added && !fromBreps && !plain))
            __builtin_trap();
        size_t triangles = 0;
        model.ForEachTriangle(&CountCorner, &triangles);
        if (triangles != size_t(model.GetTriangleCount()))
            __builtin_trap();
    }
    return 0;
}
