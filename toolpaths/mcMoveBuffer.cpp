// The move records: reading and writing their fields, the walk's step rules and the check of a
// buffer read from outside.
#include "toolpaths/mcMoveBuffer.h"

#include <algorithm>

#include "foundation/services/AppJobUnits.h"

namespace {
mcMovePoint4 ReadPoint(const uint8_t* record, int offset, int aOffset)
{
    mcMovePoint4 p;
    p.x = ReadMoveField<float>(record, offset);
    p.y = ReadMoveField<float>(record, offset + 4);
    p.z = ReadMoveField<float>(record, offset + 8);
    if (IsRotaryRecord(GetRecordType(record)))
        p.a = ReadMoveField<float>(record, aOffset);
    return p;
}
} // namespace

mcMovePoint4 GetRecordStart(const uint8_t* record)
{
    return ReadPoint(record, mcMoveField::Start, mcMoveField::AStart);
}

mcMovePoint4 GetRecordEnd(const uint8_t* record) { return ReadPoint(record, mcMoveField::End, mcMoveField::AEnd); }

void SetRecordStart(uint8_t* record, float x, float y, float z)
{
    WriteMoveField(record, mcMoveField::Start, x);
    WriteMoveField(record, mcMoveField::Start + 4, y);
    WriteMoveField(record, mcMoveField::Start + 8, z);
}

void SetRecordEnd(uint8_t* record, float x, float y, float z)
{
    WriteMoveField(record, mcMoveField::End, x);
    WriteMoveField(record, mcMoveField::End + 4, y);
    WriteMoveField(record, mcMoveField::End + 8, z);
}

namespace {

// The record behind record, leaving an arc group whole.
inline const uint8_t* Behind(const uint8_t* record)
{
    const uint8_t* next = record + GetRecordSize(record);
    if (GetRecordType(record) == mrArc)
        next += int64_t(32) * ReadMoveField<int32_t>(record, mcMoveField::ArcCount);
    return next;
}

// Steps 3 and 4 of the walk: mrReserved5 records and drill-bank groups the consumer leaves.
inline const uint8_t* SkipUntaken(const uint8_t* next, int32_t type, mcMoveAbilities abilities)
{
    if (type == mrReserved5 && !abilities.reserved5)
        return next + kReserved5Size;
    if (type == mrDrillBankBegin && !abilities.drillBank)
        return next + kDrillBankGroupBase +
               int64_t(kDrillBankSpindleSize) * ReadMoveField<int32_t>(next, mcMoveField::GroupCount);
    return next;
}

} // namespace

const uint8_t* NextMoveRecord(const uint8_t* record, mcMoveAbilities abilities)
{
    const uint8_t* next = Behind(record);
    const int32_t type = GetRecordType(next);
    if (type == mrArc) {
        if (!abilities.arcs)
            next += kArcHeaderSize;
    } else {
        next = SkipUntaken(next, type, abilities);
    }
    return IsEndRecord(GetRecordType(next)) ? nullptr : next;
}

uint8_t* NextMoveRecord(uint8_t* record, mcMoveAbilities abilities)
{
    return const_cast<uint8_t*>(NextMoveRecord(static_cast<const uint8_t*>(record), abilities));
}

const uint8_t* NextMoveRecordStep(const uint8_t* record, mcMoveAbilities abilities, bool& isArc, int32_t& arcCount)
{
    const uint8_t* next = Behind(record);
    const int32_t type = GetRecordType(next);
    isArc = type == mrArc;
    if (isArc) {
        arcCount = ReadMoveField<int32_t>(next, mcMoveField::ArcCount);
        if (!abilities.arcs)
            next += kArcHeaderSize;
    } else {
        next = SkipUntaken(next, type, abilities);
    }
    return IsEndRecord(GetRecordType(next)) ? nullptr : next;
}

