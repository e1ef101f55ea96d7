#pragma once
// The narrow channel through which the offsetter appends the lines and arcs of a path to a
// vector without knowing the vector's class. A piece either continues the current path
// (IsContinuation) or the builder is asked to begin at a point (BeginAt); every operation
// reports false when it cannot do what was asked, and the builder is left as it was.

#include "foundation/ge/gePoint.h"

class kdVoronoiPathBuilder {
public:
    virtual ~kdVoronoiPathBuilder() {}

    // A straight piece from start to end.
    virtual bool AddLine(const gePoint3& start, const gePoint3& end) = 0;
    // An arc piece of bulge b (tan of a quarter of the included angle, positive anticlockwise).
    virtual bool AddArc(const gePoint3& start, const gePoint3& end, double bulge) = 0;
    // Whether a piece starting at the point would continue the path.
    virtual bool IsContinuation(const gePoint3& point) const = 0;
    // Begins the path at the point, or confirms that the path already ends there.
    virtual bool BeginAt(const gePoint3& point) = 0;
};
