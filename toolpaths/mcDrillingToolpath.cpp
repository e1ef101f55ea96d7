// mcDrillingToolpath: the holes' moves, built in two passes, and the stored settings.
#include "toolpaths/mcDrillingToolpath.h"

#include <climits>
#include <new>
#include <utility>

#include "cad/keEntityGroup.h"
#include "tools/mcTool.h"

CALVORA_IMPLEMENT_SERIAL(mcDrillingToolpath, mcToolpath, 1)

namespace {

std::unique_ptr<mcTool> CloneTool(const mcTool* tool) { return tool ? tool->Clone(tool->IsMetric()) : nullptr; }

} // namespace

mcDrillingToolpath::mcDrillingToolpath() = default;

mcDrillingToolpath::mcDrillingToolpath(const std::string& name, const mcTool* tool, const std::vector<gePoint3>& points,
                                       const mcToolpathPosData& posData, double topZ, double peckDepth, double retractZ,
                                       double retractGap, bool fullRetract, double dwellTime,
                                       std::unique_ptr<keEntityGroup> sourceVectors)
    : mcToolpath(name, CloneTool(tool), posData, std::move(sourceVectors)), m_topZ(topZ), m_peckDepth(peckDepth),
      m_retractZ(retractZ), m_retractGap(retractGap), m_dwellTime(dwellTime), m_fullRetract(fullRetract)
{
    const double safeZ = GetPosData().GetSafeZ();
    if (m_retractZ > safeZ)
        m_retractZ = safeZ;
    // Pecks too fine for any buffer leave the toolpath without moves, as a failed allocation does.
    if (!FitsOneBuffer(points))
        return;
    const int32_t length = WriteMoves(points, nullptr);
    if (length <= 9)
        return;
    std::unique_ptr<uint8_t[]> moves(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
    if (!moves)
        return;
    WriteMoves(points, moves.get());
    SetMoves(std::move(moves), length);
}

mcDrillingToolpath::~mcDrillingToolpath() = default;

int mcDrillingToolpath::PeckCount(double depth, double peckDepth)
{
    const double rounded = depth / peckDepth + 0.5;
    if (rounded >= kMaxPecks)
        return kMaxPecks;
    int n = rounded >= 1.0 ? static_cast<int>(rounded) : 1;
    if (depth - n * peckDepth > 0.01 * peckDepth)
        ++n;
    return n;
}

bool mcDrillingToolpath::FitsOneBuffer(const std::vector<gePoint3>& points) const
{
    // The most a hole can take: links, run start, every peck's plunge, dwell and retract, the
    // last retract and the run end.
    double bytes = 2.0 * kMoveHeadSize;
    for (const gePoint3& hole : points) {
        const double pecks = m_peckDepth > 0.0 ? PeckCount(m_topZ - hole.z, m_peckDepth) : 1.0;
        bytes += 9.0 * kMoveHeadSize + pecks * (2.0 * kMoveHeadSize + kDwellRecordSize);
    }
    return bytes <= double(INT32_MAX);
}

int32_t mcDrillingToolpath::WriteMoves(const std::vector<gePoint3>& points, uint8_t* buffer) const
{
    const mcToolpathPosData& pos = GetPosData();
    const float safeZ = static_cast<float>(pos.GetSafeZ());
    mcMoveWriteCursor cursor{pos.GetHomeX(), pos.GetHomeY(), pos.GetHomeZ(), pos.GetHomeA()};
    int32_t offset = WritePointRecord(mrStart, cursor.x, cursor.y, cursor.z, buffer, 0);
    for (const gePoint3& hole : points) {
        const float x = static_cast<float>(hole.x), y = static_cast<float>(hole.y);
        offset = WriteLinkMoves(cursor, {x, y, safeZ, 0.0f}, buffer, offset);
        offset += WritePointRecord(mrRunStart, x, y, safeZ, buffer, offset);
        cursor = {x, y, safeZ, 0.0f};
        if (hole.z != pos.GetSafeZ()) {
            if (m_peckDepth > 0.0) {
                offset = WritePecks(hole, cursor, buffer, offset);
            } else {
                offset = WriteLinkMoves(cursor, {x, y, static_cast<float>(hole.z), 0.0f}, buffer, offset);
                if (m_dwellTime > 0.0)
                    offset += WriteDwellRecord(cursor.x, cursor.y, cursor.z, m_dwellTime, offset, buffer);
                offset = WriteRetractToSafeZ(cursor, buffer, offset);
            }
        }
        offset += WritePointRecord(mrRunEnd, cursor.x, cursor.y, cursor.z, buffer, offset);
    }
    offset += WritePointRecord(mrEnd, pos.GetHomeX(), pos.GetHomeY(), pos.GetHomeZ(), buffer, offset);
    return offset;
}

int32_t mcDrillingToolpath::WritePecks(const gePoint3& hole, mcMoveWriteCursor& cursor, uint8_t* buffer,
                                       int32_t offset) const
{
    const double depth = m_topZ - hole.z;
    const int n = PeckCount(depth, m_peckDepth);
    const double step = depth / n;
    for (int i = 1; i <= n; ++i) {
        const float bottom = static_cast<float>(m_topZ - i * step);
        offset += WriteLineRecord(mrPlunge, cursor.x, cursor.y, cursor.z, cursor.x, cursor.y, bottom, buffer, offset);
        cursor.z = bottom;
        if (m_dwellTime > 0.0)
            offset += WriteDwellRecord(cursor.x, cursor.y, cursor.z, m_dwellTime, offset, buffer);
        if (i < n) {
            const float up =
                m_fullRetract ? static_cast<float>(m_retractZ) : static_cast<float>(cursor.z + m_retractGap);
            offset += WriteLineRecord(mrRetract, cursor.x, cursor.y, cursor.z, cursor.x, cursor.y, up, buffer, offset);
            cursor.z = up;
        }
    }
    return WriteRetractToSafeZ(cursor, buffer, offset);
}

void mcDrillingToolpath::Serialize(Archive& ar)
{
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_topZ << m_peckDepth << m_retractZ;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > ArchiveVersion)
        ThrowWrongVersion("mcDrillingToolpath::Serialize");
    double topZ = 0.0, peckDepth = 0.0, retractZ = 0.0;
    ar >> topZ >> peckDepth;
    if (version >= 2)
        ar >> retractZ;
    m_topZ = topZ;
    m_peckDepth = peckDepth;
    m_retractZ = retractZ;
    m_retractGap = 0.0;
    m_dwellTime = 0.0;
    m_fullRetract = false;
}
