// Compound files (job files, engraving fonts): opening, entering the job's storages and reading
// their streams whole.
#include <vector>

#include "foundation/files/utSSFile.h"
#include "fuzz/FuzzSupport.h"
#include "platform/CompoundFile.h"

namespace {

void ReadStream(utSSFile& file, const char* name)
{
    CompoundStreamFile stream;
    if (!file.OpenStream(name, stream, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return;
    std::vector<uint8_t> buffer(4096);
    while (stream.Read(buffer.data(), buffer.size()) == buffer.size()) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto path = fuzz::ScratchFile("job.kjb3d", data, size);
    utSSFile file;
    if (!file.Open(path.string(), STGM_READ | STGM_SHARE_EXCLUSIVE))
        return 0;
    for (const char* storage : {"VersionData", "PreviewData", "VectorData", "ModelObjects", "Toolpaths"}) {
        if (file.OpenStorage(storage, STGM_READ | STGM_SHARE_EXCLUSIVE)) {
            for (const char* stream : {"Data", "Version", "Preview", "Contents"})
                ReadStream(file, stream);
            file.CloseStorage();
        }
        ReadStream(file, storage);
    }
    file.Close();
    return 0;
}
