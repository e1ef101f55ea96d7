// The 3D clipart file: its records, then the package built from them and written again.
#include <memory>
#include <vector>

#include "components/ComponentClasses.h"
#include "components/cmClipartData.h"
#include "foundation/tagged/tfStreamIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterComponentClasses(), true);
    (void)registered;
    tfMemoryIO stream(std::vector<uint8_t>(data, data + size));
    cmClipartFile file;
    if (file.ReadIdentifier(&stream) != tfOK || file.ReadAll(&stream) != tfOK)
        return 0;
    std::unique_ptr<cmClipartData> package = file.CreateClipartData();
    if (!package)
        return 0;
    // A package that was read must write again.
    cmClipartFile again;
    if (again.SetClipartData(*package, u"Calvora")) {
        tfMemoryIO out;
        again.WriteAll(&out);
    }
    return 0;
}
