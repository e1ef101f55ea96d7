// Another job read into the open one: the first byte chooses the reader, the rest is the other
// job's compound file. Even: its vectors merged (ImportJobVectors); odd: its composite relief as a
// component (AddComponentFromJob). A read may fail, never crash; the other file is never changed,
// and the open job (in inches, so that a millimetre file is converted) keeps its own notes
// whatever the file holds.
#include <fstream>
#include <iterator>
#include <vector>

#include "document/tests/ClipboardJob.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"
#include "view2d/View2dClasses.h"

namespace {

class SilentMessages : public MessageHandler {
public:
    int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return IDOK; }
};

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        RegisterView2dClasses();
        static SilentMessages silent;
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
    if (FileBytes(path) != std::vector<uint8_t>(data + 1, data + size) || job.document->GetNotes() != "open job")
        __builtin_trap();
    // What came in can be taken back.
    job.document->OnEditUndo();
    return 0;
}
