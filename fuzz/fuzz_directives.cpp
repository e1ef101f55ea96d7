// Machine-directive files (lines of B, D, I or S, a bar, name = value), as a user may write them.
#include "foundation/params/utParameterList.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A bad line is reported in a box: keep the boxes out of the way.
    static RecordingMessageHandler boxes;
    static const bool installed = (InstallMessageHandler(&boxes), true);
    (void)installed;
    boxes.Clear();
    const auto path = fuzz::ScratchFile("machine.txt", data, size);
    utParameterList list;
    list.LoadDirectives(path);
    return 0;
}
