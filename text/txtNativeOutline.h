#pragma once
// A glyph outline in the platform's native form and its conversion into contours.
//
// The buffer is a run of polygon records: a header { record size in bytes, header included (u32),
// type (u32, 24), start point (two 16.16 fixed values) } and curve records { kind (u16: 1 lines,
// 2 quadratic B-spline), point count (u16), the points } up to the record's end; all
// little-endian. The conversion gives one contour per polygon (id -1, tolerance 0.001), closed by
// a line to the start where the last point is not the start; quadratics become cubic Beziers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"

class kdContourGroup;

namespace txtNativeOutline {

constexpr uint32_t PolygonType = 24;
enum CurveKind : uint16_t { Line = 1, QuadraticSpline = 2, CubicSpline = 3 };

// A 16.16 fixed value.
inline double FixedToDouble(int32_t raw) { return raw / 65536.0; }

// A new owning group of the buffer's contours (empty for an empty buffer), or none when the
// buffer is damaged (a record overrunning its end or the buffer's), a header type is not 24, a
// curve kind is neither 1 nor 2, a quadratic record has a single point, or a contour refuses a
// span. A curve record of no points adds nothing.
std::unique_ptr<kdContourGroup> Convert(const uint8_t* data, size_t size);

// The outline of a character: the group Convert gives, scaled about the origin by scale, and,
// when centred is set, already moved as txtChar::CentreOutline would move it, with the two
// measures that centring takes. Without centred the group is only scaled (and the character
// centres it itself).
struct CentredOutline {
    std::unique_ptr<kdContourGroup> group;
    bool centred = false;
    double centreOffset = 0.0;
    double glyphWidth = 0.0;
};
// False where Convert gives none. The points are scaled and moved before the contours are built,
// wherever that gives the contours bit for bit as building first and transforming after would.
bool ConvertCentred(const uint8_t* data, size_t size, double scale, CentredOutline& out);

// Takes native records as they are written (the writer's calls, in the same order) and parses
// them on the spot, so that a font walking its glyph hands them over without writing their bytes
// first; the conversions then build from what it holds, as from the same records' bytes. A curve
// or point outside a polygon, or a curve kind neither 1 nor 2, fails the records, as do the
// damaged records that fail Convert.
class Parser {
public:
    Parser();
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Forgets every record, keeping the memory.
    void Clear();
    void BeginPolygon(int32_t x, int32_t y);
    // A glyph is mostly points: the calls for curves and points are inline, so that a font's walk
    // over its points parses them without a call each.
    void BeginCurve(uint16_t kind)
    {
        EndCurve();
        if (!m_inPolygon || (kind != Line && kind != QuadraticSpline))
            m_failed = true;
        else
            m_kind = kind;
    }
    void AddPoint(int32_t x, int32_t y);
    void EndPolygon();
    // Segments handed over whole, for a walk that knows them (a TrueType contour, whose implied
    // midpoints it finds itself): from the current point of the open polygon, outside any curve
    // record. They parse as the line and spline records of the same points would.
    void LineTo(int32_t x, int32_t y)
    {
        if (!TakesSegments())
            return;
        Note(x, y);
        AddLine(x, y);
    }
    void QuadraticTo(int32_t controlX, int32_t controlY, int32_t x, int32_t y)
    {
        if (!TakesSegments())
            return;
        Note(controlX, controlY);
        Note(x, y);
        AddQuadratic(controlX, controlY, x, y);
    }
    bool HasFailed() const { return m_failed; }

    // As the free functions of the same names on the records' bytes, for records ended by
    // EndPolygon: none, or false, when the records failed.
    std::unique_ptr<kdContourGroup> Convert() const;
    bool ConvertCentred(double scale, CentredOutline& out) const;

private:
    // One segment as a cubic: end, first and second control, and whether it goes in as a curve:
    // not when its controls lie on its ends, within 1e-5 in font units. A line (never a curve)
    // has its controls on its ends and does not write them.
    struct Segment {
        gePoint2 end, c1, c2;
        bool curve;
    };
    // A start and a run of segments closed back to the start.
    struct Polygon {
        gePoint2 start;
        size_t first = 0, count = 0;
    };

    static gePoint2 ToPoint(int32_t x, int32_t y) { return {FixedToDouble(x), FixedToDouble(y)}; }
    void EndCurve()
    {
        if (m_kind == QuadraticSpline) {
            if (m_held == 2)
                AddQuadratic(m_controlX, m_controlY, m_nextX, m_nextY);
            else if (m_held == 1)
                m_failed = true; // a spline of a single point has no end
        }
        m_kind = 0;
        m_held = 0;
    }
    bool TakesSegments()
    {
        if (!m_inPolygon || m_kind != 0)
            m_failed = true;
        return !m_failed;
    }
    void Note(int32_t x, int32_t y) { m_bits |= static_cast<uint32_t>(x) | static_cast<uint32_t>(y); }
    void NoteEndX(int32_t x)
    {
        m_endLowX = x < m_endLowX ? x : m_endLowX;
        m_endHighX = x > m_endHighX ? x : m_endHighX;
    }
    void AddLine(int32_t toX, int32_t toY)
    {
        m_degenerate |= m_x == toX && m_y == toY;
        Segment& s = m_segments.emplace_back();
        s.end = ToPoint(toX, toY);
        s.curve = false;
        NoteEndX(toX);
        m_x = toX;
        m_y = toY;
    }
    void AddQuadratic(int32_t controlX, int32_t controlY, int32_t toX, int32_t toY);
    bool BuildsAtScale(double scale) const;
    bool Build(kdContourGroup& group) const;
    void WidenByCurves(double scale, double& low, double& high) const;

