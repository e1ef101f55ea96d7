#pragma once
// Points in a class-library archive: x, y (and z) as 8-byte doubles, no count, no version.
// Reading a truncated archive throws the archive's end-of-file error.

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

inline Archive& operator<<(Archive& ar, const gePoint2& p) { return ar << p.x << p.y; }
inline Archive& operator<<(Archive& ar, const gePoint3& p) { return ar << p.x << p.y << p.z; }
inline Archive& operator>>(Archive& ar, gePoint2& p) { return ar >> p.x >> p.y; }
inline Archive& operator>>(Archive& ar, gePoint3& p) { return ar >> p.x >> p.y >> p.z; }
