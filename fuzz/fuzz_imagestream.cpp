// The image stream of a compound file (photo-carving files, the job's pictures): the input is the
// stream's bytes, an int32 format code, an int32 byte count and the encoded picture. A read either
// gives a whole image or leaves the image out empty, and never asks for more than the stream holds.
#include <memory>

#include "components/cmModelTree.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/files/utSSFile.h"
#include "foundation/imaging/KorvaneImage.h"
#include "fuzz/FuzzSupport.h"
#include "platform/CompoundFile.h"
#include "toolpaths/mcToolpathManager.h"

namespace {
constexpr unsigned kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (fuzz::RegisterOnce(), RegisterDocumentClasses(), true);
    (void)registered;
    static mcToolpathManager* toolpaths = new mcToolpathManager;
    static KorvaneCadDoc* document = new KorvaneCadDoc(toolpaths);
    const auto path = fuzz::ScratchFile("image.fln", nullptr, 0);
    {
        utSSFile file;
        if (!file.Create(path.string(), kCreate))
            return 0;
        CompoundStreamFile stream;
        if (!file.CreateStream("ImageData", stream, kCreate))
            return 0;
        stream.Write(data, size);
        stream.Close();
        file.Close();
    }
    utSSFile file;
    if (!file.Open(path.string(), kRead))
        return 0;
    std::unique_ptr<KorvaneImage> image;
    const bool read = document->ReadImageStream(file, "ImageData", image);
    if (read != (image != nullptr) || (image && !image->IsValid()))
        __builtin_trap();
    file.Close();
    return 0;
}
