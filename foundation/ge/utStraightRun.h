#pragma once
// utStraightRun: collects points one by one and tells whether they still lie on one straight
// segment within a tolerance, so that a long run of nearly collinear points (the samples of a
// ramp along a vector) becomes one segment. A point that does not fit leaves the run as it was;
// the caller then takes the segment, which starts the next run at its end, and offers the point
// again.

#include "foundation/ge/gePoint.h"

class utStraightRun {
public:
    utStraightRun() = default;
    explicit utStraightRun(double tolerance) { Reset(tolerance); }

    // Empties the run: no points, the allowance back to the tolerance.
    void Reset(double tolerance);
    // True when the point belongs to the run (a point within 1e-8 of the last replaces it; a
    // second point within the tolerance of the first is accepted but ignored); false, with the
    // run unchanged, for an unset point, one turning back, one back at the first point, or one
    // deviating more than the shrinking allowance.
    bool AddPoint(const gePoint3& point);
    // With two points or more: the run's first and last points, and a new run starting at the
    // last; true. Otherwise both outputs unset and false.
    bool TakeSegment(gePoint3& first, gePoint3& last);

    int GetCount() const { return m_count; }
    double GetAllowance() const { return m_allowance; }
    const gePoint3& GetFirst() const { return m_first; }
    const gePoint3& GetLast() const { return m_last; }

private:
    double m_tolerance = 0.0;
    gePoint3 m_first;
    gePoint3 m_last;
    int m_count = 0;
    double m_allowance = 0.0;
};
