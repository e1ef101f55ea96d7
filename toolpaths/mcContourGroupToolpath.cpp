#include "toolpaths/mcContourGroupToolpath.h"

#include <cmath>
#include <vector>

#include "cad/keEntityGroup.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcRampingData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

CALVORA_IMPLEMENT_SERIAL(mcContourGroupToolpath, mcToolpath, 1)

float mcContourGroupToolpath::ZFromDepth(double depth)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    return static_cast<float>(block ? block->ZFromSurface(-depth) : -depth);
}

// One run of the builder: with a null buffer it only counts the bytes, with a buffer it writes
// exactly as many. Both runs take the same decisions, so the sizes agree.
class mcContourGroupToolpath::Builder {
public:
    Builder(const mcContourGroupToolpath& toolpath, mcRampingData& ramping, const kdContourGroup& contours)
        : m_toolpath(toolpath), m_pos(toolpath.GetPosData()), m_ramping(ramping), m_contours(contours)
    {
        const mcTool* tool = toolpath.GetTool();
        m_arcTolerance = tool ? 0.01 * tool->GetRadius(m_pos.IsInMM()) : 0.0;
        const mcToolpathDepths& depths = toolpath.m_depths;
        for (size_t i = 0; i < depths.GetCount(); ++i)
            m_passZ.push_back(ZFromDepth(depths.GetDepth(i)));
        m_startZ = ZFromDepth(depths.GetStartDepth());
    }

    int32_t Run(uint8_t* buffer)
    {
        m_buffer = buffer;
        m_offset = 0;
        m_cursor = {m_pos.GetHomeX(), m_pos.GetHomeY(), m_pos.GetHomeZ(), m_pos.GetHomeA()};
        Point(mrStart, m_cursor.x, m_cursor.y, m_cursor.z);
        if (!m_toolpath.m_orderByLevel)
            ContourAfterContour();
        else if (m_toolpath.m_allContoursPerPass)
            LevelByLevel();
        else
            ChainsAtTheirLevel();
        Point(mrEnd, m_pos.GetHomeX(), m_pos.GetHomeY(), m_pos.GetHomeZ());
        return m_offset;
    }

private:
    float SafeZ() const { return static_cast<float>(m_pos.GetSafeZ()); }

    void Point(int32_t type, float x, float y, float z)
    {
        m_offset += WritePointRecord(type, x, y, z, m_buffer, m_offset);
    }
    void Line(int32_t type, float x, float y, float z)
    {
        m_offset += WriteLineRecord(type, m_cursor.x, m_cursor.y, m_cursor.z, x, y, z, m_buffer, m_offset);
        m_cursor.x = x;
        m_cursor.y = y;
        m_cursor.z = z;
    }
    void Link(float x, float y, float z, float a)
    {
        m_offset = ::WriteLinkMoves(m_pos, m_cursor, {x, y, z, a}, m_buffer, m_offset);
    }
    // Up to the safe height above the start, a run start there, the cursor there.
    void StartRun(const gePoint3& s, float a)
    {
        Link(static_cast<float>(s.x), static_cast<float>(s.y), SafeZ(), a);
        m_cursor = {static_cast<float>(s.x), static_cast<float>(s.y), SafeZ(), m_cursor.a};
        Point(mrRunStart, m_cursor.x, m_cursor.y, m_cursor.z);
    }
    void EndRun()
    {
        m_offset = ::WriteRetractToSafeZ(m_pos, m_cursor, m_buffer, m_offset);
        Point(mrRunEnd, m_cursor.x, m_cursor.y, m_cursor.z);
    }

