// Text fitting constraints of job files and the clipboard, from arbitrary archive bytes: the first
// byte chooses the class-tagged object form (0) or the record alone (else); the margins read are
// then resolved against a box as fitting does.
#include <memory>
#include <vector>

#include "platform/Archive.h"
#include "text/TextClasses.h"
#include "text/txtConstraints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterTextClasses(), true);
    (void)registered;
    if (size == 0)
        return 0;
    MemoryArchiveStream stream(std::vector<uint8_t>(data + 1, data + size));
    Archive ar(stream, Archive::Load);
    std::unique_ptr<SerialObject> owned;
    txtConstraints inline_;
    const txtConstraints* constraints = &inline_;
    try {
        if (data[0] == 0) {
            owned.reset(ar.ReadObject());
            if (!ar.LastReadWasNew())
                owned.release();
            constraints = dynamic_cast<const txtConstraints*>(owned.get());
        } else {
            inline_.Serialize(ar);
        }
    } catch (const std::exception&) {
        return 0;
    }
    if (constraints) {
        const geBox2 box({0, 0}, {100, 40});
        volatile double band = box.width() - constraints->GetLeftMargin(box) - constraints->GetRightMargin(box) +
                               box.height() - constraints->GetTopMargin(box) - constraints->GetBottomMargin(box);
        (void)band;
    }
    return 0;
}
