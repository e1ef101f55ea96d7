// STL files (binary and ASCII), read from a scratch file as the model importer reads them, then
// what a read model is asked: its triangles, normals, bounds and its archive form. The same bytes
// are read as an OFF file too, the importer's other text reader of triangle models.
#include <memory>

#include "calc/models/triModel.h"
#include "fuzz/FuzzSupport.h"
#include "output/OutputClasses.h"
#include "platform/Archive.h"

namespace {

bool CountCorner(const gePoint3&, const gePoint3&, const gePoint3&, void* context)
{
    ++*static_cast<size_t*>(context);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterOutputClasses(), true);
    (void)registered;
    const std::filesystem::path file = fuzz::ScratchFile("input.stl", data, size);
    triModel off;
    if (off.ReadOff(file.string())) {
        size_t triangles = 0;
        off.ForEachTriangle(&CountCorner, &triangles);
        if (triangles != size_t(off.GetTriangleCount()) || triangles == 0)
            __builtin_trap();
        (void)off.GetBounds();
    }
    triModel model;
    if (!model.ReadStl(file.string(), nullptr))
        return 0;
    size_t triangles = 0;
    model.ForEachTriangle(&CountCorner, &triangles);
    if (triangles != size_t(model.GetTriangleCount()))
        __builtin_trap();
    (void)model.GetBounds();
    triIndexedTriMesh* mesh = model.GetMesh(0);
    mesh->ComputeVertexNormals();
    mesh->FlipFaces();
    mesh->MergeVertices(false);
    // A model that was read must write and read again.
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        model.Serialize(out);
    }
    triModel again;
    Archive in(stream, Archive::Load);
    again.Serialize(in);
    if (again.GetTriangleCount() != model.GetTriangleCount())
        __builtin_trap();
    return 0;
}