    std::vector<Polygon> m_polygons;
    std::vector<Segment> m_segments;
    uint32_t m_bits = 0;       // the raw values of every point, or-ed together
    bool m_degenerate = false; // a polygon of no segment, a segment whose ends coincide, or a
                               // quadratic control on an end
    bool m_failed = false;
    // The x range of the polygons' starts and segment ends (raw), and of the curves' controls in
    // font units: scaling keeps the order of values, so the scaled ranges come from these.
    int32_t m_endLowX = INT32_MAX, m_endHighX = INT32_MIN;
    double m_controlLowX = 0.0, m_controlHighX = 0.0;
    bool m_anyCurve = false;
    // The polygon and curve being parsed: its start and the current point (raw), its first
    // segment; the kind of the open curve (0 for none) and, in a quadratic, its control and the
    // point after it, which ends the curve or implies a midpoint as the next one comes.
    bool m_inPolygon = false;
    int32_t m_startX = 0, m_startY = 0, m_x = 0, m_y = 0;
    size_t m_first = 0;
    uint16_t m_kind = 0;
    int m_held = 0; // quadratic points held: 0, the control, or the control and the next
    int32_t m_controlX = 0, m_controlY = 0, m_nextX = 0, m_nextY = 0;
};

inline void Parser::AddPoint(int32_t x, int32_t y)
{
    if (m_kind == 0) {
        m_failed = true;
        return;
    }
    Note(x, y);
    if (m_kind == Line) {
        AddLine(x, y);
        return;
    }
    // A quadratic record: its first point is a control, and every point after it the end of the
    // curve when it is the record's last, else the control of the next piece, the piece between
    // ending at the midpoint of the two controls (the sum halved with truncation).
    if (m_held < 2) {
        (m_held == 0 ? m_controlX : m_nextX) = x;
        (m_held == 0 ? m_controlY : m_nextY) = y;
        ++m_held;
        return;
    }
    const auto midX = static_cast<int32_t>((int64_t(m_controlX) + m_nextX) / 2);
    const auto midY = static_cast<int32_t>((int64_t(m_controlY) + m_nextY) / 2);
    Note(midX, midY);
    AddQuadratic(m_controlX, m_controlY, midX, midY);
    m_controlX = m_nextX;
    m_controlY = m_nextY;
    m_nextX = x;
    m_nextY = y;
}

inline void Parser::AddQuadratic(int32_t controlX, int32_t controlY, int32_t toX, int32_t toY)
{
    m_degenerate |=
        (m_x == toX && m_y == toY) || (controlX == m_x && controlY == m_y) || (controlX == toX && controlY == toY);
    const gePoint2 p = ToPoint(m_x, m_y), c = ToPoint(controlX, controlY), e = ToPoint(toX, toY);
    const gePoint2 c1 = p + (c - p) * (2.0 / 3.0), c2 = c + (e - c) / 3.0;
    const bool curve = !(gePoint2::isNear(c1, e, 1e-5) && gePoint2::isNear(c2, p, 1e-5));
    m_segments.push_back({e, c1, c2, curve});
    NoteEndX(toX);
    if (curve) {
        const double lowX = c1.x < c2.x ? c1.x : c2.x, highX = c1.x < c2.x ? c2.x : c1.x;
        m_controlLowX = !m_anyCurve || lowX < m_controlLowX ? lowX : m_controlLowX;
        m_controlHighX = !m_anyCurve || highX > m_controlHighX ? highX : m_controlHighX;
        m_anyCurve = true;
    }
    m_x = toX;
    m_y = toY;
}

// Writes native records, for the font readers and the tests.
class Writer {
public:
    // Starts a polygon at the raw fixed point.
    void BeginPolygon(int32_t x, int32_t y);
    void BeginCurve(uint16_t kind);
    // A glyph is mostly points: each goes straight into room made ahead.
    void AddPoint(int32_t x, int32_t y)
    {
        uint8_t* p = Room(8);
        const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
        for (int i = 0; i < 4; ++i) {
            p[i] = static_cast<uint8_t>(ux >> (8 * i));
            p[4 + i] = static_cast<uint8_t>(uy >> (8 * i));
        }
        ++m_curvePoints;
    }
    // Closes the open curve and polygon records.
    void EndPolygon();
    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Size() const { return m_size; }
    const std::vector<uint8_t>& Bytes()
    {
        m_bytes.resize(m_size);
        return m_bytes;
    }
    // Empties the records, keeping the memory; Swap trades the records written with the buffer,
    // and takes the buffer's memory to write on.
    void Clear() { m_size = 0; }
    void Swap(std::vector<uint8_t>& buffer)
    {
        m_bytes.resize(m_size);
        m_bytes.swap(buffer);
        m_size = m_bytes.size();
    }
    // Room for that many bytes more without growing.
    void Reserve(size_t bytes)
    {
        if (m_bytes.size() < m_size + bytes)
            m_bytes.resize(m_size + bytes);
    }

private:
    uint8_t* Room(size_t bytes)
    {
        if (m_size + bytes > m_bytes.size())
            Grow(bytes);
        uint8_t* p = m_bytes.data() + m_size;
        m_size += bytes;
        return p;
    }
    void Grow(size_t bytes);
    void EndCurve();
    void Put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    void Put16(size_t at, uint16_t v)
    {
        m_bytes[at] = static_cast<uint8_t>(v);
        m_bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }

    std::vector<uint8_t> m_bytes; // written up to m_size, room beyond
    size_t m_size = 0;
    size_t m_polygon = SIZE_MAX;
    size_t m_curve = SIZE_MAX;
    uint16_t m_curvePoints = 0;
};

} // namespace txtNativeOutline
