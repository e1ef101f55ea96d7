// The archive form of a contour, as job files store it inside drawing objects and groups.

#include "geometry/kdContour.h"

#include <algorithm>
#include <memory>

#include "platform/Guid.h"

namespace {
constexpr int32_t kContourVersion = 4;

// The tolerances a stored contour is read with; one within them is read exactly as stored.
// Contours are made at tolerances from 0.00004 (the inch jobs' default) to 1.0. A millionth of a
// unit (a nanometre in a millimetre job, 25 nm in an inch job) lies far below any machine's
// resolution, while a finer tolerance makes every arc polygonise into a million lines; a
// thousand units is more than any vector needs. The range holds in either unit, so reading does
// not depend on the units of the job being opened, which may differ from the program's.
constexpr double kLowestTolerance = 1e-6;
constexpr double kHighestTolerance = 1000.0;
} // namespace

void kdContour::TakeStoredTolerance(double tolerance)
{
    // Not positive (or not a number): the job's default, as a new contour takes it.
    if (tolerance > 0.0)
        m_tolerance = std::clamp(tolerance, kLowestTolerance, kHighestTolerance);
    else
        Init(m_id, tolerance);
}

void kdContour::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        const auto count = m_linkedIds ? m_linkedIds->size() : 0;
        if (count > 0x7FFF)
            throw SerializeError("kdContour::Serialize - too many linked ids");
        // The fields before and after the spans each go to the archive in one write.
        ArchiveRecordWriter record(ar);
        record << kContourVersion << m_id << m_tolerance;
        record << static_cast<uint8_t>(m_areaValid ? 1 : 0) << m_area;
        record << static_cast<uint8_t>(m_forcedOpen ? 1 : 0);
        record << static_cast<int32_t>(m_spans.size());
        record.Flush();
        for (const kdSpan* span : m_spans)
            ar.WriteObject(span);
        record << m_guid << m_orderIndex << static_cast<int16_t>(count);
        for (size_t i = 0; i < count; ++i)
            record << (*m_linkedIds)[i];
        record.Flush();
        return;
    }

    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kContourVersion, "kdContour");
    uint8_t areaValid = 0;
    uint8_t forcedOpen = 0;
    int32_t spanCount = 0;
    double tolerance = 0.0;
    ar >> m_id >> tolerance >> areaValid >> m_area >> forcedOpen >> spanCount;
    TakeStoredTolerance(tolerance);
    m_areaValid = areaValid != 0;
    m_forcedOpen = forcedOpen != 0;
    if (spanCount < 0)
        throw SerializeError("kdContour::Serialize - bad span count");
    // Spans are read one at a time, so a damaged count ends at the end of the stream rather
    // than allocating for it.
    for (int32_t i = 0; i < spanCount; ++i) {
        SerialObject* object = ar.ReadObject(CALVORA_CLASS(kdSpan));
        if (!object || !ar.LastReadWasNew())
            throw SerializeError("kdContour::Serialize - missing or shared span");
        m_spans.push_back(static_cast<kdSpan*>(object));
    }
    if (version >= 2)
        ar >> m_guid;
    if (version >= 3)
        ar >> m_orderIndex;
    if (version >= 4) {
        int16_t linked = 0;
        ar >> linked;
        for (int16_t i = 0; i < linked; ++i) {
            GUID id;
            ar >> id;
            AddLinkedId(id);
        }
    }
    // Bounds, centroid and snap points are not stored; they start empty.
    m_bounds.reset();
    m_centroid = gePoint2();
    m_snapData.Invalidate();
}