    void ContourAfterContour()
    {
        bool linked = false;
        for (const kdContour* contour : m_contours.GetContourList()) {
            if (contour->IsEmpty())
                continue;
            const gePoint3& s = contour->StartPoint();
            if (linked && !m_passZ.empty())
                Line(mrFeed, static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.z + m_passZ[0]));
            else if (!linked)
                StartRun(s, m_cursor.a);
            double previous = m_startZ;
            for (float z : m_passZ) {
                Cut(*contour, z, previous);
                previous = z;
            }
            // Linking needs exactly one pass: with more the next contour would be cut before this
            // one reached its depth.
            linked = m_passZ.size() == 1 && contour->ContinuesIntoNext();
            if (!linked)
                EndRun();
        }
    }

    void LevelByLevel()
    {
        double previous = m_startZ;
        for (float z : m_passZ) {
            bool linked = false;
            for (const kdContour* contour : m_contours.GetContourList()) {
                if (contour->IsEmpty())
                    continue;
                const gePoint3& s = contour->StartPoint();
                const float tx = static_cast<float>(s.x), ty = static_cast<float>(s.y);
                const float tz = static_cast<float>(s.z + z);
                if (linked) {
                    const float dx = tx - m_cursor.x, dy = ty - m_cursor.y;
                    const bool below = dx * dx + dy * dy < 1e-12f && tz < m_cursor.z;
                    Line(below ? mrPlunge : mrFeed, tx, ty, tz);
                } else {
                    StartRun(s, m_cursor.a);
                }
                Cut(*contour, z, previous);
                linked = contour->ContinuesIntoNext();
                if (!linked)
                    EndRun();
            }
            previous = z;
        }
    }

    void ChainsAtTheirLevel()
    {
        const auto& list = m_contours.GetContourList();
        const mcMaterialBlock* block = GetJobMaterialBlock();
        double level = m_startZ;
        double previous = m_startZ;
        for (auto it = list.begin(); it != list.end();) {
            // The chain: up to and including the first non-empty contour that does not continue.
            std::vector<const kdContour*> chain;
            auto next = it;
            for (; next != list.end(); ++next) {
                const kdContour* contour = *next;
                if (!contour->IsEmpty())
                    chain.push_back(contour);
                if (!contour->ContinuesIntoNext() && (!contour->IsEmpty() || next == it)) {
                    ++next;
                    break;
                }
            }
            it = next;
            if (chain.empty())
                continue;
            const double firstZ = chain.front()->StartPoint().z;
            const float f = static_cast<float>(block ? block->ZFromSurface(firstZ) : firstZ);
            if (std::fabs(f - level) > 0.001) {
                previous = level;
                level = f;
            }
            if (!m_ramping.m_doRamping || m_ramping.m_rampingDistance <= 0.0 || f > previous)
                previous = m_startZ;
            CutChain(chain, previous);
        }
    }

    void CutChain(const std::vector<const kdContour*>& chain, double& previous)
    {
        const gePoint3& s = chain.front()->StartPoint();
        const float sx = static_cast<float>(s.x), sy = static_cast<float>(s.y);
        for (size_t i = 0; i < m_passZ.size(); ++i) {
            const float z = m_passZ[i];
            Link(sx, sy, SafeZ(), m_pos.GetHomeA());
            m_cursor = {sx, sy, SafeZ(), m_cursor.a};
            if (i == 0)
                Point(mrRunStart, sx, sy, m_cursor.z);
            for (size_t c = 0; c < chain.size(); ++c) {
                if (c > 0) {
                    const gePoint3& t = chain[c]->StartPoint();
                    Line(mrFeed, static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z + z));
                }
                Cut(*chain[c], z, previous);
            }
            previous = z;
        }
        if (!m_passZ.empty())
            EndRun();
    }

    // One contour at the height offset z, entered from the previous height p.
    void Cut(const kdContour& contour, double z, double p)
    {
        const gePoint3& s = contour.StartPoint();
        const double c = s.z + z;
        const float sx = static_cast<float>(s.x), sy = static_cast<float>(s.y), cz = static_cast<float>(c);
        if (m_cursor.z != cz) {
            if (m_ramping.m_doRamping && m_ramping.m_rampingDistance > 0.0 && p - c > 0.001)
                RampEntry(contour, c, p);
            else
                Link(sx, sy, cz, m_cursor.a);
        }
        for (const kdSpan* span : contour.GetSpanList()) {
            const gePoint3& e = span->GetEnd();
            const float ex = static_cast<float>(e.x), ey = static_cast<float>(e.y);
            const float ez = static_cast<float>(e.z + z);
            const int type = span->GetType();
            if (span->IsArc()) {
                const int32_t written =
                    WriteArcSpan(static_cast<const kdArcSpan&>(*span), m_cursor.x, m_cursor.y, m_cursor.z, ex, ey, ez,
                                 m_buffer, m_offset, m_arcTolerance, m_scratch);
                // An arc that cannot be polygonised (no tool, so no arc tolerance) is cut as its
                // chord rather than lost.
                m_offset += written > 0 ? written
                                        : WriteLineRecord(mrFeed, m_cursor.x, m_cursor.y, m_cursor.z, ex, ey, ez,
                                                          m_buffer, m_offset);
            } else if (type == kdSpan::TypePoint) {
                // nothing to cut
            } else {
                m_offset += WriteLineRecord(type == kdSpan::TypePlungeLine ? mrPlunge : mrFeed, m_cursor.x, m_cursor.y,
                                            m_cursor.z, ex, ey, ez, m_buffer, m_offset);
            }
            m_cursor.x = ex;
            m_cursor.y = ey;
            m_cursor.z = ez;
        }
    }

    void RampEntry(const kdContour& contour, double c, double p)
    {
        const gePoint3& s = contour.StartPoint();
        const float sx = static_cast<float>(s.x), sy = static_cast<float>(s.y), cz = static_cast<float>(c);
        const double distance = m_ramping.m_rampingDistance;
        if (contour.GetPolylineLength() < 0.1 * distance) {
            Link(sx, sy, cz, m_cursor.a);
            return;
        }
        Link(sx, sy, static_cast<float>(p), m_cursor.a);
        std::unique_ptr<kdContour> piece = contour.CreateStartPiece(distance, m_arcTolerance, true);
        if (!piece) {
            Link(sx, sy, cz, m_cursor.a);
            return;
        }
        piece->SetZ(c);
        mcRampingData::Ramp ramp;
        if (!m_ramping.ComputeRamp(*piece, p - c, m_arcTolerance, false, ramp)) {
            Link(sx, sy, cz, m_cursor.a);
            return;
        }
        // A zigzag whatever the record asked: the piece is open and one-way ramps on open
        // contours are not allowed here.
        m_offset =
            mcRampingData::WriteZigzagRamp(*piece, p, c, ramp.rampLength, ramp.cycles, m_cursor, m_buffer, m_offset);
    }

    const mcContourGroupToolpath& m_toolpath;
    const mcToolpathPosData& m_pos;
    mcRampingData& m_ramping;
    const kdContourGroup& m_contours;
    double m_arcTolerance = 0.0;
    std::vector<float> m_passZ;
    double m_startZ = 0.0;
    uint8_t* m_buffer = nullptr;
    int32_t m_offset = 0;
    mcMoveWriteCursor m_cursor;
    std::vector<gePoint3> m_scratch;
};

