#pragma once
// Puts the arcs and curves of a reference group back into contours that polygon operations made
// of straight segments only. Every span end of the reference is indexed by its squared distance
// from a point beyond the reference's bounds; a straight segment of a result that starts on a
// reference span's end and ends on that span's first polygon vertex (from either end) starts a
// run that follows the span's polygon, and the run is replaced by the span itself, or by the part
// of it that the run covers. Matching is exact to 1e-7: it finds vertices the polygon operation
// copied, not geometry that merely lies close.

#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"

class kdContour;
class kdContourGroup;
class kdSpan;

class kdCurveRestorer {
public:
    // Over a group the caller keeps alive, or one the restorer owns. An empty reference or one
    // without bounds restores nothing.
    explicit kdCurveRestorer(const kdContourGroup& reference);
    explicit kdCurveRestorer(std::unique_ptr<kdContourGroup>&& reference);
    ~kdCurveRestorer();
    kdCurveRestorer(const kdCurveRestorer&) = delete;
    kdCurveRestorer& operator=(const kdCurveRestorer&) = delete;

    // Frees the index and, when owned, the reference group.
    void Clear();

    // A copy of the contour with the runs that follow a reference span's polygon at the
    // tolerance replaced by the span. None when there is no index, the contour is missing or
    // empty, the tolerance is not positive, a copy fails or nothing is left.
    std::unique_ptr<kdContour> RestoreCurves(const kdContour* contour, double tolerance) const;
    // The same on the contour itself, for a caller that has no use for the straight one: false,
    // the contour left, when there is no index, it is empty or the tolerance is not positive;
    // false, the contour emptied, when a clone failed.
    bool RestoreCurvesInPlace(kdContour& contour, double tolerance) const;

private:
    struct Entry {
        bool atEnd; // the entry stands for the span's end (else its start)
        double key; // squared 2D distance from that end to the reference point
        const kdSpan* span;
    };

    void Build();
    // The reference span the straight span starts, whether it was met at its end, and its
    // polygon at the tolerance (from its start).
    const kdSpan* FindReference(const kdSpan& straight, double tolerance, bool& atEnd,
                                std::vector<gePoint3>& polygon) const;
    // Walks the contour once from its first span; false when a clone failed (the contour is then
    // emptied).
    bool Walk(kdContour& contour, double tolerance) const;

    const kdContourGroup* m_reference = nullptr;
    std::unique_ptr<kdContourGroup> m_owned;
    gePoint2 m_referencePoint;
    std::vector<Entry> m_table;
};

// The squared distance in single precision: each difference, each square and the sum rounded to
// a float, as the single-precision move records compare their points.
float FloatPointDistanceSquared(const gePoint3& a, const gePoint3& b);
