// Object records of the archive: any stored class by name (spans, contours, carriages, envelope
// distorters, gradients, ...), read as a job file's streams are read.
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RegisterOnce();
    MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
    Archive ar(stream, Archive::Load);
    std::vector<std::unique_ptr<SerialObject>> owned;
    try {
        // Several records in a row, so that back references between them are tried too.
        for (int i = 0; i < 8; ++i) {
            SerialObject* object = ar.ReadObject();
            if (object && ar.LastReadWasNew())
                owned.emplace_back(object);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
