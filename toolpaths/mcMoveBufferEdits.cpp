#include "toolpaths/mcMoveBufferEdits.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "toolpaths/mcMoveBuffer.h"

namespace {

constexpr float kAtSafeHeight = 0.00001f;

// The plain kind of a record, rotary records mapped onto the plain types they stand for.
int32_t PlainKind(int32_t type)
{
    switch (type) {
    case mrRotaryRunStart: return mrRunStart;
    case mrRotaryRunEnd: return mrRunEnd;
    case mrRotaryRapid: return mrRapid;
    case mrRotaryFeed: return mrFeed;
    case mrRotaryPlunge: return mrPlunge;
    case mrRotaryRetract: return mrRetract;
    default: return type;
    }
}

// A float of a record at an offset, changed through a function; true when its bytes changed.
bool EditFloat(uint8_t* record, int offset, const std::function<float(float)>& edit)
{
    const float before = ReadMoveField<float>(record, offset);
    const float after = edit(before);
    if (std::memcmp(&before, &after, sizeof(float)) == 0)
        return false;
    WriteMoveField(record, offset, after);
    return true;
}

// Calls visit on every record a walk with the abilities (arcs never taken) visits, then visitArc
// on every arc header met on the way, so that a header can follow its edited feeds. A header the
// walk lands on as a whole (behind a group it stepped over) has its feeds visited too.
template <class Visit, class VisitArc>
void ForEachRecord(uint8_t* buffer, int32_t length, mcMoveAbilities abilities, Visit&& visit, VisitArc&& visitArc)
{
    if (!buffer || length <= 0)
        return;
    std::vector<uint8_t*> headers;
    for (uint8_t* r = buffer; r; r = NextMoveRecord(r, abilities)) {
        if (GetRecordType(r) == mrArc) {
            const int32_t count = ReadMoveField<int32_t>(r, mcMoveField::ArcCount);
            for (int32_t i = 0; i < count; ++i)
                visit(r + kArcHeaderSize + int64_t(32) * i);
            headers.push_back(r);
            continue;
        }
        visit(r);
        // The walk steps from r into the feeds of an arc header right behind it.
        uint8_t* behind = r + GetRecordSize(r);
        if (GetRecordType(behind) == mrArc)
            headers.push_back(behind);
    }
    for (uint8_t* h : headers)
        visitArc(h);
}

// Brings an arc header's Z values to its feeds: start Z from the first feed, end Z from the last,
// centre and mid point at the start Z.
bool ArcZFromFeeds(uint8_t* header)
{
    const int32_t count = ReadMoveField<int32_t>(header, mcMoveField::ArcCount);
    if (count <= 0)
        return false;
    const uint8_t* first = header + kArcHeaderSize;
    const uint8_t* last = first + int64_t(32) * (count - 1);
    const float startZ = ReadMoveField<float>(first, mcMoveField::Start + 8);
    const float endZ = ReadMoveField<float>(last, mcMoveField::End + 8);
    bool changed = false;
    changed |= EditFloat(header, mcMoveField::Start + 8, [&](float) { return startZ; });
    changed |= EditFloat(header, mcMoveField::End + 8, [&](float) { return endZ; });
    changed |= EditFloat(header, mcMoveField::ArcCentre + 8, [&](float) { return startZ; });
    changed |= EditFloat(header, mcMoveField::ArcMid + 8, [&](float) { return startZ; });
    return changed;
}

// The float triples a record holds as points: start, end, and the third point of drill-bank
// records (arc centre and mid point are handled with the header).
template <class EditPoint> bool EditPoints(uint8_t* r, EditPoint&& edit)
{
    bool changed = edit(r, mcMoveField::Start);
    changed |= edit(r, mcMoveField::End);
    const int32_t type = GetRecordType(r);
    if (type == mrDrillBankBegin)
        changed |= edit(r, mcMoveField::GroupThird);
    else if (type == mrDrillBankSpindle)
        changed |= edit(r, mcMoveField::SpindleThird);
    return changed;
}

constexpr mcMoveAbilities kWithGroups{false, false, true};

} // namespace

bool TransformMoveBuffer(uint8_t* buffer, int32_t length, const geMatrix3& matrix)
{
    bool changed = false;
    auto mapXY = [&](uint8_t* r, int offset) {
        const gePoint2 p(ReadMoveField<float>(r, offset), ReadMoveField<float>(r, offset + 4));
        const gePoint2 q = matrix * p;
        bool c = EditFloat(r, offset, [&](float) { return static_cast<float>(q.x); });
        c |= EditFloat(r, offset + 4, [&](float) { return static_cast<float>(q.y); });
        return c;
    };
    ForEachRecord(
        buffer, length, kWithGroups, [&](uint8_t* r) { changed |= EditPoints(r, mapXY); },
        [&](uint8_t* h) {
            changed |= mapXY(h, mcMoveField::Start);
            changed |= mapXY(h, mcMoveField::End);
            changed |= mapXY(h, mcMoveField::ArcCentre);
            changed |= mapXY(h, mcMoveField::ArcMid);
            const double dx =
                double(ReadMoveField<float>(h, mcMoveField::ArcMid)) - ReadMoveField<float>(h, mcMoveField::ArcCentre);
            const double dy = double(ReadMoveField<float>(h, mcMoveField::ArcMid + 4)) -
                              ReadMoveField<float>(h, mcMoveField::ArcCentre + 4);
            const double radius = std::sqrt(dx * dx + dy * dy);
            if (radius != ReadMoveField<double>(h, mcMoveField::ArcRadius)) {
                WriteMoveField(h, mcMoveField::ArcRadius, radius);
                changed = true;
            }
        });
    return changed;
}

