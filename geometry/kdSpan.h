#pragma once
// A span is one piece of a vector between two 3D points. Its geometry (points, tangents, closest
// points, lengths) is two-dimensional; z is carried by the end points only. kdSpan is the base of
// every kind and is itself the lone point span that starts a vector; the queries of a base span
// that has no geometry answer unset points, DBL_MAX distances and false.
//
// Type codes are 32-bit; only their low 8 bits are tested, so an unset span (-1) reads as 255.
// Spans are archived as their class's record (version errors throw SerializeError) and are
// owned singly by the contour that holds them; Clone and Split hand new spans to the caller.

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "geometry/kdSnapPoint.h"
#include "geometry/kdSpanPool.h"
#include "platform/Archive.h"

class geMatrix3;
class geMatrix4;
class kdSpan;

// Receives the points of a polygonised span in order. position is 0 for the first point, 1 for
// each intermediate point and 2 for the last; pieceType is the type code of the piece that ends
// at the point (1 for straight pieces, the arc's own code when an arc is delivered whole).
// Returning false stops the polygonising, which then returns false.
using kdPolygonizeCallback = bool (*)(const gePoint3& point, int position, const kdSpan* span, int pieceType,
                                      void* userData);

class kdSpan : public SerialObject {
    CALVORA_DECLARE_SERIAL(kdSpan)

public:
    // The kinds a type code names. The class follows the kind: kdLineSpan carries every straight
    // kind, kdArcSpan every arc kind; the codes that mark connectors, leads and links are given by
    // the operations that make those spans and read by the toolpaths, which cut them differently.
    enum TypeCode : int32_t {
        TypeUnset = -1,         // a default-constructed span; reads as 255
        TypeArc = 0,            // a plain arc
        TypeLine = 1,           // a plain line
        TypePrunedEdgeLine = 2, // an offset line along a pruned edge of the medial axis
        TypeConnectorOut = 3,   // offset connector from the source edge out to the offset
        TypeConnectorBack = 4,  // offset connector from the offset back to the source edge
        TypePoint = 5,          // the lone point that starts a vector (kdSpan itself)
        TypeBezier = 6,         // a cubic Bezier
        TypeTabLine = 7,        // a line raised over a holding tab (kdTabLineSpan)
        TypeLeadInLine = 8,     // a straight lead into the cut
        TypeLeadOutLine = 9,    // a straight lead out of the cut
        TypeReservedLine = 10,  // a further straight kind with no meaning of its own yet
        TypeLeadInArc = 11,     // an arc lead into the cut
        TypeLeadOutArc = 12,    // an arc lead out of the cut
        TypeReservedArc = 13,   // a further arc kind with no meaning of its own yet
        TypeHoleLinkOut = 14,   // bridge line from a contour out to a hole spliced into it
        TypeHoleLinkBack = 15,  // bridge line from the hole back to the contour
        TypePlungeLine = 16,    // a line between stacked passes, cut as a plunge; not straight
    };
    enum Position { PositionFirst = 0, PositionMiddle = 1, PositionLast = 2 };

    // How a walk over many spans polygonises a span of this class: as a line or as an arc, inline
    // (see span_walk::Polygonize), or through the class's own virtual Polygonize, which every
    // class gets unless it asks for another. A class derived from the line or the arc that
    // overrides Polygonize calls UseOwnPolygonize in its constructors.
    enum WalkKind : uint8_t { WalkOwn, WalkLine, WalkArc };

    kdSpan(); // unset points, TypeUnset
    kdSpan(const gePoint3& start, const gePoint3& end, int32_t type) : m_type(type), m_start(start), m_end(end) {}
    explicit kdSpan(const gePoint3& point); // a point span: TypePoint, start = end = point
    ~kdSpan() override = default;