mcContourGroupToolpath::mcContourGroupToolpath() = default;

mcContourGroupToolpath::mcContourGroupToolpath(const std::string& name, std::unique_ptr<mcTool> tool,
                                               const mcToolpathDepths& depths, mcContourCutOrder order,
                                               const mcToolpathPosData& posData, const mcRampingData& ramping,
                                               const kdContourGroup* contours,
                                               std::unique_ptr<keEntityGroup> sourceVectors)
    : mcToolpath(name, std::move(tool), posData, std::move(sourceVectors)), m_depths(depths),
      m_orderByLevel(order.orderByLevel), m_allContoursPerPass(order.allContoursPerPass)
{
    if (!contours || contours->IsEmpty())
        return;
    mcRampingData rampingCopy(ramping); // ComputeRamp may make the record's angle sound
    Builder builder(*this, rampingCopy, *contours);
    const int32_t size = builder.Run(nullptr);
    if (size <= 9)
        return;
    std::unique_ptr<uint8_t[]> moves(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!moves)
        return;
    builder.Run(moves.get());
    SetMoves(std::move(moves), size);
}

mcContourGroupToolpath::~mcContourGroupToolpath() = default;

void mcContourGroupToolpath::Serialize(Archive& ar)
{
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion;
        m_depths.Serialize(ar);
        ar << static_cast<uint8_t>(m_orderByLevel ? 1 : 0);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "mcContourGroupToolpath");
    m_depths.Serialize(ar);
    m_orderByLevel = false;
    if (version >= 2) {
        uint8_t byLevel = 0;
        ar >> byLevel;
        m_orderByLevel = byLevel != 0;
    }
    m_allContoursPerPass = false;
}

void mcContourGroupToolpath::SelectSourceVectors()
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (keEntityGroup* group = GetEntityGroup(); group && document)
        document->SelectGroup(group);
}
