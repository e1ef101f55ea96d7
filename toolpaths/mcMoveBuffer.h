#pragma once
// Private to toolpaths/, calc/, output/, document/tests/, bench/ and fuzz/: the byte layout of the
// moves; the forms and the shell see a toolpath's moves only through its walk (mcToolpathOutput).
// The move buffer: a toolpath's moves as typed records packed back to back, each led by a 32-byte
// head (int32 type, float32 start X, Y, Z, float32 end X, Y, Z, int32 size in bytes). The layout
// is stored byte for byte in job files: little-endian, no padding and no alignment, so records
// after a 33-byte drill-bank tail start at odd offsets. Everything here reads and writes the
// bytes with memcpy at byte offsets and never through a cast pointer.
//
// A buffer starts with an mrStart record and ends with an mrEnd (10) or mrRotaryEnd (263)
// record. The walk functions trust the sizes and counts the records carry; a buffer from outside
// (a job file) must pass IsValidMoveBuffer before it is walked.
//
// Writers share one contract: with a null buffer they only return the record's size; with a
// buffer they write the record at buffer + offset and return the same size. A builder runs its
// sequence of writers twice: once to add up the length, once into a buffer of exactly that length.

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/ge/gePoint.h"

class geMatrix3;
class kdArcSpan;
class mcToolpathPosData;

enum mcMoveRecordType : int32_t {
    mrRunStart = 0,
    mrRunEnd = 1,
    mrRapid = 2,
    mrFeed = 3,
    mrArc = 4,
    mrReserved5 = 5,
    mrPlunge = 7,
    mrRetract = 8,
    mrStart = 9,
    mrEnd = 10,
    mrDrillBankBegin = 11,
    mrDrillBankSpindle = 12,
    mrDrillBankEnd = 13,
    mrDwell = 14,
    // Rotary records carry A start and A end at offsets 32 and 36. Their low part has its own
    // numbering: a rotary plunge is 0x104 and 0x107 is the rotary end record.
    mrRotaryFlag = 0x100,
    mrRotaryRunStart = 0x100,
    mrRotaryRunEnd = 0x101,
    mrRotaryRapid = 0x102,
    mrRotaryFeed = 0x103,
    mrRotaryPlunge = 0x104,
    mrRotaryRetract = 0x105,
    mrRotaryEnd = 0x107,
};

// Record sizes in bytes. An arc header is followed by count mrFeed records of 32 bytes; a
// drill-bank group spans kDrillBankGroupBase + kDrillBankSpindleSize x count bytes.
inline constexpr int32_t kMoveHeadSize = 32;
inline constexpr int32_t kArcHeaderSize = 88;
inline constexpr int32_t kReserved5Size = 64;
inline constexpr int32_t kRotaryRecordSize = 40;
inline constexpr int32_t kDwellRecordSize = 40;
inline constexpr int32_t kDrillBankBeginSize = 52;
inline constexpr int32_t kDrillBankSpindleSize = 64;
inline constexpr int32_t kDrillBankEndSize = 33;
inline constexpr int32_t kDrillBankGroupBase = kDrillBankBeginSize + kDrillBankEndSize;

// Byte offsets of the fields behind the head.
namespace mcMoveField {
inline constexpr int Type = 0, Start = 4, End = 16, Size = 28;
inline constexpr int AStart = 32, AEnd = 36;                                  // rotary records
inline constexpr int ArcRadius = 32, ArcBulge = 40, ArcCentre = 48;           // mrArc
inline constexpr int ArcMid = 60, ArcSweep = 72, ArcCount = 80;               // mrArc
inline constexpr int DwellSeconds = 32;                                       // mrDwell
inline constexpr int GroupCount = 32, GroupValue = 36, GroupThird = 40;       // mrDrillBankBegin
inline constexpr int SpindleThird = 32, SpindleValue = 48, SpindleIndex = 56; // mrDrillBankSpindle
} // namespace mcMoveField

// A field of type T at a byte offset of a record; unaligned.
template <class T> inline T ReadMoveField(const uint8_t* record, int offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}
template <class T> inline void WriteMoveField(uint8_t* record, int offset, T value)
{
    std::memcpy(record + offset, &value, sizeof(T));
}

inline int32_t GetRecordType(const uint8_t* record) { return ReadMoveField<int32_t>(record, mcMoveField::Type); }
inline int32_t GetRecordSize(const uint8_t* record) { return ReadMoveField<int32_t>(record, mcMoveField::Size); }
inline bool IsRotaryRecord(int32_t type) { return (type & mrRotaryFlag) != 0; }
inline bool IsEndRecord(int32_t type) { return type == mrEnd || type == mrRotaryEnd; }

// A position with its rotary angle (degrees).
struct mcMovePoint4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, a = 0.0f;
};

// The tool position the cursor writers start from and advance as they write.
struct mcMoveWriteCursor {
    float x = 0.0f, y = 0.0f, z = 0.0f, a = 0.0f;
};