    // Spans of every class come from the span pool (see kdSpanPool.h); ownership is unchanged.
    static void* operator new(std::size_t size) { return span_pool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { span_pool::Free(block, size); }

    void Serialize(Archive& ar) override;

    // Only a point span copies itself; none for a base span of any other code.
    virtual std::unique_ptr<kdSpan> Clone() const;
    // Splits at parameter t into two new spans. Both outputs are cleared first; t <= 0 leaves the
    // first empty and clones the span into the second, t >= 1 the reverse. False when nothing
    // could be made; a base span never splits.
    virtual bool Split(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const;
    // Delivers the span's points to the callback. endsOnly asks for the ends alone where the
    // kind supports it; tolerance is the largest distance of the polygon from the curve. A base
    // span (the point span too) does not polygonise and returns false.
    virtual bool Polygonize(kdPolygonizeCallback callback, void* userData, bool endsOnly, double tolerance) const;
    virtual bool Reverse();
    // The 2D length of the polygon at the tolerance (0.01 when not positive); 0 for a point span
    // and for a span that does not polygonise.
    virtual double GetLength(double tolerance) const;
    // Maps both ends through the matrix without division by w.
    virtual bool Transform(const geMatrix4& m);
    // Maps x and y of both ends by the affine part of the matrix and keeps their z.
    virtual bool Transform2D(const geMatrix3& m);
    // The squared 2D distance from p to the span (DBL_MAX for a base span); t and closest are
    // written only when given. The tolerance is passed for kinds that approximate.
    virtual double ClosestPoint(const gePoint2& p, double* t, gePoint2* closest, double tolerance) const;
    virtual gePoint2 GetPointAt(double t) const;
    // The unit tangent: the end tangents near the ends (t < 0.001, t > 0.999), else the direction
    // to the point 0.001 further on.
    virtual gePoint2 GetTangentAt(double t) const;
    virtual void SetStart2D(const gePoint2& p); // keeps the start's z
    virtual void SetStart(const gePoint3& p);
    virtual void SetEnd2D(const gePoint2& p); // keeps the end's z
    virtual void SetEnd(const gePoint3& p);
    virtual int GetControlPointCount() const;
    virtual gePoint2 GetControlPoint(int index) const; // unset for an index the span lacks
    virtual bool SetControlPoint(int index, const gePoint2& p);
    virtual bool IsTangentHandle(int index) const;
    virtual gePoint2 GetStartTangent(bool normalise) const; // unset for a base span
    virtual gePoint2 GetEndTangent(bool normalise) const;
    virtual int GetSnapPointCount() const;
    // Writes the span's snap point of that index; an index the span lacks writes nothing.
    virtual void GetSnapPoint(int index, kdSnapPoint& out) const;

    WalkKind GetWalkKind() const { return m_walk; }
    int GetType() const { return m_type & 0xFF; }
    int32_t GetTypeCode() const { return m_type; }
    void SetTypeCode(int32_t type) { m_type = type; }
    bool IsStraight() const;
    bool IsArc() const;
    const gePoint3& GetStart() const { return m_start; }
    const gePoint3& GetEnd() const { return m_end; }
    double GetChordLength() const; // 3D distance from start to end

    // Polygonises the span (not ends only) and appends every delivered point, the first only
    // when withStart is set; returns how many points were appended.
    int AppendPolyline(std::vector<gePoint2>& points, double tolerance, bool withStart) const;
    int AppendPolyline3D(std::vector<gePoint3>& points, double tolerance, bool withStart) const;

    // Polygonize with any callable visit(point, position, pieceType) -> bool.
    template <class Visit> bool PolygonizeWith(Visit visit, bool endsOnly, double tolerance) const
    {
        auto thunk = [](const gePoint3& point, int position, const kdSpan*, int pieceType, void* user) {
            return static_cast<bool>((*static_cast<Visit*>(user))(point, position, pieceType));
        };
        return Polygonize(thunk, &visit, endsOnly, tolerance);
    }

protected:
    explicit kdSpan(WalkKind walk) : m_type(TypeUnset), m_walk(walk) {}
    kdSpan(const gePoint3& start, const gePoint3& end, int32_t type, WalkKind walk)
        : m_type(type), m_walk(walk), m_start(start), m_end(end)
    {
    }
    void UseOwnPolygonize() { m_walk = WalkOwn; }

    // Split at an end (t <= 0 or t >= 1): clears both outputs and hands a clone of the whole span
    // to the second (t <= 0) or the first (t >= 1); true when the clone was made.
    bool SplitWhole(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const;

private:
    int32_t m_type;
    WalkKind m_walk = WalkOwn;
    gePoint3 m_start;
    gePoint3 m_end;
};

// A new span, or none when memory runs out (the span classes allocate from their pool, which
// has no nothrow form).
template <class Span, class... Args> Span* kdNewSpan(Args&&... args) noexcept
{
    try {
        return new Span(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
