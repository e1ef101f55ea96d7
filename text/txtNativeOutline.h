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

class kdContourGroup;

namespace txtNativeOutline {

constexpr uint32_t PolygonType = 24;
enum CurveKind : uint16_t { Line = 1, QuadraticSpline = 2, CubicSpline = 3 };

// A 16.16 fixed value.
inline double FixedToDouble(int32_t raw) { return raw / 65536.0; }

// A new owning group of the buffer's contours (empty for an empty buffer), or none when the
// buffer is damaged (a record overrunning its end or the buffer's), a header type is not 24, a
// curve kind is neither 1 nor 2, a quadratic record has a single point, or a contour refuses a
// span.
std::unique_ptr<kdContourGroup> Convert(const uint8_t* data, size_t size);

// Writes native records, for the font readers and the tests.
class Writer {
public:
    // Starts a polygon at the raw fixed point.
    void BeginPolygon(int32_t x, int32_t y);
    void BeginCurve(uint16_t kind);
    void AddPoint(int32_t x, int32_t y);
    // Closes the open curve and polygon records.
    void EndPolygon();
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // Empties the records, keeping the memory; Swap trades them with the buffer.
    void Clear() { m_bytes.clear(); }
    void Swap(std::vector<uint8_t>& buffer) { m_bytes.swap(buffer); }
    void Reserve(size_t bytes) { m_bytes.reserve(bytes); }

private:
    void EndCurve();
    void Put32(size_t at, uint32_t v);
    void Put16(size_t at, uint16_t v);
    void Append32(uint32_t v);

    std::vector<uint8_t> m_bytes;
    size_t m_polygon = SIZE_MAX;
    size_t m_curve = SIZE_MAX;
    uint16_t m_curvePoints = 0;
};

} // namespace txtNativeOutline
