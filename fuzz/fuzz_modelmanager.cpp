// The model manager's stream: the first byte chooses the reader, the rest is its input. 0: the
// manager's record as the job file holds it (the tree, then the manager's own fields), read into
// a fresh manager; 1 and 2: the clipboard copy form pasted into a fresh manager, 2 keeping
// duplicate masters.
#include <memory>
#include <vector>

#include "components/ComponentClasses.h"
#include "components/KorvaneModelManager.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterComponentClasses(), true);
    (void)registered;
    if (size == 0)
        return 0;
    MemoryArchiveStream stream(std::vector<uint8_t>(data + 1, data + size));
    Archive ar(stream, Archive::Load);
    KorvaneModelManager manager;
    try {
        if (data[0] == 0) {
            manager.Serialize(ar);
            manager.ValidateMasterCounts();
            manager.UpdateBounds();
        } else {
            std::vector<cmObjectNode*> nodes, masters;
            manager.ReadComponentDataFromArchive(ar, {}, data[0] == 2, nodes, masters);
            // A second paste of the same data meets the masters the first one added.
            stream.Rewind();
            Archive again(stream, Archive::Load);
            manager.ReadComponentDataFromArchive(again, {}, data[0] == 2, nodes, masters);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
