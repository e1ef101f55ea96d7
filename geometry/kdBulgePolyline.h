#pragma once
// kdBulgePolyline: a flat record of a 2D polyline whose segments are lines, bulge arcs or cubic
// Beziers, made to be copied, compared and stored as one block of bytes (cutting tools keep their
// profile in one and store it byte for byte, so the layout is a file format).
//
// The record is one allocation of 216 + 56 x n bytes for n segments: a 104-byte header (this
// class) followed by n + 2 vertex slots of 56 bytes (kdBulgeVertex). Vertex i starts segment i,
// which ends at vertex i + 1; vertex n is the end vertex (open or closed end) and slot n + 1 is
// spare, so every vertex has a next slot. All fields are little-endian. Records are made only by
// the static builders and belong to the caller through the unique_ptr they return; an empty
// record (n = 0) holds vertex 0 as an open end, its position unset.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "platform/Guid.h"

class kdBulgeVertex;
class kdContour;

// Receives the points of a polygonised segment: position 0 for its start, 1 for each middle point
// and 2 for its end; chord is set for an arc delivered as its chord. Returning false stops the
// walk, which then returns false.
using kdBulgePolygonizeCallback = bool (*)(const gePoint2& point, int position, const kdBulgeVertex* vertex, bool chord,
                                           void* userData);

// One vertex slot: the start of a segment (or the end vertex). Its arc and Bezier geometry runs
// to the next slot of the record it lives in.
class kdBulgeVertex {
public:
    enum Kind { KindLine = 0, KindArc = 1, KindBezier = 2, KindOpenEnd = 3, KindClosedEnd = 4 };

    // The kind: bits 0-3 of the flags as a signed 4-bit field.
    int GetKind() const { return static_cast<int32_t>(m_flags << 28) >> 28; }
    uint32_t GetFlags() const { return m_flags; }
    gePoint2 GetPosition() const { return {m_x, m_y}; }
    void SetPosition(double x, double y)
    {
        m_x = x;
        m_y = y;
    }
    double GetBulge() const { return m_data[0]; }
    const kdBulgeVertex& Next() const { return this[1]; }

    // Setting a kind leaves flag bits 4-15 and clears bits 16-31.
    kdBulgeVertex& SetLine();
    kdBulgeVertex& SetArc(double bulge);
    kdBulgeVertex& SetBezier(const gePoint2& c1, const gePoint2& c2);
    // A closed (kind 4) or open (kind 3) end, its position unset until set.
    kdBulgeVertex& SetEnd(bool closed);
    void ClearFlags() { m_flags = 0; }
    // The Bezier fields alone, the kind and flags as they are.
    void SetBezierControlPoints(const gePoint2& c1, const gePoint2& c2);

    // Points offered to editors: a line 1, an arc 2, a Bezier 3, an open end 1, a closed end 0.
    int GetControlPointCount() const;
    // 0: the position. An arc's other points are its mid point (written into the vertex); a
    // Bezier's 1 is the first control point and any other the second; other kinds the position.
    gePoint2 GetControlPoint(int k);
    gePoint2 GetBezierControlPoint(int k) const; // 0 or 1; any kind reads the fields
    // The arc to the next vertex: its centre (written to centre) and |radius|, 0 and the chord
    // midpoint for a zero bulge.
    double GetArcCentre(gePoint2& centre) const;
    gePoint2 GetArcMidPoint() const;
    // The rational bulge parameter: A for t <= 0, B for t >= 1, the mid point at 0.5; not evenly
    // spaced in angle.
    gePoint2 GetArcPoint(double t) const;

    // Delivers the segment's points: a line (or an arc as chords) its two ends, an arc and a
    // Bezier within the tolerance. False for a tolerance <= 0 or an end kind.
    bool Polygonize(kdBulgePolygonizeCallback callback, void* userData, double tolerance, bool arcsAsChords) const;

private:
    void SetKind(int kind) { m_flags = (m_flags & 0x0000FFF0u) | (static_cast<uint32_t>(kind) & 0xFu); }
    bool PolygonizeArc(kdBulgePolygonizeCallback callback, void* userData, double tolerance) const;
    bool PolygonizeBezier(kdBulgePolygonizeCallback callback, void* userData, double tolerance) const;

    double m_x;
    double m_y;
    // Arc: bulge, mid x, mid y. Bezier: first control x, y, second control x, y.
    double m_data[4];
    uint32_t m_flags;
    uint32_t m_reserved;
};

class kdBulgePolyline {
public:
    static constexpr size_t kHeaderSize = 104;
    static constexpr size_t kVertexSize = 56;
    // Record size of n segments.
    static constexpr size_t RecordSize(size_t n) { return 216 + kVertexSize * n; }

    kdBulgePolyline(const kdBulgePolyline&) = delete;
    kdBulgePolyline& operator=(const kdBulgePolyline&) = delete;
    static void* operator new(size_t) = delete;
    static void operator delete(void* p) { ::operator delete(p); }

