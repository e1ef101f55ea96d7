#pragma once
// A cubic Bezier span: the curve from start to end shaped by two control points, c1 next to the
// start and c2 next to the end, always of type 6. Every change of a control point runs
// FixControlPoints, which keeps both control points finite, set and off their own end (unless
// start and end coincide), so the end tangents stay defined.

#include <cfloat>

#include "geometry/kdSpan.h"

class kdBezierSpan : public kdSpan {
    CALVORA_DECLARE_SERIAL(kdBezierSpan)

public:
    kdBezierSpan(); // unset ends and control points, type -1 (until read)
    // Inline, so that a run of spans built at once pays no call for controls that need no fix.
    kdBezierSpan(const gePoint3& start, const gePoint3& end, const gePoint2& c1, const gePoint2& c2)
        : kdSpan(start, end, TypeBezier), m_c1(c1), m_c2(c2)
    {
        if (!ControlsNeedNoFix())
            FixControlPoints();
    }

    // Reading runs FixControlPoints.
    void Serialize(Archive& ar) override;

    std::unique_ptr<kdSpan> Clone() const override;
    // De Casteljau split at t. The split point takes the start's z; the outer ends keep theirs.
    bool Split(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const override;
    // Always flattens (ends only is not used): halves the curve until each piece's inner control
    // points lie within the tolerance of its chord segment (not merely of the chord's line), so
    // the polygon keeps within the tolerance of the curve; at most 10 halvings deep (1024
    // pieces), below which a tolerance too fine for 1024 pieces is not met. The
    // first point has the start's z, every later one the end's z.
    bool Polygonize(kdPolygonizeCallback callback, void* userData, bool endsOnly, double tolerance) const override;
    bool Reverse() override; // also swaps c1 and c2
    // Maps the ends and both control points (each control point with the z of its own end).
    bool Transform(const geMatrix4& m) override;
    bool Transform2D(const geMatrix3& m) override;
    double ClosestPoint(const gePoint2& p, double* t, gePoint2* closest, double tolerance) const override;
    gePoint2 GetPointAt(double t) const override; // t clamped to [0, 1]
    int GetControlPointCount() const override;
    gePoint2 GetControlPoint(int index) const override;          // 0: c1, any other: c2
    bool SetControlPoint(int index, const gePoint2& p) override; // 0: c1, 1: c2, else false
    bool IsTangentHandle(int index) const override;
    gePoint2 GetStartTangent(bool normalise) const override; // c1 - start
    gePoint2 GetEndTangent(bool normalise) const override;   // end - c2

    // Replaces a control point that is not finite, unset or on its own end by a point on the
    // chord (0.3 of it for a missing one, 0.01 for one on its end).
    void FixControlPoints();

private:
    // Whether FixControlPoints would leave both control points as they are: finite, set and off
    // their own ends. The ends need not be compared then.
    bool ControlsNeedNoFix() const
    {
        const auto sound = [](const gePoint2& c, const gePoint3& end) {
            const double dx = c.x - end.x, dy = c.y - end.y;
            return c.x * 0.0 == 0.0 && c.y * 0.0 == 0.0 && c.x != DBL_MAX && c.y != DBL_MAX &&
                   !(dx * dx + dy * dy < 1e-10 * 1e-10);
        };
        return sound(m_c1, GetStart()) && sound(m_c2, GetEnd());
    }

    gePoint2 m_c1;
    gePoint2 m_c2;
};
