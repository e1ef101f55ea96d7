#pragma once
// Private to cad/: the saved copies of the undo records. A copy is a memory stream holding int32 1,
// the object with its class, then what the record adds after it; a copy that does not read whole,
// or holds bytes beyond that, is none this program wrote.

#include <exception>
#include <memory>

#include "platform/Archive.h"

namespace umsaved {

inline constexpr int32_t kVersion = 1;

inline int LengthOf(const std::unique_ptr<MemoryArchiveStream>& copy)
{
    return copy ? static_cast<int>(copy->Bytes().size()) : 0;
}

// The copy of the object, with tail(ar) writing after it; none when writing fails.
template <class T, class Tail> std::unique_ptr<MemoryArchiveStream> Write(const T& object, Tail tail)
{
    auto copy = std::make_unique<MemoryArchiveStream>();
    try {
        Archive ar(*copy, Archive::Store);
        ar << kVersion;
        ar.WriteObject(&object);
        tail(ar);
    } catch (const std::exception&) {
        return nullptr;
    }
    return copy;
}

// The object read back from the copy, with tail(ar) reading after it; none for a wrong version,
// a failed read or bytes left over.
template <class T, class Tail> std::unique_ptr<T> Read(MemoryArchiveStream& copy, Tail tail)
{
    copy.Rewind();
    std::unique_ptr<T> object;
    try {
        Archive ar(copy, Archive::Load);
        int32_t version = 0;
        ar >> version;
        if (version != kVersion)
            return nullptr;
        object.reset(ar.ReadObjectAs<T>());
        tail(ar);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!object || copy.Remaining().value_or(0) != 0)
        return nullptr;
    return object;
}

} // namespace umsaved
