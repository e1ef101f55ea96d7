#include "toolpaths/mcProfileToolpath.h"

#include <algorithm>
#include <cmath>

#include "cad/keEntityGroup.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcToolpathDepths.h"
#include "tools/mcTool.h"

CALVORA_IMPLEMENT_SERIAL(mcProfileToolpath, mcToolpath, 1)

// -- mcProfileToolpathData.

void mcProfileToolpathData::CopyFrom(const mcProfileToolpathData& other)
{
    std::string name = std::move(m_name);
    *this = other;
    m_name = std::move(name);
}

void mcProfileToolpathData::SetPassDepths(const mcToolpathDepths& depths)
{
    m_passDepths.clear();
    m_startDepth = depths.GetStartDepth();
    for (size_t i = 0; i < depths.GetCount(); ++i)
        m_passDepths.push_back(depths.GetDepth(i));
}

bool mcProfileToolpathData::NeedsReverse() const
{
    if (!m_oriented)
        return true;
    if (m_profileType == 0 || m_profileType == 2)
        return m_cutDirection == 0;
    if (m_profileType == 1)
        return m_cutDirection == 1;
    return false;
}

void mcProfileToolpathData::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_profileType << m_cutDirection << m_reserved;
        ar << static_cast<int32_t>(m_passDepths.size());
        for (double depth : m_passDepths)
            ar << depth;
        ar << static_cast<uint8_t>(m_oriented ? 1 : 0);
        return;
    }
    int32_t version = 0, count = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "mcProfileToolpathData");
    ar >> m_profileType >> m_cutDirection >> m_reserved >> count;
    if (count < 0)
        throw SerializeError("mcProfileToolpathData::Serialize - bad count");
    // One value at a time: a count beyond the stream ends in the archive's end-of-file error, not
    // in an allocation of its size.
    m_passDepths.clear();
    for (int32_t i = 0; i < count; ++i) {
        double depth = 0.0;
        ar >> depth;
        m_passDepths.push_back(depth);
    }
    m_oriented = true;
    if (version >= 2) {
        uint8_t oriented = 1;
        ar >> oriented;
        m_oriented = oriented != 0;
    }
}

// -- The builder.

namespace {
constexpr double kRadiansToDegrees = 57.29577951308232;

bool IsLeadIn(int type) { return type == kdSpan::TypeLeadInLine || type == kdSpan::TypeLeadInArc; }

bool SamePoint(const mcMoveWriteCursor& c, float x, float y, float z, float a, double tolerance)
{
    const double dx = c.x - x, dy = c.y - y, dz = c.z - z;
    return std::fabs(c.a - a) <= 0.001f && dx * dx + dy * dy + dz * dz < tolerance * tolerance;
}
} // namespace

// One run over the paths: with a null buffer it only counts the bytes. The paths are the
// toolpath's working copy: starts are moved and spans split as the passes need, and a later run
// meets them so (the size runs exist for that reason).
class mcProfileToolpath::Builder {
public:
    Builder(const mcProfileToolpath& toolpath, mcRampingData& ramping, bool fluting)
        : m_toolpath(toolpath), m_pos(toolpath.GetPosData()), m_ramping(ramping), m_fluting(fluting),
          m_pointTolerance(LinkTolerance())
    {
    }

    int32_t Run(kdContourGroup& paths, uint8_t* buffer, bool movableStart, bool alternate, bool snap)
    {
        m_buffer = buffer;
        m_offset = 0;
        m_snap = snap;
        m_cursor = {m_pos.GetHomeX(), m_pos.GetHomeY(), m_pos.GetHomeZ(), m_pos.GetHomeA()};
        Point(mrStart);
        gePoint2 lastEnd(m_pos.GetHomeX(), m_pos.GetHomeY());
        for (kdContour* contour : paths.GetContourList())
            CutContour(*contour, movableStart, alternate, lastEnd);
        m_offset += WritePointRecord(mrEnd, m_pos.GetHomeX(), m_pos.GetHomeY(), m_pos.GetHomeZ(), m_buffer, m_offset);
        return m_offset;
    }

private:
    const mcProfileToolpathData& Data() const { return m_toolpath.m_profileData; }
    double Tolerance() const { return m_toolpath.m_tolerance; }