    // Lines through the points; none for fewer than 2. z 0; a closed end when the first and last
    // points lie within 1e-8.
    static std::unique_ptr<kdBulgePolyline> CreateFromPoints(const gePoint2* points, size_t count);
    static std::unique_ptr<kdBulgePolyline> CreateFromPoints(const std::vector<gePoint2>& points)
    {
        return CreateFromPoints(points.data(), points.size());
    }
    // One vertex per span: arcs keep their bulge, Beziers their control points, every other span
    // is a line; z is the start's. None for a missing, empty or point contour.
    static std::unique_ptr<kdBulgePolyline> CreateFromContour(const kdContour* contour);
    // A zero-filled record of n segments (all lines) with vertex 0 at the start; none for a
    // negative or too large n or when memory is short.
    static std::unique_ptr<kdBulgePolyline> Create(int n, double startX, double startY, double z);
    // A record read back byte for byte; none unless its size and segment count agree with the
    // bytes given.
    static std::unique_ptr<kdBulgePolyline> CreateFromBytes(const uint8_t* bytes, size_t size);
    std::unique_ptr<kdBulgePolyline> Clone() const;

    // Header values of a new record (a fresh GUID); Init also makes vertex 0 an unset open end.
    void InitHeader();
    void Init();
    // Sets vertex 0's position only while the record is empty and that position unset.
    bool SetStartPoint(double x, double y);

    int GetSegmentCount() const { return m_count; }
    size_t GetRecordSize() const { return static_cast<size_t>(m_size); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    const GUID& GetGuid() const { return m_guid; }
    double GetZ() const { return m_z; }
    // Slots 0 to n + 1.
    kdBulgeVertex& Vertex(int i) { return Vertices()[i]; }
    const kdBulgeVertex& Vertex(int i) const { return Vertices()[i]; }
    const kdBulgeVertex& EndVertex() const { return Vertex(m_count); }
    bool IsClosed() const { return EndVertex().GetKind() == kdBulgeVertex::KindClosedEnd; }

    bool IsEmpty() const { return m_count == 0; }
    bool HasBezierVertices() const;
    // The vertex holding control point index, counting the control points of vertices 0 to n in
    // order, with the index within it and its number; none (and zeros) beyond the last.
    kdBulgeVertex* FindControlPoint(int index, int* indexInVertex, int* vertexNumber);
    // Same segment count, and segment by segment the same kind, start and end positions within
    // the tolerance (strictly), bulges differing by no more than it and Bezier control points
    // within it. False for none, true for this record itself.
    bool IsEqual(const kdBulgePolyline* other, double tolerance) const;

    // Every segment in order; false for a tolerance <= 0, no segment or a failing segment.
    bool Polygonize(kdBulgePolygonizeCallback callback, void* userData, double tolerance, bool arcsAsChords) const;
    template <class Visit> bool PolygonizeWith(Visit visit, double tolerance, bool arcsAsChords) const
    {
        auto thunk = [](const gePoint2& point, int position, const kdBulgeVertex* vertex, bool chord, void* user) {
            return static_cast<bool>((*static_cast<Visit*>(user))(point, position, vertex, chord));
        };
        return Polygonize(thunk, &visit, tolerance, arcsAsChords);
    }
    // The polygon written from index 0: the start only for an open polyline, then every middle
    // and end point (a closed one ends on its start). The array grows as needed and is never
    // shrunk; the count written goes to written when given. False for a tolerance <= 0 or when
    // polygonising fails.
    bool GetPoints(std::vector<gePoint2>& points, double tolerance, size_t* written = nullptr) const;
    // A new record in which Beziers, and arcs when asked, are lines through their polygon points;
    // same z, start and end vertex. None for a tolerance <= 0, no segment or no point.
    std::unique_ptr<kdBulgePolyline> Flatten(bool flattenArcs, double tolerance) const;
    // Multiplies every position and Bezier control point (bulges stay) and resets the header's
    // derived fields.
    void Scale(double factor);

private:
    kdBulgePolyline() = default;
    static std::unique_ptr<kdBulgePolyline> Allocate(int n);
    void ResetDerivedFields();
    kdBulgeVertex* Vertices()
    {
        return reinterpret_cast<kdBulgeVertex*>(reinterpret_cast<unsigned char*>(this) + kHeaderSize);
    }
    const kdBulgeVertex* Vertices() const
    {
        return reinterpret_cast<const kdBulgeVertex*>(reinterpret_cast<const unsigned char*>(this) + kHeaderSize);
    }

    int32_t m_size;
    int32_t m_flags;
    GUID m_guid;
    int32_t m_count;
    int32_t m_reserved28;
    double m_z;
    // Derived values nothing here reads; written on building and scaling.
    double m_derived40;
    double m_derived48;
    double m_box[4]; // minimum x, minimum y, maximum x, maximum y
    double m_derived88;
    int32_t m_derived96;
    int32_t m_reserved100;
};
