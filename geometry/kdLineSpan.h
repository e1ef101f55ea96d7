#pragma once
// A straight span from start to end. Besides the plain line (TypeLine) it carries the other
// straight kinds (offset connectors, hole links and the like), which differ only in their code.
// Its geometry is the 2D chord; a zero-length line has the tangent (1, 0).

#include "geometry/kdSpan.h"

class kdLineSpan : public kdSpan {
    CALVORA_DECLARE_SERIAL(kdLineSpan)

public:
    kdLineSpan(); // unset, TypeUnset
    kdLineSpan(const gePoint3& start, const gePoint3& end, int32_t type = TypeLine) : kdSpan(start, end, type, WalkLine)
    {
    }
    kdLineSpan(const gePoint2& start, const gePoint2& end); // z 0, TypeLine

    void Serialize(Archive& ar) override;

    std::unique_ptr<kdSpan> Clone() const override;
    // Inner split points interpolate all three coordinates; both pieces are plain lines (TypeLine).
    bool Split(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const override;
    // Delivers the start and the end, both as straight pieces; the flag and tolerance are unused.
    bool Polygonize(kdPolygonizeCallback callback, void* userData, bool endsOnly, double tolerance) const override;
    double ClosestPoint(const gePoint2& p, double* t, gePoint2* closest, double tolerance) const override;
    gePoint2 GetPointAt(double t) const override; // not clamped
    int GetControlPointCount() const override;
    gePoint2 GetControlPoint(int index) const override; // 0: the midpoint
    gePoint2 GetStartTangent(bool normalise) const override;
    gePoint2 GetEndTangent(bool normalise) const override;

    // The parameter of p projected onto the 2D chord, clamped to [0, 1].
    double ProjectParam(const gePoint2& p) const;

protected:
    // The point at t in all three coordinates, for splitting.
    gePoint3 InterpolateAt(double t) const;
};
