#pragma once
// Stored span records built byte by byte, as a damaged or hand-made file would hold them.

#include <utility>

#include "testsupport/RecordBytes.h"

namespace recordbytes {

using testsupport::Bytes;

// The kdSpan record every span record opens with: version 2, the type code, start and end.
inline Bytes SpanRecord(int32_t type) { return std::move(Bytes().i32(2).i32(type).point(1, 2, 3).point(4, 5, 6)); }

} // namespace recordbytes
