// The platform's native glyph outline records, written and converted into contours.
#include "text/txtNativeOutline.h"

#include <algorithm>
#include <bit>
#include <cmath>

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

gePoint2 ToPoint(const RawPoint& p) { return {FixedToDouble(p.x), FixedToDouble(p.y)}; }

// The midpoint on the raw values, the sum halved with truncation.
RawPoint Midpoint(const RawPoint& a, const RawPoint& b)
{
    return {static_cast<int32_t>((int64_t(a.x) + b.x) / 2), static_cast<int32_t>((int64_t(a.y) + b.y) / 2)};
}

// One segment as a cubic: end, first and second control (a line has its controls on its ends),
// and whether it goes in as a curve: not when its controls lie on its ends, within 1e-5 in font
// units.
struct Segment {
    gePoint2 end, c1, c2;
    bool curve;
};

Segment MakeSegment(const gePoint2& from, const gePoint2& end, const gePoint2& c1, const gePoint2& c2)
{
    return {end, c1, c2, !(gePoint2::isNear(c1, end, 1e-5) && gePoint2::isNear(c2, from, 1e-5))};
}

// The buffer's polygons, each a start and a run of segments closed back to the start; with what
// tells whether the contours can be built at a scale straight away (see BuildsAtScale).
struct Parsed {
    struct Polygon {
        gePoint2 start;
        size_t first = 0, count = 0;
    };
    std::vector<Polygon> polygons;
    std::vector<Segment> segments;
    uint32_t bits = 0;       // the raw values of every point, or-ed together
    bool degenerate = false; // a polygon of no segment, a segment whose ends coincide, or a
                             // quadratic control on an end

    void Clear()
    {
        polygons.clear();
        segments.clear();
        bits = 0;
        degenerate = false;
    }
    void Note(const RawPoint& p) { bits |= static_cast<uint32_t>(p.x) | static_cast<uint32_t>(p.y); }
};

// A line's controls lie on its ends: never a curve.
inline void AddLine(Parsed& parsed, const RawPoint& from, const RawPoint& to)
{
    parsed.degenerate |= from == to;
    const gePoint2 end = ToPoint(to);
    parsed.segments.push_back({end, end, ToPoint(from), false});
}

inline void AddQuadratic(Parsed& parsed, const RawPoint& from, const RawPoint& control, const RawPoint& to)
{
    parsed.degenerate |= from == to || control == from || control == to;
    const gePoint2 p = ToPoint(from), c = ToPoint(control), e = ToPoint(to);
    parsed.segments.push_back(MakeSegment(p, e, p + (c - p) * (2.0 / 3.0), c + (e - c) / 3.0));
}

// One polygon record from its curve records; false when damaged.
bool ParsePolygon(const uint8_t* p, const uint8_t* end, const RawPoint& start, Parsed& parsed)
{
    const size_t first = parsed.segments.size();
    parsed.Note(start);
    RawPoint current = start;
    while (p < end) {
        if (end - p < 4)
            return false;
        const uint16_t kind = Read16(p);
        const uint16_t count = Read16(p + 2);
        p += 4;
        if (static_cast<size_t>(end - p) < size_t(count) * 8)
            return false;
        if (kind == Line) {
            for (uint16_t i = 0; i < count; ++i, p += 8) {
                const RawPoint q = ReadPoint(p);
                parsed.Note(q);
                AddLine(parsed, current, q);
                current = q;
            }
        } else if (kind == QuadraticSpline) {
            if (count == 1)
                return false;
            RawPoint control = ReadPoint(p);
            parsed.Note(control);
            p += 8;
            for (uint16_t i = 1; i < count; ++i, p += 8) {
                const RawPoint next = ReadPoint(p);
                parsed.Note(next);
                const RawPoint e = i + 1 == count ? next : Midpoint(control, next);
                parsed.Note(e);
                AddQuadratic(parsed, current, control, e);
                current = e;
                control = next;
            }
        } else {
            return false;
        }
    }
    if (!(current == start))
        AddLine(parsed, current, start);
    const size_t count = parsed.segments.size() - first;
    parsed.degenerate |= count == 0;
    parsed.polygons.push_back({ToPoint(start), first, count});
    return true;
}

bool Parse(const uint8_t* data, size_t size, Parsed& parsed)
{
    parsed.Clear();
    size_t pos = 0;
    while (pos < size) {
        if (size - pos < 16)
            return false;
        const uint32_t recordSize = Read32(data + pos);
        const uint32_t type = Read32(data + pos + 4);
        if (type != PolygonType || recordSize < 16 || recordSize > size - pos)
            return false;
        if (!ParsePolygon(data + pos + 16, data + pos + recordSize, ReadPoint(data + pos + 8), parsed))
            return false;
        pos += recordSize;
    }
    return true;
}

