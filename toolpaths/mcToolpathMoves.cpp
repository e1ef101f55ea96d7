// mcToolpath: the operations over the move buffer: bounds, lengths, transforms, depth and position
// changes, start and end points, joining runs and the cursor writers.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppJobUnits.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcMoveBufferEdits.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"

namespace {

using namespace mcMoveField;

float GetF(const uint8_t* r, int offset) { return ReadMoveField<float>(r, offset); }
double GetD(const uint8_t* r, int offset) { return ReadMoveField<double>(r, offset); }

// Kinds of moves by what they do, rotary records with their plain kin.
bool IsRapid(int32_t t) { return t == mrRapid || t == mrRotaryRapid; }
bool IsFeed(int32_t t) { return t == mrFeed || t == mrRotaryFeed; }
bool IsPlunge(int32_t t) { return t == mrPlunge || t == mrRotaryPlunge; }
bool IsRetract(int32_t t) { return t == mrRetract || t == mrRotaryRetract; }

// The walks of this file: plain, and the plain walk that also enters drill-bank groups.
constexpr mcMoveAbilities kPlainWalk{};
constexpr mcMoveAbilities kGroupWalk{false, false, true};

template <class Fn> void Walk(const uint8_t* buffer, mcMoveAbilities abilities, Fn fn)
{
    for (const uint8_t* r = buffer; r; r = NextMoveRecord(r, abilities))
        fn(r);
}

double SquaredDistance3(const float a[3], const float b[3])
{
    const double dx = double(b[0]) - a[0];
    const double dy = double(b[1]) - a[1];
    const double dz = double(b[2]) - a[2];
    return dx * dx + dy * dy + dz * dz;
}

float Distance3(const float a[3], const float b[3]) { return static_cast<float>(std::sqrt(SquaredDistance3(a, b))); }

// True when Distance3(a, b) surely does not exceed `limit`, found without the square root: below
// limit squared, the rounded root cannot pass limit.
bool SurelyWithin(const float a[3], const float b[3], float limit)
{
    return SquaredDistance3(a, b) <= double(limit) * limit * (1.0 - 1.0e-9);
}

// A point of a rotary move around the axis, (X, -r sin A, r cos A), with the record values it
// was made from: moves chain, so a move's start is mostly the last move's end.
struct AroundAxis {
    float x = 0, y = 0, z = 0, a = 0;
    double px = 0, py = 0, pz = 0;
    bool valid = false;

    void Set(float fx, float fy, float fz, float fa, RotarySinCos& sinCos)
    {
        if (valid && fx == x && fy == y && fz == z && fa == a)
            return;
        x = fx, y = fy, z = fz, a = fa;
        const double radius = std::sqrt(double(fy) * fy + double(fz) * fz);
        double sine = 0.0;
        double cosine = 0.0;
        sinCos.Get(fa, sine, cosine);
        px = fx;
        py = -radius * sine;
        pz = radius * cosine;
        valid = true;
    }
};

// The length of a rotary move measured around the axis: X, A and the radius from the axis stepped
// linearly, two steps a degree. ends carries the start and end points from move to move, ends[last] the last end.
double WrappedLength(const uint8_t* r, AroundAxis ends[2], int& last, RotarySinCos& sinCos)
{
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    const float aStart = GetF(r, AStart);
    const float aEnd = GetF(r, AEnd);
    // The last move's end is this one's start whenever they meet: the two swap roles.
    AroundAxis& from = ends[last];
    last ^= 1;
    AroundAxis& to = ends[last];
    from.Set(GetF(r, Start), GetF(r, Start + 4), GetF(r, Start + 8), aStart, sinCos);
    to.Set(GetF(r, End), GetF(r, End + 4), GetF(r, End + 8), aEnd, sinCos);
    const int steps = static_cast<int>(std::trunc(2.0 * std::fabs(double(aEnd) - aStart) + 0.5)) + 1;
    double px = from.px, py = from.py, pz = from.pz;
    if (steps == 1)
        return std::sqrt((to.px - px) * (to.px - px) + (to.py - py) * (to.py - py) + (to.pz - pz) * (to.pz - pz));
    const double r0 = std::sqrt(double(from.y) * from.y + double(from.z) * from.z);
    const double r1 = std::sqrt(double(to.y) * to.y + double(to.z) * to.z);
    double length = 0.0;
    for (int i = 1; i <= steps; ++i) {
        double x = to.px, y = to.py, z = to.pz;
        if (i < steps) {
            const double t = double(i) / steps;
            const double radius = r0 + (r1 - r0) * t;
            const double angle = (aStart + (double(aEnd) - aStart) * t) * kRadiansPerDegree;
            x = from.x + (double(to.x) - from.x) * t;
            y = -radius * std::sin(angle);
            z = radius * std::cos(angle);
        }
        length += std::sqrt((x - px) * (x - px) + (y - py) * (y - py) + (z - pz) * (z - pz));
        px = x;
        py = y;
        pz = z;
    }
    return length;
}

} // namespace