bool ScaleMoveBuffer(uint8_t* buffer, int32_t length, float factor)
{
    if (!(factor > 0.0f))
        return false;
    bool changed = false;
    auto scale = [&](uint8_t* r, int offset) {
        bool c = false;
        for (int i = 0; i < 3; ++i)
            c |= EditFloat(r, offset + 4 * i, [&](float v) { return v * factor; });
        return c;
    };
    ForEachRecord(
        buffer, length, kWithGroups, [&](uint8_t* r) { changed |= EditPoints(r, scale); },
        [&](uint8_t* h) {
            changed |= scale(h, mcMoveField::Start);
            changed |= scale(h, mcMoveField::End);
            changed |= scale(h, mcMoveField::ArcCentre);
            changed |= scale(h, mcMoveField::ArcMid);
            const double radius = ReadMoveField<double>(h, mcMoveField::ArcRadius);
            if (factor != 1.0f) {
                WriteMoveField(h, mcMoveField::ArcRadius, radius * factor);
                changed = true;
            }
        });
    return changed;
}

bool LimitMoveBufferDepth(uint8_t* buffer, int32_t length, float z)
{
    bool changed = false;
    auto limit = [&](uint8_t* r, int offset) {
        return EditFloat(r, offset + 8, [&](float v) { return v < z ? z : v; });
    };
    ForEachRecord(
        buffer, length, kWithGroups, [&](uint8_t* r) { changed |= EditPoints(r, limit); },
        [&](uint8_t* h) { changed |= ArcZFromFeeds(h); });
    return changed;
}

namespace {

// The records of a plain walk with their neighbours' kinds, for the position-data rules.
template <class Visit> void ForEachWithNeighbours(uint8_t* buffer, int32_t length, Visit&& visit)
{
    if (!buffer || length <= 0)
        return;
    int32_t previousKind = -1; // none
    for (uint8_t* r = buffer; r;) {
        uint8_t* next = NextMoveRecord(r, {});
        const int32_t nextKind = next ? PlainKind(GetRecordType(next)) : -1;
        const int32_t kind = PlainKind(GetRecordType(r));
        visit(r, kind, previousKind, nextKind);
        previousKind = kind;
        r = next;
    }
}

void FollowArcHeaders(uint8_t* buffer, int32_t length, bool& changed)
{
    ForEachRecord(
        buffer, length, {}, [](uint8_t*) {}, [&](uint8_t* h) { changed |= ArcZFromFeeds(h); });
}

} // namespace

bool OffsetMoveBufferDepths(uint8_t* buffer, int32_t length, float offset, float safeZ)
{
    if (offset == 0.0f)
        return false;
    bool changed = false;
    auto atSafe = [&](float z) { return std::fabs(z - safeZ) <= kAtSafeHeight; };
    auto shift = [&](uint8_t* r, int field, bool when) {
        if (when)
            changed |= EditFloat(r, field + 8, [&](float v) { return v + offset; });
    };
    ForEachWithNeighbours(buffer, length, [&](uint8_t* r, int32_t kind, int32_t previous, int32_t next) {
        const float sz = ReadMoveField<float>(r, mcMoveField::Start + 8);
        const float ez = ReadMoveField<float>(r, mcMoveField::End + 8);
        switch (kind) {
        case mrRunStart:
        case mrRunEnd:
            shift(r, mcMoveField::Start, !atSafe(sz));
            shift(r, mcMoveField::End, !atSafe(ez));
            break;
        case mrRetract:
            shift(r, mcMoveField::Start, true);
            shift(r, mcMoveField::End, !atSafe(ez));
            break;
        case mrFeed:
            shift(r, mcMoveField::Start, !atSafe(sz) || previous == mrFeed);
            shift(r, mcMoveField::End, !atSafe(ez) || next == mrFeed);
            break;
        case mrPlunge:
            shift(r, mcMoveField::Start, !atSafe(sz));
            shift(r, mcMoveField::End, true);
            break;
        default: break;
        }
    });
    FollowArcHeaders(buffer, length, changed);
    return changed;
}

bool MoveMoveBufferSafeHeight(uint8_t* buffer, int32_t length, float oldSafeZ, float newSafeZ)
{
    bool changed = false;
    auto move = [&](uint8_t* r, int field, bool when) {
        if (when)
            changed |= EditFloat(r, field + 8,
                                 [&](float v) { return std::fabs(v - oldSafeZ) <= kAtSafeHeight ? newSafeZ : v; });
    };
    ForEachWithNeighbours(buffer, length, [&](uint8_t* r, int32_t kind, int32_t previous, int32_t next) {
        switch (kind) {
        case mrRunStart:
        case mrRunEnd:
        case mrRapid:
            move(r, mcMoveField::Start, true);
            move(r, mcMoveField::End, true);
            break;
        case mrRetract: move(r, mcMoveField::End, true); break;
        case mrFeed:
            move(r, mcMoveField::Start, previous != -1 && previous != mrFeed);
            move(r, mcMoveField::End, next != -1 && next != mrFeed);
            break;
        case mrPlunge: move(r, mcMoveField::Start, true); break;
        default: break;
        }
    });
    FollowArcHeaders(buffer, length, changed);
    return changed;
}