// Scratch kept between glyphs: a text makes one glyph after another.
Parsed& Scratch()
{
    static thread_local Parsed parsed;
    return parsed;
}

// One contour per polygon in font units.
bool Build(const Parsed& parsed, kdContourGroup& group)
{
    for (const Parsed::Polygon& polygon : parsed.polygons) {
        auto contour = std::make_unique<kdContour>(-1, 0.001);
        if (!contour->MoveTo2D(polygon.start))
            return false;
        for (size_t i = polygon.first; i < polygon.first + polygon.count; ++i) {
            const Segment& s = parsed.segments[i];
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
bool BuildsAtScale(const Parsed& parsed, double scale)
{
    if (parsed.degenerate || parsed.bits == 0 || !(scale > 0.0 && scale <= 1e100))
        return false;
    const double grid = std::ldexp(1.0, std::countr_zero(parsed.bits) - 16);
    return scale * grid >= 1e-6;
}

} // namespace

std::unique_ptr<kdContourGroup> Convert(const uint8_t* data, size_t size)
{
    Parsed& parsed = Scratch();
    if (!Parse(data, size, parsed))
        return nullptr;
    auto group = std::make_unique<kdContourGroup>(true);
    if (!Build(parsed, *group))
        return nullptr;
    return group;
}

bool ConvertCentred(const uint8_t* data, size_t size, double scale, CentredOutline& out)
{
    out = CentredOutline{};
    Parsed& parsed = Scratch();
    if (!Parse(data, size, parsed))
        return false;
    auto group = std::make_unique<kdContourGroup>(true);
    if (parsed.polygons.empty() || !BuildsAtScale(parsed, scale)) {
        if (!Build(parsed, *group))
            return false;
        group->Transform2D(geMatrix3::scaling({scale, scale}));
        out.group = std::move(group);
        return true;
    }
    // The points at the scale. For finite points with no coordinate at -0 (none has: they come
    // from integers) and products that neither vanish nor overflow (BuildsAtScale), the scaling
    // matrix's sums s x + 0 y + 0 come to s x, and the centring's x + 0 y - c and 0 x + y + 0 to
    // x - c and y: the transforms' values exactly, at a third of their cost.
    // The x range of the polygons at 0.001, as the character measures it on the scaled outline:
    // the span ends (every segment is a span: nothing is degenerate), then the curves whose
    // controls reach beyond them, polygonised.
    static thread_local std::vector<Segment> scaled;
    scaled.resize(parsed.segments.size());
    double low = geUnset, high = -geUnset;
    for (const Parsed::Polygon& polygon : parsed.polygons) {
        double from = polygon.start.x * scale;
        for (size_t i = polygon.first; i < polygon.first + polygon.count; ++i) {
            const Segment& s = parsed.segments[i];
            scaled[i] = {s.end * scale, s.c1 * scale, s.c2 * scale, s.curve};
            for (double x : {from, scaled[i].end.x}) {
                low = x < low ? x : low;
                high = x > high ? x : high;
            }
            from = scaled[i].end.x;
        }
    }
    for (const Parsed::Polygon& polygon : parsed.polygons) {
        gePoint2 from = polygon.start * scale;
        for (size_t i = polygon.first; i < polygon.first + polygon.count; ++i) {
            const Segment& t = scaled[i];
            if (t.curve && !(t.c1.x >= low && t.c1.x <= high && t.c2.x >= low && t.c2.x <= high)) {
                const kdBezierSpan span(gePoint3(from, 0.0), gePoint3(t.end, 0.0), t.c1, t.c2);
                span_walk::Polygonize(
                    span,
                    [&](const gePoint3& p, int, int) {
                        low = p.x < low ? p.x : low;
                        high = p.x > high ? p.x : high;
                        return true;
                    },
                    false, 0.001);
            }
            from = t.end;
        }
    }
    const double c = (low + high) / 2.0;
    out.centreOffset = c;
    out.glyphWidth = high - low;
    // Each segment straight as its span: MoveTo, LineTo and BezierTo would make the same spans
    // from the same points, with nothing to merge.
    static thread_local std::vector<std::unique_ptr<kdSpan>> spans;
    for (const Parsed::Polygon& polygon : parsed.polygons) {
        spans.clear();
        gePoint3 from(polygon.start.x * scale - c, polygon.start.y * scale, 0.0);
        for (size_t i = polygon.first; i < polygon.first + polygon.count; ++i) {
            const Segment& t = scaled[i];
            const gePoint3 to(t.end.x - c, t.end.y, 0.0);
            if (t.curve)
                spans.push_back(std::make_unique<kdBezierSpan>(from, to, gePoint2(t.c1.x - c, t.c1.y),
                                                               gePoint2(t.c2.x - c, t.c2.y)));
            else
                spans.push_back(std::make_unique<kdLineSpan>(from, to, kdSpan::TypeLine));
            from = to;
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