float ZAtDepth(double depth)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    return static_cast<float>(block ? block->DepthToZ(depth) : -depth);
}

// -- Bounds and lengths.

void mcToolpath::ComputeBounds()
{
    geBox3 box;
    if (!m_moves) {
        SetCachedBounds(box);
        return;
    }
    const RotaryWrapState& wrap = GetRotaryWrapState();
    if (!wrap.IsActive()) {
        Walk(GetMoves(), kGroupWalk, [&](const uint8_t* r) {
            const mcMovePoint4 s = GetRecordStart(r);
            const mcMovePoint4 e = GetRecordEnd(r);
            box.extend(gePoint3(s.x, s.y, s.z));
            box.extend(gePoint3(e.x, e.y, e.z));
        });
        SetCachedBounds(box);
        return;
    }
    const float step = 0.05f * wrap.circumference;
    RotaryCylinderWrap cylinder;
    // Moves chain: a start that is the last move's end is in the box already, wrapped.
    float lastEnd[4] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    Walk(GetMoves(), kGroupWalk, [&](const uint8_t* r) {
        const mcMovePoint4 from = GetRecordStart(r);
        const mcMovePoint4 to = GetRecordEnd(r);
        float s[4] = {from.x, from.y, from.z, from.a};
        float e[4] = {to.x, to.y, to.z, to.a};
        const float length = SurelyWithin(s, e, step) ? 0.0f : Distance3(s, e);
        if (length > step) {
            const int n = std::max(3, static_cast<int>(length / step));
            for (int i = 1; i < n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n);
                float p[4];
                for (int k = 0; k < 4; ++k)
                    p[k] = s[k] + (e[k] - s[k]) * t;
                cylinder.Extend(p, box);
            }
        }
        const bool chained = std::memcmp(s, lastEnd, sizeof s) == 0;
        std::memcpy(lastEnd, e, sizeof e);
        if (!chained)
            cylinder.Extend(s, box);
        cylinder.Extend(e, box);
    });
    SetCachedBounds(box);
}

void mcToolpath::ComputeMoveLengths(mcMoveLengths& lengths)
{
    if (m_moves) {
        const bool rotary = IsRotaryToolpath();
        AroundAxis ends[2];
        int last = 1;
        RotarySinCos sinCos;
        Walk(GetMoves(), kGroupWalk, [&](const uint8_t* r) {
            const int32_t type = GetRecordType(r);
            const float s[3] = {GetF(r, Start), GetF(r, Start + 4), GetF(r, Start + 8)};
            const float e[3] = {GetF(r, End), GetF(r, End + 4), GetF(r, End + 8)};
            lengths.lowestZ = std::min({lengths.lowestZ, double(s[2]), double(e[2])});
            if (type == mrDwell) {
                lengths.dwell += GetD(r, DwellSeconds);
                return;
            }
            if (type == mrDrillBankBegin) {
                // A group drills down to its third point and back: half the way each.
                const float third[3] = {GetF(r, GroupThird), GetF(r, GroupThird + 4), GetF(r, GroupThird + 8)};
                const double half = 0.5 * Distance3(s, third);
                lengths.plunge += half;
                lengths.retract += half;
                return;
            }
            double length = 0.0;
            if (rotary && IsRotaryRecord(type) && (GetF(r, AStart) != 0.0f || GetF(r, AEnd) != 0.0f))
                length = WrappedLength(r, ends, last, sinCos);
            else
                length = Distance3(s, e);
            if (IsRapid(type))
                lengths.rapid += length;
            else if (IsFeed(type))
                lengths.feed += length;
            else if (IsPlunge(type))
                lengths.plunge += length;
            else if (IsRetract(type))
                lengths.retract += length;
        });
    }
    lengths.valid = 1;
}

// -- Edits in place.

void mcToolpath::Transform(const geMatrix3& m)
{
    if (TransformMoveBuffer(MutableMoves(), m_movesLength, m))
        MovesChanged();
}

void mcToolpath::Scale(double factor)
{
    if (factor > 0.0 && ScaleMoveBuffer(MutableMoves(), m_movesLength, static_cast<float>(factor)))
        MovesChanged();
}

void mcToolpath::LimitDepth(double z)
{
    if (LimitMoveBufferDepth(MutableMoves(), m_movesLength, static_cast<float>(z)))
        MovesChanged();
}

void mcToolpath::ApplyPositionData(const mcToolpathPosData& posData, double depthOffset)
{
    const float safe = static_cast<float>(m_posData.GetSafeZ());
    if (depthOffset != 0.0) {
        OffsetMoveBufferDepths(MutableMoves(), m_movesLength, static_cast<float>(depthOffset), safe);
        MovesChanged();
    }
    const double tolerance = m_posData.IsInMM() ? 0.001 : 0.000004;
    if (m_posData.Equals(posData, tolerance))
        return;
    MoveMoveBufferSafeHeight(MutableMoves(), m_movesLength, safe, static_cast<float>(posData.GetSafeZ()));
    SetStartPoint(posData.GetHomeX(), posData.GetHomeY(), posData.GetHomeZ());
    m_posData = posData;
    MovesChanged();
}