namespace {

// The least size of a record of this type: the bytes its readers take from its start.
int64_t FieldsRead(int32_t type)
{
    if (IsRotaryRecord(type))
        return kRotaryRecordSize;
    switch (type) {
    case mrArc: return kArcHeaderSize;
    case mrReserved5: return kReserved5Size;
    case mrDwell: return kDwellRecordSize;
    case mrDrillBankBegin: return kDrillBankBeginSize;
    case mrDrillBankSpindle: return kDrillBankSpindleSize;
    case mrDrillBankEnd: return kDrillBankEndSize;
    default: return kMoveHeadSize;
    }
}

// A record at pos that lies inside with at least the size of its type's fields (never below a
// head, so a walk always moves on).
bool RecordFits(const uint8_t* buffer, int64_t length, int64_t pos)
{
    if (pos < 0 || pos + kMoveHeadSize > length)
        return false;
    const int32_t size = GetRecordSize(buffer + pos);
    return size >= FieldsRead(GetRecordType(buffer + pos)) && pos + size <= length;
}

// count records of one type and size from pos on; the position behind them, or -1.
int64_t RecordsOf(const uint8_t* buffer, int64_t length, int64_t pos, int64_t count, int32_t type, int32_t size)
{
    for (int64_t i = 0; i < count; ++i, pos += size)
        if (!RecordFits(buffer, length, pos) || GetRecordType(buffer + pos) != type ||
            GetRecordSize(buffer + pos) != size)
            return -1;
    return pos;
}

} // namespace

bool IsValidMoveBuffer(const uint8_t* buffer, int64_t length)
{
    if (length == 0)
        return true;
    if (!buffer || length < 0)
        return false;
    // The buffer must be one sequence of records that every walk agrees on: an arc header of 88
    // bytes followed by its count of 32-byte feeds, an mrReserved5 of 64 bytes, a drill-bank group
    // of its head, its count of spindles and its end at their own sizes. Then every walk, whatever
    // it takes or steps over, lands only on record starts of that sequence, and an edit that
    // writes a record's fields never changes a size or count another walk reads.
    int64_t pos = 0;
    while (true) {
        if (!RecordFits(buffer, length, pos))
            return false;
        const uint8_t* r = buffer + pos;
        const int32_t type = GetRecordType(r);
        const int32_t size = GetRecordSize(r);
        // The first record is always visited, whatever its type; a later end record ends the walk.
        if (pos > 0 && IsEndRecord(type))
            return true;
        int64_t next = pos + size;
        if (type == mrArc) {
            const int32_t count = ReadMoveField<int32_t>(r, mcMoveField::ArcCount);
            if (size != kArcHeaderSize || count < 0)
                return false;
            next = RecordsOf(buffer, length, next, count, mrFeed, kMoveHeadSize);
        } else if (type == mrReserved5) {
            if (size != kReserved5Size)
                return false;
        } else if (type == mrDrillBankBegin) {
            const int32_t count = ReadMoveField<int32_t>(r, mcMoveField::GroupCount);
            if (size != kDrillBankBeginSize || count < 0)
                return false;
            next = RecordsOf(buffer, length, next, count, mrDrillBankSpindle, kDrillBankSpindleSize);
            if (next >= 0)
                next = RecordsOf(buffer, length, next, 1, mrDrillBankEnd, kDrillBankEndSize);
        }
        if (next < 0)
            return false;
        pos = next;
    }
}

namespace {
// A head of the given size; the tail is the caller's.
uint8_t* WriteHead(int32_t type, float sx, float sy, float sz, float ex, float ey, float ez, int32_t size,
                   uint8_t* buffer, int32_t offset)
{
    uint8_t* r = buffer + offset;
    WriteMoveField(r, mcMoveField::Type, type);
    SetRecordStart(r, sx, sy, sz);
    SetRecordEnd(r, ex, ey, ez);
    WriteMoveField(r, mcMoveField::Size, size);
    return r;
}

void WriteFloat3(uint8_t* r, int offset, double x, double y, double z)
{
    WriteMoveField(r, offset, static_cast<float>(x));
    WriteMoveField(r, offset + 4, static_cast<float>(y));
    WriteMoveField(r, offset + 8, static_cast<float>(z));
}
} // namespace

