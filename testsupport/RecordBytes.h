#pragma once
// An object's own archive record (its Serialize alone, without a class tag) as bytes, and back.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Archive.h"

namespace testsupport {

inline std::vector<uint8_t> StoredRecord(SerialObject& object)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    object.Serialize(ar);
    return stream.Bytes();
}

// Reads the bytes into the object; the archive's and the class's errors go on to the caller.
inline void LoadRecord(SerialObject& object, std::vector<uint8_t> bytes)
{
    MemoryArchiveStream stream(std::move(bytes));
    Archive ar(stream, Archive::Load);
    object.Serialize(ar);
}

} // namespace testsupport