    void Point(int32_t type)
    {
        m_offset += WritePointRecord(type, m_cursor.x, m_cursor.y, m_cursor.z, m_buffer, m_offset);
    }
    void Link(double x, double y, double z)
    {
        m_offset = ::WriteLinkMoves(m_pos, m_cursor,
                                    {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0.0f},
                                    m_buffer, m_offset);
    }
    void Move(int32_t type, float x, float y, float z)
    {
        m_offset += WriteLineRecord(type, m_cursor.x, m_cursor.y, m_cursor.z, x, y, z, m_buffer, m_offset);
        m_cursor = {x, y, z, 0.0f};
    }

    void CutContour(kdContour& contour, bool movableStart, bool alternate, gePoint2& lastEnd)
    {
        if (contour.IsEmpty())
            return;
        const bool closed = contour.IsClosed();
        const bool alternates = alternate && !closed;
        if (movableStart && closed)
            contour.SetStartNearest(lastEnd);
        const gePoint3 s = contour.StartPoint();
        const float safeZ = static_cast<float>(m_pos.GetSafeZ());
        Link(s.x, s.y, safeZ);
        m_cursor = {static_cast<float>(s.x), static_cast<float>(s.y), safeZ, 0.0f};
        Point(mrRunStart);

        const std::vector<double>& depths = Data().m_passDepths;
        m_finalZ = mcContourGroupToolpath::ZFromDepth(depths.empty() ? 0.0 : depths.back());
        m_startZ = mcContourGroupToolpath::ZFromDepth(Data().m_startDepth);
        double previous = m_startZ;
        for (size_t i = 0; i < depths.size(); ++i) {
            const double z = mcContourGroupToolpath::ZFromDepth(depths[i]);
            const bool reversed = alternates && i % 2 == 1;
            if (reversed)
                contour.Reverse();
            CutPass(contour, z, previous, i + 1 == depths.size());
            if (reversed)
                contour.Reverse();
            previous = z;
        }
        m_offset = ::WriteRetractToSafeZ(m_pos, m_cursor, m_buffer, m_offset);
        Point(mrRunEnd);
        if (m_ramping.m_doRamping && closed)
            contour.SetStartNearest(gePoint2(s.x, s.y));
        const gePoint3& e = contour.EndPoint();
        lastEnd = gePoint2(e.x, e.y);
    }

    void CutPass(kdContour& contour, double z, double previous, bool lastPass)
    {
        m_passZ = z;
        m_remaining = std::fabs(m_finalZ - z);
        ClearRamp();
        m_skipLeadIns = false;
        const bool onLeadIn = Entry(contour, previous - z);
        // A ramp along the whole closed contour was the pass itself, but for the deepest, which
        // also cuts a lap at depth; in fluting the ramp is the flute. (The whole-contour rule
        // counts only when ramping is on: a spiral type left in a record with ramping off must
        // not leave the shallower passes uncut.)
        const bool rampWasThePass =
            m_ramping.m_doRamping && m_ramping.IsWholeContourRamp() && contour.IsClosed() && !lastPass;
        if (rampWasThePass || m_fluting)
            return;
        m_skipLeadIns = onLeadIn;
        Walk(contour, true);
        m_skipLeadIns = false;
    }

    // The moves into the cut; true when the ramp ran along the lead-in.
    bool Entry(kdContour& contour, double step)
    {
        const gePoint3 s = contour.StartPoint();
        double e = s.z;
        const kdSpan* first = contour.FirstSpan();
        if (first && first->GetType() == kdSpan::TypeTabLine)
            e = std::max(0.0, first->GetStart().z - m_remaining);
        const double h = m_startZ;
        const double m = std::min(h, m_passZ + e);
        if (!m_ramping.m_doRamping) {
            Link(s.x, s.y, m);
            return false;
        }
        const double target = m_ramping.m_rampingType == mcRampingData::Spiral ? m_passZ : m;
        const double dx = m_cursor.x - s.x, dy = m_cursor.y - s.y;
        if (m_cursor.z > h || dx * dx + dy * dy > m_pointTolerance * m_pointTolerance)
            Link(s.x, s.y, std::min<double>(h, m_cursor.z));
        const double d = m_cursor.z - target;
        if (d <= 0.0)
            return false;
        mcRampingData::Ramp ramp;
        if (!m_ramping.ComputeRamp(contour, d, Tolerance(), m_fluting, ramp)) {
            Link(m_cursor.x, m_cursor.y, target);
            return false;
        }
        if (ramp.zigzag)
            ZigzagRamp(contour, ramp, target);
        else
            OneWayRamp(contour, ramp, step);
        return ramp.onLeadIn;
    }

