#pragma once
// Boolean operations on contour groups through the polygon clipper: contours become polygons of
// straight edges at a tolerance (in the job's length units), the clipper combines them by the
// even-odd rule, and the result comes back as closed contours of line spans (id -1, the given
// tolerance), optionally with the input's arcs and curves put back. Open contours take no part.
//
// Every call that makes or combines polygons needs a current gpcHeap (platform/gpcHeap.h) and
// lets its gpcHeapError through to the caller when there is none. The groups and contours
// returned live on the ordinary heap and outlive the gpcHeap; every group returned is a new owning
// group. A typical use:
//
//     gpcHeap heap(1000000, 0, 40, 1000);
//     kdPolygonClipper clipper(region, tolerance);
//     auto inside = clipper.Clip(shapes, kdBooleanIntersection);
//
// Failures return none (or false); nothing made on the ordinary heap is left behind.
//
// The Booleans' contours may touch themselves at a vertex where two pieces of the result meet
// there (each is still a closed boundary by the even-odd rule); ClipSegment and UnionOfGroup,
// which tell pieces apart by their contours, have them come apart.

#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "platform/PolygonClipper.h"

class kdContour;
class kdContourGroup;

// Operation kinds; any other value clips nothing.
enum kdBooleanKind { kdBooleanUnion = 0, kdBooleanDifference = 1, kdBooleanIntersection = 2, kdBooleanXor = 3 };

// --- Conversions ------------------------------------------------------------------------------
// Adds the contour's polyline at the tolerance (a closed contour ends on a repeat of its first
// point) as a contour of the polygon, closed or not, with hole flag 0; the points buffer is
// reused. False when memory is short.
bool AddContourToPolygon(const kdContour& contour, gpcPolygon& polygon, std::vector<gePoint2>& points,
                         double tolerance);
// One polygon contour per closed contour, in group order. None for a missing or empty group or
// when a contour cannot be added; a group without closed contours gives a polygon of none.
gpcPolygonPtr GroupToPolygon(const kdContourGroup* group, double tolerance);
// The one contour, closed or not; none for a missing contour or a negative tolerance.
gpcPolygonPtr ContourToPolygon(const kdContour* contour, double tolerance);
// A closed contour of lines per polygon contour, in the clipper's order and direction, holes
// included as plain contours (the hole flags are not read); none when nothing results.
std::unique_ptr<kdContourGroup> PolygonToGroup(const gpcPolygon* polygon, double tolerance);
// As PolygonToGroup, with the runs of edges that follow an arc or curve of the reference group
// (polygonised at polygonTolerance, the tolerance the polygon was made at) replaced by that span.
std::unique_ptr<kdContourGroup> PolygonToGroupWithCurves(const gpcPolygon* polygon, const kdContourGroup* reference,
                                                         double tolerance, double polygonTolerance);
// The same into an existing empty group; false for a missing polygon or output, an output that
// is not empty, an empty reference, a line that cannot be added, or when nothing results.
bool AppendPolygonWithCurves(const gpcPolygon* polygon, const kdContourGroup* reference, kdContourGroup* output,
                             double tolerance, double polygonTolerance);

// --- Boolean operations -----------------------------------------------------------------------
// subject (kind) clip over the closed contours of both groups; none for a missing or empty
// group, a tolerance <= 0, an unknown kind or an empty result.
std::unique_ptr<kdContourGroup> BooleanOfGroups(const kdContourGroup* subject, const kdContourGroup* clip, int kind,
                                                double tolerance);

// A clip region made once from a group's closed contours, for many operations against it.
class kdPolygonClipper {
public:
    // The region only when a gpcHeap is current, the group has a closed contour and the
    // tolerance is above 0; otherwise the clipper has none and clips nothing.
    kdPolygonClipper(const kdContourGroup* group, double tolerance);
    // Frees the region while its heap lives; after the heap is gone there is nothing to free.
    ~kdPolygonClipper();
    kdPolygonClipper(const kdPolygonClipper&) = delete;
    kdPolygonClipper& operator=(const kdPolygonClipper&) = delete;

    bool HasClipRegion() const { return m_polygon != nullptr; }
    double GetTolerance() const { return m_tolerance; }

    // The group's closed contours (kind) the region, at the clipper's tolerance; none without a
    // region, for a missing or empty group, one without closed contours, an unknown kind or an
    // empty result.
    std::unique_ptr<kdContourGroup> Clip(const kdContourGroup* group, int kind) const;
    // Clip of the one contour; none when it is missing or not closed.
    std::unique_ptr<kdContourGroup> ClipContour(const kdContour* contour, int kind) const;
    // The pieces of the straight segment p1-p2 that the operation with the region keeps, each a
    // contour of one line running from p1's side to p2's. Found by clipping a thin rectangle
    // around the segment (half width 5 x tolerance) and projecting each piece's longest span
    // back onto the segment. None without a region, for an unset coordinate, for ends closer
    // than the tolerance, or when nothing remains.
    std::unique_ptr<kdContourGroup> ClipSegment(const gePoint2& p1, const gePoint2& p2, int kind) const;

private:
    std::unique_ptr<kdContourGroup> ClipGroup(const kdContourGroup* group, int kind, bool strictlySimple) const;

    gpcPolygonPtr m_polygon;
    double m_tolerance;
};
