// The tagged-stream form of a contour: the payload of a tagged file's contour record.

#include "geometry/kdContourTaggedForm.h"

#include <new>

#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "geometry/SpanSupport.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"

namespace {

// ReadFromStream accepts this version and lower ones and refuses a higher one, so a layout that
// existing readers cannot parse needs a higher number.
constexpr uint16_t kStreamVersion = 1;
// version, id, tolerance, area valid, area, forced open, GUID, order index, span count.
constexpr uint32_t kHeaderBytes = 2 + 4 + 8 + 1 + 8 + 1 + 16 + 4 + 4;

// These numbers are stored in files as the kind byte; renumbering them would make existing records
// read as another kind.
enum SpanKind : uint8_t { KindStraight = 0, KindArc = 1, KindBezier = 2 };
// kind, type, start, end; then the kind's own values.
constexpr uint32_t kSpanBytes = 1 + 2 + 24 + 24;
constexpr uint32_t kBulgeBytes = 8;
// Two points of two doubles, without z. With the 51 common bytes this makes 83 for a Bezier
// record, against 59 for an arc and 51 for a straight span.
constexpr uint32_t kControlPointBytes = 2 * 16;

// The size, the writer and the record's kind byte depend on this one choice, which keeps them in
// agreement. The arc test comes first, and whatever is neither arc nor Bezier, a point included,
// counts as straight.
SpanKind KindOf(const kdSpan& span)
{
    if (span.IsArc())
        return KindArc;
    return span.GetType() == kdSpan::TypeBezier ? KindBezier : KindStraight;
}

bool WritePoint(tfStreamIO* stream, const gePoint3& p)
{
    return tfWriteValue(stream, p.x) && tfWriteValue(stream, p.y) && tfWriteValue(stream, p.z);
}

bool ReadPoint(tfStreamIO* stream, gePoint3& p)
{
    return tfReadValue(stream, p.x) && tfReadValue(stream, p.y) && tfReadValue(stream, p.z);
}

bool WritePoint2(tfStreamIO* stream, const gePoint2& p)
{
    return tfWriteValue(stream, p.x) && tfWriteValue(stream, p.y);
}

bool ReadPoint2(tfStreamIO* stream, gePoint2& p) { return tfReadValue(stream, p.x) && tfReadValue(stream, p.y); }

// The span of a record's kind, refused (none) when its code belongs to another class.
template <class Span, class... Args>
int Make(std::unique_ptr<kdSpan>& out, bool (*foreign)(const kdSpan&), Args&&... args)
{
    // The span is held locally until it passes the check, so a refused one is destroyed on return
    // and out keeps what it had.
    std::unique_ptr<kdSpan> span(span_support::NewSpan<Span>(std::forward<Args>(args)...));
    if (!span)
        return tfErrMemory;
    // The check needs a finished span, because it judges the type code the span carries after
    // construction. A null check skips this step.
    if (foreign && foreign(*span))
        return tfErrRead;
    out = std::move(span);
    return tfOK;
}

} // namespace

uint32_t GetSpanStreamSize(const kdSpan& span)
{
    switch (KindOf(span)) {
    case KindArc: return kSpanBytes + kBulgeBytes;
    case KindBezier: return kSpanBytes + kControlPointBytes;
    default: return kSpanBytes;
    }
}

int WriteSpanToStream(const kdSpan* span, tfStreamIO* stream)
{
    if (!span)
        return tfErrNothing;
    const uint8_t kind = KindOf(*span);
    // The code is narrowed to 16 bits, so values from 0 to 65535 come back unchanged.
    const uint16_t type = static_cast<uint16_t>(span->GetType());
    if (!tfWriteValue(stream, kind) || !tfWriteValue(stream, type) || !WritePoint(stream, span->GetStart()) ||
        !WritePoint(stream, span->GetEnd()))
        return tfErrWrite;
    if (kind == KindArc) {
        // A span of an arc code that is not of the arc class has no bulge: it is its chord.
        const auto* arc = dynamic_cast<const kdArcSpan*>(span);
        const double bulge = arc ? arc->GetBulge() : 0.0;
        if (!tfWriteValue(stream, bulge))
            return tfErrWrite;
    } else if (kind == KindBezier) {
        if (!WritePoint2(stream, span->GetControlPoint(0)) || !WritePoint2(stream, span->GetControlPoint(1)))
            return tfErrWrite;
    }
    return tfOK;
}

