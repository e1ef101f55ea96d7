// The platform's native glyph outline records, written and converted into contours.
#include "text/txtNativeOutline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePoint.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdLineSpan.h"

namespace txtNativeOutline {

namespace {

uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct RawPoint {
    int32_t x = 0, y = 0;
    bool operator==(const RawPoint&) const = default;
};

RawPoint ReadPoint(const uint8_t* p) { return {static_cast<int32_t>(Read32(p)), static_cast<int32_t>(Read32(p + 4))}; }

// The records' bytes into the parser; false when damaged.
bool Parse(const uint8_t* data, size_t size, Parser& parser)
{
    parser.Clear();
    size_t pos = 0;
    while (pos < size) {
        if (size - pos < 16)
            return false;
        const uint32_t recordSize = Read32(data + pos);
        const uint32_t type = Read32(data + pos + 4);
        if (type != PolygonType || recordSize < 16 || recordSize > size - pos)
            return false;
        const RawPoint start = ReadPoint(data + pos + 8);
        parser.BeginPolygon(start.x, start.y);
        const uint8_t* p = data + pos + 16;
        const uint8_t* end = data + pos + recordSize;
        while (p < end) {
            if (end - p < 4)
                return false;
            const uint16_t kind = Read16(p);
            const uint16_t count = Read16(p + 2);
            p += 4;
            if (static_cast<size_t>(end - p) < size_t(count) * 8)
                return false;
            parser.BeginCurve(kind);
            if (parser.HasFailed())
                return false;
            for (uint16_t i = 0; i < count; ++i, p += 8) {
                const RawPoint q = ReadPoint(p);
                parser.AddPoint(q.x, q.y);
            }
        }
        parser.EndPolygon();
        if (parser.HasFailed())
            return false;
        pos += recordSize;
    }
    return true;
}

// Scratch kept between glyphs: a text makes one glyph after another.
Parser& Scratch()
{
    static thread_local Parser parser;
    return parser;
}

} // namespace

Parser::Parser() = default;
Parser::~Parser() = default;

void Parser::Clear()
{
    m_polygons.clear();
    m_segments.clear();
    m_bits = 0;
    m_degenerate = false;
    m_failed = false;
    m_endLowX = INT32_MAX;
    m_endHighX = INT32_MIN;
    m_anyCurve = false;
    m_inPolygon = false;
    m_kind = 0;
    m_held = 0;
}

void Parser::BeginPolygon(int32_t x, int32_t y)
{
    EndPolygon();
    m_inPolygon = true;
    m_startX = m_x = x;
    m_startY = m_y = y;
    Note(x, y);
    NoteEndX(x);
    m_first = m_segments.size();
}

void Parser::EndPolygon()
{
    EndCurve();
    if (!m_inPolygon)
        return;
    m_inPolygon = false;
    if (m_x != m_startX || m_y != m_startY)
        AddLine(m_startX, m_startY);
    const size_t count = m_segments.size() - m_first;
    m_degenerate |= count == 0;
    m_polygons.push_back({ToPoint(m_startX, m_startY), m_first, count});
}

// One contour per polygon in font units.
bool Parser::Build(kdContourGroup& group) const
{
    for (const Polygon& polygon : m_polygons) {
        auto contour = std::make_unique<kdContour>(-1, 0.001);
        if (!contour->MoveTo2D(polygon.start))
            return false;
        for (size_t i = polygon.first; i < polygon.first + polygon.count; ++i) {
            const Segment& s = m_segments[i];
            if (!(s.curve ? contour->BezierTo2D(s.end, s.c1, s.c2) : contour->LineTo2D(s.end)))
                return false;
        }
        group.AddContour(std::move(contour));
    }
    return true;
}

// Whether contours built from points already scaled come out as the contours built in font units
// and scaled afterwards. Building merges points closer than 1e-10 and moves Bezier controls
// lying on their ends; in font units every coordinate lies on the grid of the raw values'
// lowest set bit, so distinct points stay at least a grid step apart. With no merge or move to
// make in font units (nothing degenerate) and the grid step scaled far above those distances,
// building makes the same decisions at the scale. Anything else takes the long way.
bool Parser::BuildsAtScale(double scale) const
{
    if (m_degenerate || m_bits == 0 || !(scale > 0.0 && scale <= 1e100))
        return false;
    const double grid = std::ldexp(1.0, std::countr_zero(m_bits) - 16);
    return scale * grid >= 1e-6;
}

std::unique_ptr<kdContourGroup> Parser::Convert() const
{
    if (m_failed || m_inPolygon)
        return nullptr;
    auto group = std::make_unique<kdContourGroup>(true);
    if (!Build(*group))
        return nullptr;
    return group;
}

std::unique_ptr<kdContourGroup> Convert(const uint8_t* data, size_t size)
{
    Parser& parser = Scratch();
    if (!Parse(data, size, parser))
        return nullptr;
    return parser.Convert();
}

bool ConvertCentred(const uint8_t* data, size_t size, double scale, CentredOutline& out)
{
    out = CentredOutline{};
    Parser& parser = Scratch();
    return Parse(data, size, parser) && parser.ConvertCentred(scale, out);
}

// Widens the x range of the scaled ends by the curves whose controls reach beyond it,
// polygonised at 0.001 as the character measures its outline.
void Parser::WidenByCurves(double scale, double& low, double& high) const
{
    for (const Polygon& polygon : m_polygons) {
        gePoint2 from = polygon.start * scale;
        for (size_t i = polygon.first; i < polygon.first + polygon.count; ++i) {
            const Segment& s = m_segments[i];
            const gePoint2 to = s.end * scale;
            if (s.curve) {
                const gePoint2 c1 = s.c1 * scale, c2 = s.c2 * scale;
                if (!(c1.x >= low && c1.x <= high && c2.x >= low && c2.x <= high)) {
                    const kdBezierSpan span(gePoint3(from, 0.0), gePoint3(to, 0.0), c1, c2);
                    span_walk::Polygonize(
                        span,
                        [&](const gePoint3& p, int, int) {
                            low = p.x < low ? p.x : low;
                            high = p.x > high ? p.x : high;
                            return true;
                        },
                        false, 0.001);
                }
            }
            from = to;
        }
    }
}

bool Parser::ConvertCentred(double scale, CentredOutline& out) const
{
    out = CentredOutline{};
    if (m_failed || m_inPolygon)
        return false;
    auto group = std::make_unique<kdContourGroup>(true);
    if (m_polygons.empty() || !BuildsAtScale(scale)) {
        if (!Build(*group))
            return false;
        group->Transform2D(geMatrix3::scaling({scale, scale}));
        out.group = std::move(group);
        return true;
    }
    // The points at the scale. For finite points with no coordinate at -0 (none has: they come
    // from integers) and products that neither vanish nor overflow (BuildsAtScale), the scaling
    // matrix's sums s x + 0 y + 0 come to s x, and the centring's x + 0 y - c and 0 x + y + 0 to
    // x - c and y: the transforms' values exactly, at a third of their cost. Each pass scales
    // what it reads, the same products each time, rather than writing a scaled copy.
    // The x range of the polygons at 0.001, as the character measures it on the scaled outline:
    // the span ends (every segment is a span: nothing is degenerate), then the curves whose
    // controls reach beyond them, polygonised. Scaling keeps the order of values, so the least
    // and greatest scaled end are the least and greatest end scaled, noted while parsing, and no
    // scaled control lies beyond them when the extreme controls do not.
    double low = FixedToDouble(m_endLowX) * scale, high = FixedToDouble(m_endHighX) * scale;
    if (m_anyCurve && !(m_controlLowX * scale >= low && m_controlHighX * scale <= high))
        WidenByCurves(scale, low, high);
    const double c = (low + high) / 2.0;
    out.centreOffset = c;
    out.glyphWidth = high - low;
    // Each segment straight as its span: MoveTo, LineTo and BezierTo would make the same spans
    // from the same points, with nothing to merge. A span's block is had before its points are
    // worked out, so that they go straight into it rather than round the stack across the
    // allocation's call; the list has room for every span, so none is lost between.
    static thread_local std::vector<std::unique_ptr<kdSpan>> spans;
    for (const Polygon& polygon : m_polygons) {
        spans.clear();
        spans.reserve(polygon.count);
        // Each span starts at the end its predecessor holds, read back as it was written.
        const gePoint3 start(polygon.start.x * scale - c, polygon.start.y * scale, 0.0);
        const gePoint3* from = &start;
        for (size_t i = polygon.first; i < polygon.first + polygon.count; ++i) {
            const Segment& s = m_segments[i];
            kdSpan* span = nullptr;
            if (s.curve) {
                void* block = kdBezierSpan::operator new(sizeof(kdBezierSpan));
                const gePoint2 end = s.end * scale, c1 = s.c1 * scale, c2 = s.c2 * scale;
                span = ::new (block) kdBezierSpan(*from, gePoint3(end.x - c, end.y, 0.0), gePoint2(c1.x - c, c1.y),
                                                  gePoint2(c2.x - c, c2.y));
            } else {
                void* block = kdLineSpan::operator new(sizeof(kdLineSpan));
                const gePoint2 end = s.end * scale;
                span = ::new (block) kdLineSpan(*from, gePoint3(end.x - c, end.y, 0.0), kdSpan::TypeLine);
            }
            spans.emplace_back(span);
            from = &span->GetEnd();
        }
        auto contour = std::make_unique<kdContour>(-1, 0.001);
        const bool taken = contour->AppendSpans(spans);
        spans.clear(); // none is kept past the glyph
        if (!taken)
            return false;
        group->AddContour(std::move(contour));
    }
    out.group = std::move(group);
    out.centred = true;
    return true;
}

// --- Writer ------------------------------------------------------------------------------------

void Writer::Grow(size_t bytes) { m_bytes.resize(std::max(m_bytes.size() * 2, m_size + bytes)); }

void Writer::BeginPolygon(int32_t x, int32_t y)
{
    EndPolygon();
    m_polygon = m_size;
    Room(16);
    Put32(m_polygon, 0);
    Put32(m_polygon + 4, PolygonType);
    Put32(m_polygon + 8, static_cast<uint32_t>(x));
    Put32(m_polygon + 12, static_cast<uint32_t>(y));
}

void Writer::BeginCurve(uint16_t kind)
{
    EndCurve();
    m_curve = m_size;
    m_curvePoints = 0;
    Room(4);
    Put16(m_curve, kind);
}

void Writer::EndCurve()
{
    if (m_curve == SIZE_MAX)
        return;
    Put16(m_curve + 2, m_curvePoints);
    m_curve = SIZE_MAX;
}

void Writer::EndPolygon()
{
    EndCurve();
    if (m_polygon == SIZE_MAX)
        return;
    Put32(m_polygon, static_cast<uint32_t>(m_size - m_polygon));
    m_polygon = SIZE_MAX;
}

} // namespace txtNativeOutline
