#pragma once
// The archive round trips of the component tests: the bytes a writer stores, and an object read
// back from bytes.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Archive.h"

namespace archivetest {

inline std::vector<uint8_t> Stored(const std::function<void(Archive&)>& write)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    write(ar);
    return stream.Bytes();
}

// The object's Serialize over the bytes; what it throws passes on.
template <class T> void ReadStored(T& object, const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    object.Serialize(ar);
}

} // namespace archivetest
