#pragma once
// Private to text/: the counts that text records store before their items.

#include <cstdint>

#include "platform/Archive.h"

namespace txt {

// Reads an int32 count of object records, each at least the 2 bytes of its tag: a negative count,
// or one beyond the bytes left, throws the archive's end-of-file error before anything is made.
inline int32_t ReadStoredCount(Archive& ar, size_t bytesPerItem = 2)
{
    int32_t count = 0;
    ar >> count;
    const auto left = ar.Remaining();
    if (count < 0 || (left && static_cast<uint64_t>(count) * bytesPerItem > *left))
        throw ArchiveError(ArchiveError::EndOfFile, "text record: count beyond the data");
    return count;
}

} // namespace txt
