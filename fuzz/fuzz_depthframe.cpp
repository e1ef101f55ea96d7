// Components from depth-camera frames: arbitrary widths, heights and samples, as depth frames and
// as colour pictures, at usable and unusable resolutions and relief depths, in millimetre and inch
// jobs (document/tests/DepthFrameInput.h lays the input out). Each gives one component of the
// frame's size without a NaN height, which one undo takes away, or none and the job unchanged.
#include <cstdint>
#include <string>

#include "document/DocumentClasses.h"
#include "document/tests/ClipboardJob.h"
#include "document/tests/DepthFrameInput.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"

namespace {

// Message 847 for frames without pixels would fill the log; the boxes are answered unseen.
struct QuietBoxes : MessageHandler {
    int Show(WindowHandle, const std::string&, const std::string&, unsigned flags) override
    {
        return DefaultAnswer(flags);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (fuzz::RegisterOnce(), RegisterDocumentClasses(), true);
    (void)registered;
    static QuietBoxes boxes;
    static MessageHandler* installed = InstallMessageHandler(&boxes);
    (void)installed;
    static clipboardtest::ClipboardJob* job = new clipboardtest::ClipboardJob;
    if (!depthframetest::RunDepthFrameInput(*job->document, depthframetest::DecodeDepthFrameInput(data, size)))
        __builtin_trap();
    return 0;
}
