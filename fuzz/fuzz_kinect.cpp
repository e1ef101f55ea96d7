// Depth-camera capture files through KinectFile and GetData: any bytes give a capture whose frames
// each hold width x height samples (or pixels), or none; nothing crashes and no count from the
// file is allocated before the file holds it.
#include <cstdint>

#include "document/KinectDepthData.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "fuzz/FuzzSupport.h"
#include "import/ImportServices.h"
#include "import/KinectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered =
        (fuzz::RegisterOnce(), RegisterTaggedRecordReaders(), RegisterImportServices(), true);
    (void)registered;
    std::unique_ptr<KinectData> capture = LoadKinectData(fuzz::ScratchFile("capture.kkinect", data, size));
    if (!capture)
        return 0;
    for (const KinectDepthData* frame : {capture->firstFrame, capture->secondFrame})
        if (frame && frame->samples.size() != size_t(frame->width) * frame->height)
            __builtin_trap();
    if (capture->image && capture->image->pixels.size() != size_t(capture->image->width) * capture->image->height * 3)
        __builtin_trap();
    return 0;
}
