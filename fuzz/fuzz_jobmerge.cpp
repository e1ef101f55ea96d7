// Another job read into the open one: the first byte chooses the reader, the rest is the other
// job's compound file. Even: its vectors merged (ImportJobVectors); odd: its composite relief as a
// component (AddComponentFromJob). A read may fail, never crash; the other file is never changed,
// and the open job (in inches, so that a millimetre file is converted) keeps its own notes
// whatever the file holds.
#include <vector>

#include "document/tests/ClipboardJob.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"
#include "view2d/View2dClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        RegisterView2dClasses();
        static fuzz::SilentMessages silent;
        InstallMessageHandler(&silent);
        return true;
    }();
    (void)prepared;
    if (size == 0)
        return 0;
    clipboardtest::ClipboardJob job;
    SetMetric(false);
    job.block.SetBlock(false, 8, 4, 0.5, 0, {0, 0}, 0);
    job.document->GetParameters().SetString("Notes", "open job");
    const auto path = fuzz::ScratchFile("other.kjb3d", data + 1, size - 1);
    if (data[0] % 2 == 0)
        job.document->ImportJobVectors(path.string(), nullptr, data[0] == 2);
    else
        job.document->AddComponentFromJob(path.string(), "Merged", nullptr, data[0] == 3);
    if (fuzz::FileBytes(path) != std::vector<uint8_t>(data + 1, data + size) || job.document->GetNotes() != "open job")
        __builtin_trap();
    // What came in can be taken back.
    job.document->OnEditUndo();
    return 0;
}