int ReadSpanFromStream(tfStreamIO* stream, std::unique_ptr<kdSpan>* out)
{
    if (!out)
        return tfErrNothing;
    if (!stream)
        return tfErrNoStream;
    uint8_t kind = 0;
    uint16_t type = 0;
    gePoint3 start, end;
    if (!tfReadValue(stream, kind) || !tfReadValue(stream, type) || !ReadPoint(stream, start) ||
        !ReadPoint(stream, end))
        return tfErrRead;
    switch (kind) {
    case KindStraight: return Make<kdLineSpan>(*out, &span_support::IsForeignToLine, start, end, int32_t(type));
    case KindArc: {
        double bulge = 0.0;
        if (!tfReadValue(stream, bulge))
            return tfErrRead;
        return Make<kdArcSpan>(*out, &span_support::IsForeignToArc, start, end, bulge, int32_t(type));
    }
    case KindBezier: {
        gePoint2 c1, c2;
        if (!ReadPoint2(stream, c1) || !ReadPoint2(stream, c2))
            return tfErrRead;
        // The stored type code is not passed on, so there is no code to check and the class check
        // is left out.
        return Make<kdBezierSpan>(*out, nullptr, start, end, c1, c2);
    }
    default: return tfErrRead;
    }
}

std::unique_ptr<tfStreamObject> MakeStreamContour()
{
    // If there is no memory for the contour, the nothrow form yields null and the caller gets an
    // empty pointer.
    return std::unique_ptr<tfStreamObject>(new (std::nothrow) kdContour);
}

uint32_t kdContour::GetStreamSize()
{
    // Must match what WriteToStream writes, byte for byte. The header takes 48 bytes, so a contour
    // of two lines and one arc gives 48 + 51 + 51 + 59 = 209.
    uint32_t size = kHeaderBytes;
    for (const kdSpan* span : m_spans)
        size += GetSpanStreamSize(*span);
    return size;
}

int kdContour::WriteToStream(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    // Flags go out as bytes of 0 or 1, so the layout does not depend on the size of bool.
    const uint8_t areaValid = m_areaValid ? 1 : 0;
    const uint8_t forcedOpen = m_forcedOpen ? 1 : 0;
    const int32_t count = static_cast<int32_t>(m_spans.size());
    // ReadFromStream reads these fields in the same order and widths; a change here needs the same
    // change there and in kHeaderBytes.
    if (!tfWriteValue(stream, kStreamVersion) || !tfWriteValue(stream, m_id) || !tfWriteValue(stream, m_tolerance) ||
        !tfWriteValue(stream, areaValid) || !tfWriteValue(stream, m_area) || !tfWriteValue(stream, forcedOpen) ||
        !tfWriteValue(stream, m_guid) || !tfWriteValue(stream, m_orderIndex) || !tfWriteValue(stream, count))
        return tfErrWrite;
    for (const kdSpan* span : m_spans)
        if (const int code = WriteSpanToStream(span, stream); code != tfOK)
            return code;
    return tfOK;
}

int kdContour::ReadFromStream(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    // Tested before anything is read, so a refusal leaves both the contour and the stream position
    // as they were.
    if (!m_spans.empty())
        return tfErrNotEmpty;
    // The version is read on its own, so a newer layout is refused before its fields are taken for
    // something else.
    uint16_t version = 0;
    if (!tfReadValue(stream, version))
        return tfErrRead;
    if (version > kStreamVersion)
        return tfErrVersion;
    int32_t id = 0;
    double tolerance = 0.0, area = 0.0;
    uint8_t areaValid = 0, forcedOpen = 0;
    GUID guid{};
    int32_t orderIndex = -1, count = 0;
    if (!tfReadValue(stream, id) || !tfReadValue(stream, tolerance) || !tfReadValue(stream, areaValid) ||
        !tfReadValue(stream, area) || !tfReadValue(stream, forcedOpen) || !tfReadValue(stream, guid) ||
        !tfReadValue(stream, orderIndex) || !tfReadValue(stream, count))
        return tfErrRead;
    // Members change once the whole header has been read. A failure from here on leaves the header
    // values, and the spans appended so far, in the contour.
    m_id = id;
    TakeStoredTolerance(tolerance);
    m_forcedOpen = forcedOpen != 0;
    m_guid = guid;
    m_orderIndex = orderIndex;
    // Spans are read one at a time, so a damaged count ends at the end of the stream rather than
    // allocating for it.
    if (count < 0)
        return tfErrRead;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<kdSpan> span;
        if (const int code = ReadSpanFromStream(stream, &span); code != tfOK)
            return code;
        if (!AppendSpan(std::move(span)))
            return tfErrMemory;
    }
    // Appending reset the caches; the stored area belongs to the spans now all read.
    m_area = area;
    m_areaValid = areaValid != 0;
    return tfOK;
}