int32_t WriteLineRecord(int32_t type, float sx, float sy, float sz, float ex, float ey, float ez, uint8_t* buffer,
                        int32_t offset)
{
    if (buffer)
        WriteHead(type, sx, sy, sz, ex, ey, ez, kMoveHeadSize, buffer, offset);
    return kMoveHeadSize;
}

int32_t WritePointRecord(int32_t type, float x, float y, float z, uint8_t* buffer, int32_t offset)
{
    return WriteLineRecord(type, x, y, z, x, y, z, buffer, offset);
}

int32_t WriteDwellRecord(float x, float y, float z, double seconds, int32_t offset, uint8_t* buffer)
{
    if (buffer) {
        uint8_t* r = WriteHead(mrDwell, x, y, z, x, y, z, kDwellRecordSize, buffer, offset);
        WriteMoveField(r, mcMoveField::DwellSeconds, seconds);
    }
    return kDwellRecordSize;
}

int32_t WriteArcRecord(int32_t type, float sx, float sy, float sz, float ex, float ey, float ez, uint8_t* buffer,
                       int32_t offset, double radius, double bulge, double cx, double cy, double cz, double mx,
                       double my, double mz, double sweep, int32_t count)
{
    if (buffer) {
        uint8_t* r = WriteHead(type, sx, sy, sz, ex, ey, ez, kArcHeaderSize, buffer, offset);
        WriteMoveField(r, mcMoveField::ArcRadius, radius);
        WriteMoveField(r, mcMoveField::ArcBulge, bulge);
        WriteFloat3(r, mcMoveField::ArcCentre, cx, cy, cz);
        WriteFloat3(r, mcMoveField::ArcMid, mx, my, mz);
        WriteMoveField(r, mcMoveField::ArcSweep, sweep);
        WriteMoveField(r, mcMoveField::ArcCount, count);
        WriteMoveField(r, mcMoveField::ArcCount + 4, int32_t(0));
    }
    return kArcHeaderSize;
}

int32_t WriteDrillBankBegin(float sx, float sy, float sz, float ex, float ey, float ez, float tx, float ty, float tz,
                            int32_t spindleCount, int32_t groupValue, int32_t offset, uint8_t* buffer)
{
    if (buffer) {
        uint8_t* r = WriteHead(mrDrillBankBegin, sx, sy, sz, ex, ey, ez, kDrillBankBeginSize, buffer, offset);
        WriteMoveField(r, mcMoveField::GroupCount, spindleCount);
        WriteMoveField(r, mcMoveField::GroupValue, groupValue);
        WriteFloat3(r, mcMoveField::GroupThird, tx, ty, tz);
    }
    return kDrillBankBeginSize;
}

int32_t WriteDrillBankSpindle(float sx, float sy, float sz, float ex, float ey, float ez, float tx, float ty, float tz,
                              double spindleValue, int32_t spindleIndex, int32_t offset, uint8_t* buffer)
{
    if (buffer) {
        uint8_t* r = WriteHead(mrDrillBankSpindle, sx, sy, sz, ex, ey, ez, kDrillBankSpindleSize, buffer, offset);
        WriteFloat3(r, mcMoveField::SpindleThird, tx, ty, tz);
        WriteMoveField(r, mcMoveField::SpindleThird + 12, int32_t(0));
        WriteMoveField(r, mcMoveField::SpindleValue, spindleValue);
        WriteMoveField(r, mcMoveField::SpindleIndex, spindleIndex);
        WriteMoveField(r, mcMoveField::SpindleIndex + 4, int32_t(0));
    }
    return kDrillBankSpindleSize;
}

int32_t WriteDrillBankEnd(float sx, float sy, float sz, float ex, float ey, float ez, int32_t offset, uint8_t* buffer)
{
    if (buffer) {
        uint8_t* r = WriteHead(mrDrillBankEnd, sx, sy, sz, ex, ey, ez, kDrillBankEndSize, buffer, offset);
        r[kMoveHeadSize] = 0;
    }
    return kDrillBankEndSize;
}

double LinkTolerance() { return IsMetric() ? 0.001 : 0.00003937007874; }
