#pragma once
// Outlines of whole groups, for the outlines of selections, nested parts and imported faces:
// the union of a group's contours with the holes dropped, one contour around everything (the
// union, or the convex hull where the union is not one piece), and the outline with the gaps
// narrower than twice a distance closed.
//
// Each call makes and deletes its own intermediate copies and polygons, and runs the polygon
// clipper on a gpcHeap of its own, so it needs none from the caller (and leaves a caller's heap
// current afterwards). Every group returned is a new owning group.

#include <memory>

class kdContour;
class kdContourGroup;
class kdProgress;

// Whether two edges of the contour's polygon at its own tolerance that are not neighbours cross;
// false for a contour that gives no points.
bool ContourSelfIntersects(const kdContour* contour);

// Per contour in order: a copy when it is closed and does not cross itself, else its convex hull
// (at least two points). None for a missing or empty group or when a copy or hull fails.
std::unique_ptr<kdContourGroup> ClosedSimpleCopyOfGroup(const kdContourGroup* group);

// The one convex hull of every point of the group; none for a missing or empty group or when
// there is no hull.
std::unique_ptr<kdContourGroup> HullGroupOfGroup(const kdContourGroup* group);

// The outer outlines of the union of the contours, each taken whole by the even-odd rule (an
// open one as if closed), anticlockwise, with the input's arcs and curves back where the union
// kept them; holes and islands are dropped. Made at ten times the first contour's tolerance. None
// for a missing or empty group or when a step gives nothing.
std::unique_ptr<kdContourGroup> UnionOfGroup(const kdContourGroup* group);

// With useUnion, the union of the closed simple copy when there is one (any number of
// outlines); otherwise, and without useUnion, the hull group.
std::unique_ptr<kdContourGroup> BoundaryOfGroup(const kdContourGroup* group, bool useUnion);

// One contour around the whole group: with useUnion the union when it is a single outline, else
// (and without useUnion) the convex hull, which, standing in for an asked-for union, has id -1.
// None for an empty group or when neither gives one contour.
std::unique_ptr<kdContour> BoundaryContourOfGroup(const kdContourGroup* group, bool useUnion);

// The outline of the vectors with the gaps narrower than twice the distance (job units, > 0)
// closed: each contour of the closed simple copy is offset outward by the distance on its own,
// the offsets are united, and the union is offset back inward by it, the corners that closing a
// gap rounds made sharp again. None when any step gives nothing (a cancel through the progress
// included).
std::unique_ptr<kdContourGroup> OffsetBoundaryOfGroup(const kdContourGroup* group, double distance,
                                                      kdProgress* progress);
