#pragma once
// A position on a contour, held as a span index and a parameter on that span, that moves along
// the contour by a distance. The carriage does not hold its contour: every operation is given
// the contour it refers to. Queries on a missing or empty contour, or a carriage that is not
// placed, answer unset points and false; a move that cannot reach its distance says so and
// leaves the carriage where the contour ends.

#include <cstdint>

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class kdContour;

class kdContourCarriage : public SerialObject {
    CALVORA_DECLARE_SERIAL(kdContourCarriage)

public:
    kdContourCarriage() = default; // not placed: index -1, parameter 0
    kdContourCarriage(const kdContourCarriage& other) = default;
    kdContourCarriage& operator=(const kdContourCarriage& other) = default;
    // A negative index or a parameter outside [0, 1] gives a carriage that is not placed.
    kdContourCarriage(int spanIndex, double parameter);
    // Placed at the point of the contour closest to p (at the contour's tolerance); not placed
    // for a missing or empty contour.
    kdContourCarriage(const kdContour* contour, const gePoint2& p);

    // Stored form: version 1, span index, parameter. A stored version other than 1 throws
    // "kdContourCarriage::Serialize - wrong version".
    void Serialize(Archive& ar) override;

    int GetSpanIndex() const { return m_spanIndex; }
    double GetParameter() const { return m_parameter; }
    bool IsPlaced() const { return m_spanIndex >= 0; }

    // The 2D point at the carriage.
    gePoint2 GetPoint(const kdContour* contour) const;
    // Places the carriage at the closest point of the contour and returns it; unset, with the
    // carriage unchanged, for a missing or empty contour or an unset point.
    gePoint2 MoveToClosestPoint(const kdContour* contour, const gePoint2& p);
    // The unit tangent of the span at the carriage. With smoothJoints, within 0.01 of a joint it
    // is averaged with the neighbouring span's end tangent (then not of unit length).
    gePoint2 GetTangent(const kdContour* contour, bool smoothJoints) const;
    // Moves forwards (distance > 0) or backwards along the contour, wrapping round a closed
    // one. Distances are the span lengths at the contour's tolerance, shared out evenly along
    // curves as along lines. Past the end of an open contour the carriage stops there and answers whether less
    // than 10 x the contour's tolerance was left over. A move that would need more than twice
    // the span count of steps fails and leaves the carriage unchanged.
    bool Move(const kdContour* contour, double distance);

private:
    bool MoveAlong(const kdContour& contour, double distance, bool forwards);

    int32_t m_spanIndex = -1;
    double m_parameter = 0.0;
};
