#include "document/kcdStreamBytes.h"

#include <algorithm>
#include <new>

#include "foundation/files/utSSFile.h"

bool ReadStreamBytes(utSSFile& file, const std::string& name, std::vector<uint8_t>& bytes)
{
    constexpr size_t kBlock = size_t(1) << 20;
    bytes.clear();
    CompoundStreamFile stream;
    if (!file.OpenStream(name, stream, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return false;
    const uint64_t length = stream.GetLength();
    while (bytes.size() < length) {
        const size_t done = bytes.size();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, length - done));
        try {
            bytes.resize(done + want);
        } catch (const std::bad_alloc&) {
            bytes.clear();
            return false;
        }
        if (stream.Read(bytes.data() + done, want) != want) {
            bytes.clear();
            return false;
        }
    }
    return true;
}