    void ZigzagRamp(const kdContour& contour, const mcRampingData::Ramp& ramp, double target)
    {
        const gePoint3 s = contour.StartPoint();
        m_ramp = true;
        m_collecting = true;
        m_rampLength = ramp.rampLength;
        m_rampHeight = 0.0;
        m_travelled = 0.0;
        m_collector = std::make_unique<kdContour>(contour.GetTolerance());
        Walk(contour, false);
        std::unique_ptr<kdContour> piece = std::move(m_collector);
        ClearRamp();
        if (!piece || piece->IsEmpty()) {
            Link(s.x, s.y, target);
            return;
        }
        if (ramp.cycles < 1)
            return;
        m_cursor.a = 0.0f;
        m_offset = mcRampingData::WriteZigzagRamp(*piece, m_cursor.z, target, ramp.rampLength, ramp.cycles, m_cursor,
                                                  m_buffer, m_offset);
    }

    void OneWayRamp(kdContour& contour, const mcRampingData::Ramp& ramp, double step)
    {
        const bool closed = contour.IsClosed();
        m_ramp = true;
        m_rampLength = ramp.rampLength;
        if (m_ramping.IsWholeContourRamp() && closed) {
            std::vector<gePoint2> polygon;
            m_rampLength = 0.0;
            const int n = contour.GetPolyline(polygon, Tolerance());
            for (int i = 1; i < n; ++i)
                m_rampLength += std::hypot(polygon[i].x - polygon[i - 1].x, polygon[i].y - polygon[i - 1].y);
        }
        m_rampHeight = step;
        m_travelled = 0.0;
        Walk(contour, false);
        ClearRamp();
        const kdSpan* first = contour.FirstSpan();
        if (!closed || !first || IsLeadIn(first->GetType()))
            return;
        int index = -1;
        double t = 0.0;
        contour.FindClosestPoint(gePoint2(m_cursor.x, m_cursor.y), &index, &t);
        if (index < 0)
            return;
        if (!m_snap)
            t = t < 0.5 ? 0.0 : 1.0;
        contour.SplitSpanAt(index, t);
        const gePoint3& start = contour.StartPoint();
        const double dx = start.x - m_cursor.x, dy = start.y - m_cursor.y;
        const double gap = std::sqrt(dx * dx + dy * dy);
        if (gap > m_pointTolerance && gap < 20.0 * m_pointTolerance)
            Move(mrPlunge, static_cast<float>(start.x), static_cast<float>(start.y), m_cursor.z);
    }

    void ClearRamp()
    {
        m_ramp = false;
        m_collecting = false;
        m_rampLength = m_rampHeight = m_travelled = 0.0;
        m_collector.reset();
    }

    // The contour through the point writer: span ends only (arcs come whole) or fully polygonised.
    void Walk(const kdContour& contour, bool endsOnly)
    {
        if (Tolerance() <= 0.0)
            return;
        m_walkStarted = false;
        contour.PolygonizeWith([this](const gePoint3& point, int position, const kdSpan* span,
                                      int pieceType) { return WritePoint(point, position, *span, pieceType); },
                               endsOnly, Tolerance());
    }