// -- Points of the buffer.

bool mcToolpath::SetStartPoint(float x, float y, float z)
{
    m_startPoint[0] = x;
    m_startPoint[1] = y;
    m_startPoint[2] = z;
    uint8_t* moves = MutableMoves();
    if (!moves)
        return true;
    if (GetRecordType(moves) != mrStart)
        return false;
    uint8_t* next = NextMoveRecord(moves, kPlainWalk);
    if (!next || GetRecordType(next) != mrRapid)
        return false;
    // Only the points: the stored record may be longer than a head, and rewriting its size would
    // make the walk land on bytes the buffer's check never read.
    SetRecordStart(moves, x, y, z);
    SetRecordEnd(moves, x, y, z);
    SetRecordStart(next, x, y, z);
    MovesChanged();
    return true;
}

void mcToolpath::GetEndPoint(float point[4]) const
{
    std::fill(point, point + 4, FLT_MAX);
    if (!m_moves)
        return;
    Walk(GetMoves(), kPlainWalk, [&](const uint8_t* r) {
        const mcMovePoint4 end = GetRecordEnd(r);
        point[0] = end.x;
        point[1] = end.y;
        point[2] = end.z;
        point[3] = end.a;
    });
}

void mcToolpath::GetFirstCutPoint(float point[4]) const
{
    std::fill(point, point + 4, FLT_MAX);
    for (const uint8_t* r = GetMoves(); r; r = NextMoveRecord(r, kPlainWalk)) {
        const int32_t type = GetRecordType(r);
        if (IsFeed(type) || type == mrArc || IsPlunge(type)) {
            point[0] = GetF(r, Start);
            point[1] = GetF(r, Start + 4);
            point[2] = GetF(r, Start + 8);
            point[3] = 0.0f;
            return;
        }
    }
}

geBox2 mcToolpath::Get2DExtent() const
{
    geBox2 box;
    if (!m_moves)
        return box;
    Walk(GetMoves(), kPlainWalk, [&](const uint8_t* r) {
        const int32_t type = GetRecordType(r);
        if (IsFeed(type) || type == mrArc || type == mrReserved5 || IsPlunge(type)) {
            box.extend(gePoint2(GetF(r, Start), GetF(r, Start + 4)));
            box.extend(gePoint2(GetF(r, End), GetF(r, End + 4)));
        }
    });
    return box;
}

void mcToolpath::SetMoves(std::unique_ptr<uint8_t[]> moves, int32_t length)
{
    m_moves = std::move(moves);
    m_movesLength = m_moves ? length : 0;
    MovesChanged();
}

// -- Joining runs.

bool mcToolpath::JoinRuns()
{
    uint8_t* moves = MutableMoves();
    if (!moves)
        return false;
    std::vector<uint8_t*> records;
    for (uint8_t* r = moves; r; r = NextMoveRecord(r, kPlainWalk))
        records.push_back(r);
    size_t firstStart = records.size();
    size_t lastEnd = records.size();
    for (size_t i = 0; i < records.size(); ++i) {
        const int32_t type = GetRecordType(records[i]);
        if (type == mrRunStart && firstStart == records.size())
            firstStart = i;
        if (type == mrRunEnd)
            lastEnd = i;
    }
    if (firstStart == records.size() || lastEnd == records.size() || GetRecordSize(records[lastEnd]) == 0)
        return false;

    for (size_t i = 1; i < records.size(); ++i)
        if (GetRecordType(records[i]) == mrRapid && GetRecordType(records[i - 1]) == mrRunEnd)
            WriteMoveField<int32_t>(records[i], Type, mrFeed);

    std::vector<size_t> kept;
    size_t total = 32;
    for (size_t i = 0; i < records.size(); ++i) {
        const int32_t type = GetRecordType(records[i]);
        if ((type == mrRunStart || type == mrRunEnd) && i != firstStart && i != lastEnd)
            continue;
        kept.push_back(i);
        total += static_cast<size_t>(GetRecordSize(records[i]));
    }
    std::unique_ptr<uint8_t[]> joined(new uint8_t[total]);
    size_t offset = 0;
    for (size_t i : kept) {
        const size_t size = static_cast<size_t>(GetRecordSize(records[i]));
        std::memcpy(joined.get() + offset, records[i], size);
        offset += size;
    }
    WritePointRecord(mrEnd, m_startPoint[0], m_startPoint[1], m_startPoint[2], joined.get(), static_cast<int>(offset));
    SetMoves(std::move(joined), static_cast<int32_t>(total));
    return true;
}
