#pragma once
// The points of one contour that the mouse can snap to: its centroid, the start of every span,
// each span's own snap points (midpoints, centres) and, on an open contour, its end. Built on
// the first query after Invalidate, which the contour calls whenever its geometry changes.
// A query that finds nothing leaves the out point at kind None with unset coordinates.

#include <vector>

#include "foundation/ge/gePoint.h"
#include "geometry/kdSnapPoint.h"

class kdContour;

class kdContourSnapData {
public:
    explicit kdContourSnapData(const kdContour* contour) : m_contour(contour) {}
    kdContourSnapData(const kdContourSnapData&) = delete;
    kdContourSnapData& operator=(const kdContourSnapData&) = delete;
    virtual ~kdContourSnapData() {}

    // The points are rebuilt on the next query.
    void Invalidate() { m_built = false; }

    // The nearest snap point strictly within the distance of the point, among the kinds asked
    // for (ties keep the earlier point). With centroidFirst the centroid wins when it lies
    // within the distance; otherwise it is never offered. False when nothing qualifies.
    virtual bool FindSnapPoint(const gePoint2& point, double distance, bool endPoints, bool midPoints, bool centres,
                               bool centroidFirst, kdSnapPoint& out) const;

    // Every snap point in order, the centroid first; built when needed.
    const std::vector<kdSnapPoint>& GetPoints() const;

private:
    void Build() const;

    const kdContour* m_contour;
    mutable bool m_built = false;
    mutable std::vector<kdSnapPoint> m_points;
};