// The start and end of a record with its A values (0 unless the rotary bit is set).
mcMovePoint4 GetRecordStart(const uint8_t* record);
mcMovePoint4 GetRecordEnd(const uint8_t* record);
// Rewrites the three coordinates of a record's start or end.
void SetRecordStart(uint8_t* record, float x, float y, float z);
void SetRecordEnd(uint8_t* record, float x, float y, float z);

// What the consumer of a walk takes whole instead of having it stepped over or into.
struct mcMoveAbilities {
    bool arcs = false;      // mrArc headers (else their feeds are visited)
    bool reserved5 = false; // mrReserved5 records (else stepped over)
    bool drillBank = false; // drill-bank groups (else stepped over whole)
};

// The record a walk visits after record, or null when it reaches an end record (never visited).
// An arc header is left as a whole group; a plain walk meets its feeds one by one and goes on
// behind the group from the last feed.
const uint8_t* NextMoveRecord(const uint8_t* record, mcMoveAbilities abilities);
uint8_t* NextMoveRecord(uint8_t* record, mcMoveAbilities abilities);
// The one-move-at-a-time variant: also reports whether the record reached is an arc header
// (isArc) and then its count of feeds (arcCount, left as it was otherwise).
const uint8_t* NextMoveRecordStep(const uint8_t* record, mcMoveAbilities abilities, bool& isArc, int32_t& arcCount);

// True when the buffer can be walked: empty (null, length 0), or one sequence of records from
// offset 0 to an end record (type 10 or 263, not counting the first record), each wholly inside
// the buffer with a size of at least 32 and of its type's fields (40 for rotary records and
// dwells), where an arc header is 88 bytes followed by its count of 32-byte mrFeed records, an
// mrReserved5 is 64 bytes and a drill-bank group is its 52-byte head, its count of 64-byte
// spindle records and its 33-byte end. Every walk, whatever it takes or steps over, then stays
// inside and reaches that end record, and in-place edits keep the buffer valid. Every buffer the
// writers below make passes.
bool IsValidMoveBuffer(const uint8_t* buffer, int64_t length);

// Writers. Points are three float32 values; buffer may be null (size pass).
int32_t WriteLineRecord(int32_t type, float sx, float sy, float sz, float ex, float ey, float ez, uint8_t* buffer,
                        int32_t offset);
int32_t WritePointRecord(int32_t type, float x, float y, float z, uint8_t* buffer, int32_t offset);
int32_t WriteDwellRecord(float x, float y, float z, double seconds, int32_t offset, uint8_t* buffer);
// The centre and mid point are stored rounded to float32; sweep is in degrees.
int32_t WriteArcRecord(int32_t type, float sx, float sy, float sz, float ex, float ey, float ez, uint8_t* buffer,
                       int32_t offset, double radius, double bulge, double cx, double cy, double cz, double mx,
                       double my, double mz, double sweep, int32_t count);
int32_t WriteDrillBankBegin(float sx, float sy, float sz, float ex, float ey, float ez, float tx, float ty, float tz,
                            int32_t spindleCount, int32_t groupValue, int32_t offset, uint8_t* buffer);
int32_t WriteDrillBankSpindle(float sx, float sy, float sz, float ex, float ey, float ez, float tx, float ty, float tz,
                              double spindleValue, int32_t spindleIndex, int32_t offset, uint8_t* buffer);
int32_t WriteDrillBankEnd(float sx, float sy, float sz, float ex, float ey, float ez, int32_t offset, uint8_t* buffer);

// One arc span as an mrArc header with its approximating feeds (all at the start Z), or as one
// mrFeed when it is nearly straight (|bulge| below 1e-6, sagitta within the tolerance, or fewer
// than two pieces). Returns the bytes written (88 + 32 n, or 32), or 0, writing nothing, when the
// span cannot be polygonised (a tolerance of 0 or less). scratch is working space.
int32_t WriteArcSpan(const kdArcSpan& span, float sx, float sy, float sz, float ex, float ey, float ez, uint8_t* buffer,
                     int32_t offset, double tolerance, std::vector<gePoint3>& scratch);

// Cursor writers over the position data of the toolpath being built; each returns the new
// offset. The retract goes straight up to the safe height unless the cursor is there already
// (float32 squared distance within 1e-11).
int32_t WriteRetractToSafeZ(const mcToolpathPosData& pos, mcMoveWriteCursor& cursor, uint8_t* buffer, int32_t offset);
// Carries the tool from the cursor to target: a plunge when the tool is below the safe height
// straight above the target, else up to the safe height, across at it and down.
int32_t WriteLinkMoves(const mcToolpathPosData& pos, mcMoveWriteCursor& cursor, const mcMovePoint4& target,
                       uint8_t* buffer, int32_t offset);
// The distance within which the link writer takes the tool to be over its target: 0.001 mm or
// 0.00003937007874 inch by the job's units.
double LinkTolerance();