    // False stops the walk.
    bool WritePoint(const gePoint3& point, int position, const kdSpan& span, int pieceType)
    {
        const int type = span.GetType();
        if (m_skipLeadIns && IsLeadIn(type))
            return true;
        if (position == kdSpan::PositionFirst) {
            // A span's first point is the cursor already; only a collection starts there.
            if (m_collecting && !m_walkStarted && m_collector)
                m_collector->MoveToXYZ(point.x, point.y, point.z + m_finalZ);
            m_walkStarted = true;
            return true;
        }
        // Walked by span ends, an arc comes whole with its own code and is written as an arc
        // unless it is too flat or too short for one.
        const bool wholeArc = span.IsArc() && pieceType != kdSpan::TypeLine;
        if (wholeArc && position == kdSpan::PositionLast && WriteArc(static_cast<const kdArcSpan&>(span)))
            return true;

        double x = point.x, y = point.y;
        double u = 0.0;
        bool stopAfter = false;
        if (m_ramp) {
            double px = m_cursor.x, py = m_cursor.y;
            if (m_collecting && m_collector && !m_collector->IsEmpty()) {
                px = m_collector->EndPoint().x;
                py = m_collector->EndPoint().y;
            }
            double g = std::hypot(x - px, y - py);
            if (m_travelled + g > m_rampLength + 1e-7) {
                const double r = m_rampLength - m_travelled;
                if (r < m_pointTolerance)
                    return false;
                if (r < g - m_pointTolerance) {
                    x = px + (x - px) * (r / g);
                    y = py + (y - py) * (r / g);
                    g = r;
                }
                stopAfter = true;
            }
            m_travelled += g;
            u = (1.0 - std::min(1.0, m_travelled / m_rampLength)) * m_rampHeight;
            if (m_collecting) {
                if (m_collector)
                    m_collector->LineToXYZ(x, y, point.z + u + m_finalZ);
                return !stopAfter && m_travelled < m_rampLength;
            }
        }

        double height = point.z;
        const bool tab = type == kdSpan::TypeTabLine;
        if (tab)
            height = point.z > m_remaining + u ? point.z - m_remaining : (m_ramp ? u : 0.0);
        else if (m_ramp)
            height = u;
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float fz = static_cast<float>(std::min(m_passZ + height, m_startZ));
        int32_t moveType = m_ramp ? mrPlunge : mrFeed;
        const double dx = fx - m_cursor.x, dy = fy - m_cursor.y;
        if (tab && dx * dx + dy * dy < m_pointTolerance * m_pointTolerance && fz < m_cursor.z)
            moveType = mrPlunge;
        if (!SamePoint(m_cursor, fx, fy, fz, 0.0f, 0.00001))
            Move(moveType, fx, fy, fz);
        return !stopAfter;
    }

    // An arc as its header and feeds; false when it is to be cut as a line point instead.
    bool WriteArc(const kdArcSpan& arc)
    {
        const double bulge = arc.GetBulge();
        const gePoint3& a = arc.GetStart();
        const gePoint3& b = arc.GetEnd();
        const gePoint3 mid = arc.GetMidArcPoint();
        const double cx = 0.5 * (a.x + b.x) - mid.x, cy = 0.5 * (a.y + b.y) - mid.y, cz = 0.5 * (a.z + b.z) - mid.z;
        if (std::fabs(bulge) < 1e-6 || cx * cx + cy * cy + cz * cz < Tolerance() * Tolerance())
            return false;
        m_scratch.clear();
        arc.AppendPolyline3D(m_scratch, Tolerance(), true);
        const int32_t n = static_cast<int32_t>(m_scratch.size());
        if (n < 3)
            return false;
        double radius = 0.0;
        gePoint3 centre;
        const double sweep = arc.GetSweep(&radius, &centre);
        const double z = m_passZ;
        const float ex = static_cast<float>(b.x), ey = static_cast<float>(b.y), ez = static_cast<float>(b.z + z);
        m_offset +=
            WriteArcRecord(mrArc, m_cursor.x, m_cursor.y, m_cursor.z, ex, ey, ez, m_buffer, m_offset, radius, bulge,
                           centre.x, centre.y, centre.z + z, mid.x, mid.y, mid.z + z, sweep * kRadiansToDegrees, n - 1);
        float px = static_cast<float>(a.x), py = static_cast<float>(a.y), pz = static_cast<float>(a.z + z);
        for (int32_t i = 1; i < n; ++i) {
            const float qx = static_cast<float>(m_scratch[i].x), qy = static_cast<float>(m_scratch[i].y);
            const float qz = static_cast<float>(m_scratch[i].z + z);
            m_offset += WriteLineRecord(mrFeed, px, py, pz, qx, qy, qz, m_buffer, m_offset);
            px = qx;
            py = qy;
            pz = qz;
        }
        m_cursor = {px, py, pz, 0.0f};
        return true;
    }

