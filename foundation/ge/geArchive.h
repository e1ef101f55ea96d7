#pragma once
// Points in a class-library archive: x, y (and z) as 8-byte doubles, no count, no version.
// Reading a truncated archive throws the archive's end-of-file error.

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class geBox2;
class geMatrix3;
class geMatrix4;

inline Archive& operator<<(Archive& ar, const gePoint2& p) { return ar << p.x << p.y; }
inline Archive& operator<<(Archive& ar, const gePoint3& p) { return ar << p.x << p.y << p.z; }
inline ArchiveRecordWriter& operator<<(ArchiveRecordWriter& w, const gePoint2& p) { return w << p.x << p.y; }
inline ArchiveRecordWriter& operator<<(ArchiveRecordWriter& w, const gePoint3& p) { return w << p.x << p.y << p.z; }
inline Archive& operator>>(Archive& ar, gePoint2& p) { return ar >> p.x >> p.y; }
inline Archive& operator>>(Archive& ar, gePoint3& p) { return ar >> p.x >> p.y >> p.z; }

// The archive forms of the value types, each read when the archive is loading and written
// otherwise. Matrices are their doubles row after row (72 and 128 bytes). A box is its minimum
// then its maximum point; reading extends an unset box by each point whose x and y both differ
// from DBL_MAX, so an unset box reads back unset.
void SerializeGePoint2(Archive& ar, gePoint2& p);
void SerializeGePoint3(Archive& ar, gePoint3& p);
void SerializeGeBox2(Archive& ar, geBox2& box);
void SerializeGeMatrix3(Archive& ar, geMatrix3& m);
void SerializeGeMatrix4(Archive& ar, geMatrix4& m);
