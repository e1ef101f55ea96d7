// The platform's native glyph outline records, written and converted into contours.
#include "text/txtNativeOutline.h"

#include <cstring>

#include "foundation/ge/gePoint.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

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

// One segment as a cubic: end, first and second control (a line has its controls on its ends).
struct Segment {
    gePoint2 end, c1, c2;
};

void AddLine(std::vector<Segment>& segments, const RawPoint& from, const RawPoint& to)
{
    segments.push_back({ToPoint(to), ToPoint(to), ToPoint(from)});
}

void AddQuadratic(std::vector<Segment>& segments, const RawPoint& from, const RawPoint& control, const RawPoint& to)
{
    const gePoint2 p = ToPoint(from), c = ToPoint(control), e = ToPoint(to);
    segments.push_back({e, p + (c - p) * (2.0 / 3.0), c + (e - c) / 3.0});
}

bool BuildContour(const RawPoint& start, const std::vector<Segment>& segments, kdContourGroup& group)
{
    auto contour = std::make_unique<kdContour>(-1, 0.001);
    gePoint2 current = ToPoint(start);
    if (!contour->MoveTo2D(current))
        return false;
    for (const Segment& s : segments) {
        const bool straight = gePoint2::isNear(s.c1, s.end, 1e-5) && gePoint2::isNear(s.c2, current, 1e-5);
        if (!(straight ? contour->LineTo2D(s.end) : contour->BezierTo2D(s.end, s.c1, s.c2)))
            return false;
        current = s.end;
    }
    group.AddContour(std::move(contour));
    return true;
}

// One polygon record from its curve records; false when damaged.
bool ConvertPolygon(const uint8_t* p, const uint8_t* end, const RawPoint& start, kdContourGroup& group)
{
    // Scratch kept between glyphs: a text makes one glyph after another.
    static thread_local std::vector<Segment> segments;
    static thread_local std::vector<RawPoint> points;
    segments.clear();
    RawPoint current = start;
    while (p < end) {
        if (end - p < 4)
            return false;
        const uint16_t kind = Read16(p);
        const uint16_t count = Read16(p + 2);
        p += 4;
        if (static_cast<size_t>(end - p) < size_t(count) * 8)
            return false;
        points.resize(count);
        for (uint16_t i = 0; i < count; ++i, p += 8)
            points[i] = ReadPoint(p);
        if (kind == Line) {
            for (const RawPoint& q : points) {
                AddLine(segments, current, q);
                current = q;
            }
        } else if (kind == QuadraticSpline) {
            if (count == 1)
                return false;
            for (size_t i = 0; i + 1 < count; ++i) {
                const bool last = i + 2 == count;
                const RawPoint e = last ? points[i + 1] : Midpoint(points[i], points[i + 1]);
                AddQuadratic(segments, current, points[i], e);
                current = e;
            }
        } else {
            return false;
        }
    }
    if (!(current == start))
        AddLine(segments, current, start);
    return BuildContour(start, segments, group);
}

} // namespace

std::unique_ptr<kdContourGroup> Convert(const uint8_t* data, size_t size)
{
    auto group = std::make_unique<kdContourGroup>(true);
    size_t pos = 0;
    while (pos < size) {
        if (size - pos < 16)
            return nullptr;
        const uint32_t recordSize = Read32(data + pos);
        const uint32_t type = Read32(data + pos + 4);
        if (type != PolygonType || recordSize < 16 || recordSize > size - pos)
            return nullptr;
        const RawPoint start = ReadPoint(data + pos + 8);
        if (!ConvertPolygon(data + pos + 16, data + pos + recordSize, start, *group))
            return nullptr;
        pos += recordSize;
    }
    return group;
}

// --- Writer ------------------------------------------------------------------------------------

void Writer::Put32(size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void Writer::Put16(size_t at, uint16_t v)
{
    m_bytes[at] = static_cast<uint8_t>(v);
    m_bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Writer::Append32(uint32_t v)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
}

void Writer::BeginPolygon(int32_t x, int32_t y)
{
    EndPolygon();
    m_polygon = m_bytes.size();
    Append32(0);
    Append32(PolygonType);
    Append32(static_cast<uint32_t>(x));
    Append32(static_cast<uint32_t>(y));
}

void Writer::BeginCurve(uint16_t kind)
{
    EndCurve();
    m_curve = m_bytes.size();
    m_curvePoints = 0;
    m_bytes.resize(m_bytes.size() + 4);
    Put16(m_curve, kind);
}

void Writer::AddPoint(int32_t x, int32_t y)
{
    // Both values at once: a glyph is mostly points, and growing the buffer byte by byte costs
    // more than the glyph's loading.
    const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    const uint8_t bytes[8] = {static_cast<uint8_t>(ux),       static_cast<uint8_t>(ux >> 8),
                              static_cast<uint8_t>(ux >> 16), static_cast<uint8_t>(ux >> 24),
                              static_cast<uint8_t>(uy),       static_cast<uint8_t>(uy >> 8),
                              static_cast<uint8_t>(uy >> 16), static_cast<uint8_t>(uy >> 24)};
    m_bytes.insert(m_bytes.end(), bytes, bytes + 8);
    ++m_curvePoints;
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
    Put32(m_polygon, static_cast<uint32_t>(m_bytes.size() - m_polygon));
    m_polygon = SIZE_MAX;
}

} // namespace txtNativeOutline