    const mcProfileToolpath& m_toolpath;
    const mcToolpathPosData& m_pos;
    mcRampingData& m_ramping;
    const bool m_fluting;
    const double m_pointTolerance;
    bool m_snap = true;
    uint8_t* m_buffer = nullptr;
    int32_t m_offset = 0;
    mcMoveWriteCursor m_cursor;
    // The pass state.
    double m_finalZ = 0.0, m_passZ = 0.0, m_remaining = 0.0, m_startZ = 0.0;
    bool m_ramp = false;
    double m_rampLength = 0.0, m_travelled = 0.0, m_rampHeight = 0.0;
    bool m_collecting = false;
    std::unique_ptr<kdContour> m_collector;
    bool m_skipLeadIns = false;
    bool m_walkStarted = false;
    std::vector<gePoint3> m_scratch;
};

// -- mcProfileToolpath.

mcProfileToolpath::mcProfileToolpath() = default;

mcProfileToolpath::mcProfileToolpath(const std::string& name, std::unique_ptr<mcTool> tool,
                                     const mcProfileToolpathData& data, const mcRampingData& ramping,
                                     const mcLeadData& leads, const mcToolpathPosData& posData,
                                     const kdContourGroup* paths, std::unique_ptr<keEntityGroup> sourceVectors,
                                     const mcProfileCutOptions& options)
    : mcToolpath(name, std::move(tool), posData, std::move(sourceVectors)), m_tolerance(options.tolerance)
{
    bool* const leadsShortened = options.leadsShortened;
    std::unique_ptr<kdContourGroup>* const preview = options.preview;
    const bool fluting = options.fluting, alternateOpenPasses = options.alternateOpenPasses;
    bool movableStart = options.movableStart;
    m_profileData.CopyFrom(data);
    if (leadsShortened)
        *leadsShortened = false;
    if (preview)
        preview->reset();
    if (!paths || paths->IsEmpty())
        return;
    // A working copy: the passes move starts and split spans, and the caller's paths stay as given.
    std::unique_ptr<kdContourGroup> work = paths->Clone();
    if (!work)
        return;
    // On the vectors, an open contour has no side to cut on: its direction is the one its maker
    // chose for the cut direction, and turning it here (as movable starts once did) would undo
    // that choice. Closed contours follow the cut direction here.
    const bool reverse = m_profileData.NeedsReverse();
    if (reverse && !fluting) {
        if (m_profileData.m_profileType != 2) {
            work->ReverseAll();
        } else {
            for (kdContour* contour : work->GetContourList())
                if (contour->IsClosed())
                    contour->Reverse();
        }
    }
    if (leads.m_doLeadIn || leads.m_doLeadOut) {
        const bool side = m_profileData.m_profileType == 1 ? !reverse : reverse;
        bool shortened = false;
        std::unique_ptr<kdContourGroup> led = leads.ApplyLeads(*work, side, shortened);
        if (leadsShortened)
            *leadsShortened = shortened;
        if (led)
            work = std::move(led);
    }

    mcRampingData rampingCopy(ramping); // ComputeRamp may make the record's angle sound
    Builder builder(*this, rampingCopy, fluting);
    int32_t size = builder.Run(*work, nullptr, movableStart, alternateOpenPasses, true);
    if (size <= 9)
        return;
    if (preview)
        *preview = work->Clone();
    if (rampingCopy.m_doRamping) {
        movableStart = false;
        size = builder.Run(*work, nullptr, movableStart, alternateOpenPasses, false);
    }
    std::unique_ptr<uint8_t[]> moves(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!moves)
        return;
    const int32_t written = builder.Run(*work, moves.get(), movableStart, alternateOpenPasses, false);
    if (written != size)
        return; // cannot happen while both runs take the same decisions; never hand on a torn buffer
    SetMoves(std::move(moves), size);
}

mcProfileToolpath::~mcProfileToolpath() = default;

void mcProfileToolpath::Serialize(Archive& ar)
{
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion;
        m_profileData.Serialize(ar);
        ar << m_tolerance;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "mcProfileToolpath");
    m_profileData.Serialize(ar);
    m_tolerance = 0.0;
    if (version >= 2)
        ar >> m_tolerance;
}
