// The kernel's input: adding sites, the preprocessing before every attempt, the repairs that
// split, merge and delete sites, the data checks, and the measures of an edge against a point.
#include <algorithm>
#include <cmath>

#include "offset/voronoi/VDState.h"

namespace vd {

// ---------------------------------------------------------------------------- adding sites

int VDState::AddInputPoint(double x, double y, int attr1, int attr2, int attr3)
{
    VDInputPoint point;
    point.x = x;
    point.y = y;
    point.attr1 = attr1;
    point.attr2 = attr2;
    point.attr3 = attr3;
    // The first call creates three entries and returns 2, so the caller's points start at index 2.
    if (pointCount == 0) {
        // Indices 0 and 1 are kept for frame corners; until they are placed they copy the first point.
        Grow(points, 3, 32768);
        points[2] = point;
        points[0] = points[1] = point;
        points[0].attr1 = points[1].attr1 = 0;
        points[0].attr2 = points[1].attr2 = -1;
        points[0].attr3 = points[1].attr3 = -1;
        pointCount = 3;
        firstPointAdded = 1;
        return 2;
    }
    Grow(points, (size_t)pointCount + 1, 32768);
    points[pointCount] = point;
    pointUsesValid = 0; // the use lists cover the points they were built for
    return pointCount++;
}

// Appends a segment between two existing point indices and returns its index. No line equation is
// computed here; PreprocessSegments does that, so LineValue and Projection must not be used on the
// segment before then.
int VDState::AddInputSegment(int start, int end, int attr1, int attr2, int attr3)
{
    Grow(segments, (size_t)segmentCount + 1, 32768);
    VDInputSegment& seg = segments[segmentCount];
    // The slot may still hold a segment that was removed by lowering the count, so it is reset
    // before the fields are filled.
    seg = VDInputSegment();
    seg.start = start;
    seg.end = end;
    seg.attr1 = attr1;
    seg.attr2 = attr2;
    seg.attr3 = attr3;
    pointUsesValid = 0;
    return segmentCount++;
}

// Extends a chain: the new point becomes the segment's end and then replaces current. Starting at
// current = 2 with the next point at index 3, it adds segment 2 to 3 and leaves current at 3. The
// attributes go to the segment only.
void VDState::AddInputSegmentTo(int& current, double x, double y, int attr1, int attr2, int attr3)
{
    const int p = AddInputPoint(x, y);
    AddInputSegment(current, p, attr1, attr2, attr3);
    current = p;
}

// Both ends are added as new points without a search for existing ones, so two segments that meet
// at a corner get separate indices for it.
int VDState::AddSegmentWithPoints(double x1, double y1, double x2, double y2, int attr1, int attr2, int attr3)
{
    const int p = AddInputPoint(x1, y1, attr1, attr2, attr3);
    const int q = AddInputPoint(x2, y2, attr1, attr2, attr3);
    return AddInputSegment(p, q, attr1, attr2, attr3);
}

// Arcs are stored counterclockwise whatever the caller's direction. A call from 5 to 8 with
// direction 0 is stored as 8 to 5, and ccw = 0 records that the ends were swapped. The radius is
// the mean distance of both ends from the centre; AdjustArcs later reconciles the two if they
// differ.
int VDState::AddInputArc(int start, int end, double cx, double cy, int direction, int attr1, int attr2, int attr3)
{
    Grow(arcs, (size_t)arcCount + 1, 32768);
    VDInputArc& arc = arcs[arcCount];
    arc = VDInputArc();
    arc.ccw = direction == 1 ? 1 : 0;
    arc.start = arc.ccw ? start : end;
    arc.end = arc.ccw ? end : start;
    arc.cx = cx;
    arc.cy = cy;
    const VDInputPoint& s = points[start];
    const VDInputPoint& e = points[end];
    arc.radius = (std::hypot(s.x - cx, s.y - cy) + std::hypot(e.x - cx, e.y - cy)) / 2;
    arc.attr1 = attr1;
    arc.attr2 = attr2;
    arc.attr3 = attr3;
    pointUsesValid = 0;
    return arcCount++;
}

// current advances to the end the caller named, even when AddInputArc stores the arc with its ends
// swapped.
void VDState::AddInputArcTo(int& current, double x, double y, double cx, double cy, int direction, int attr1, int attr2,
                            int attr3)
{
    const int p = AddInputPoint(x, y);
    AddInputArc(current, p, cx, cy, direction, attr1, attr2, attr3);
    current = p;
}

// Makes room for five entries beyond n and leaves pointCount as it is.
void VDState::EnsurePointCapacity(int n) { Grow(points, (size_t)n + 5, 32768); }

// ---------------------------------------------------------------------------- preprocessing

void VDState::SetLineEquation(VDInputSegment& seg) const
{
    const VDInputPoint& s = points[seg.start];
    const VDInputPoint& e = points[seg.end];
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // (a, b) is the unit normal to the left of the direction from start to end, so a * x + b * y +
    // c is positive on the left. From (0,0) to (4,0) this gives a = 0, b = 1, c = 0, and the point
    // (1,2) yields 2. (b, -a) is the unit direction, which other methods use. The length must not
    // be zero; PreprocessSegments filters such segments first.
    seg.a = -dy / length;
    seg.b = dx / length;
    seg.c = s.x * dy / length - s.y * dx / length;
    seg.length = length;
}

// A site whose ends are closer than the zero length. Returns true when the caller stops.
bool VDState::TooShortSite(double, int p, int q, bool sorted, const char* tooClose, const char* tooShort)
{
    // On input that is not sorted yet nothing is merged. The caller stops and a restart is
    // requested.
    if (!sorted) {
        IOWarning(tooClose);
        inputProblem = 1;
        restartRequested = 1;
        return true;
    }
    IOWarning(tooShort);
    inputProblem = 1;
    // Both points move to their midpoint and the higher index is marked removed. The site stays in
    // its array, but its ends now coincide exactly, so the next pass takes the equality branch of
    // its caller.
    MergePoints(p, q);
    const int low = std::min(p, q), high = std::max(p, q);
    MergePointUses(high, low, true);
    points[high].removed = 1;
    mergedPoints = 1;
    restartRequested = 1;
    return false;
}

// Computes the line equation of every segment longer than zeroLength and deals with the shorter
// ones. It may return early, leaving later segments without a fresh equation, but a restart has
// been requested by then.
void VDState::PreprocessSegments(int& count)
{
    count = 0;
    bool zeroLengthFound = false;
    for (int i = 0; i < segmentCount; ++i) {
        VDInputSegment& seg = segments[i];
        const VDInputPoint& s = points[seg.start];
        const VDInputPoint& e = points[seg.end];
        const double length = std::hypot(e.x - s.x, e.y - s.y);
        if (length <= zeroLength) {
            // Ends that coincide exactly need no merging. They are only noted, so that the other
            // segments are still processed before the restart is requested.
            if (s.x == e.x && s.y == e.y) {
                zeroLengthFound = true;
                continue;
            }
            if (TooShortSite(length, seg.start, seg.end, inputCompacted != 0,
                             "PreprocessSegments() - two points too close!",
                             "PreprocessSegments() - line segment too short!"))
                return;
            continue;
        }
        SetLineEquation(seg);
        // c was derived from the start point, so the value at the end point shows the rounding
        // error. If it is too large, c becomes the mean of what both ends ask for: -10 and -10.002
        // give -10.001, which shares the error between them.
        if (std::fabs(seg.a * e.x + seg.b * e.y + seg.c) > kZero) {
            Warning("PreprocessSegments() - problematic seg equation!");
            errorFlag = numericProblem = 1;
            const double c1 = -(seg.a * s.x + seg.b * s.y);
            const double c2 = -(seg.a * e.x + seg.b * e.y);
            seg.c = (c1 + c2) / 2;
        }
    }
    if (zeroLengthFound)
        restartRequested = 1;
}

// Makes each arc's centre equidistant from both ends and sets its radius. Chords that are too
// short follow the same path as short segments in PreprocessSegments.
void VDState::AdjustArcs(int& count)
{
    count = 0;
    bool zeroLengthFound = false;
    for (int i = 0; i < arcCount; ++i) {
        VDInputArc& arc = arcs[i];
        const VDInputPoint& s = points[arc.start];
        const VDInputPoint& e = points[arc.end];
        const double chord = std::hypot(e.x - s.x, e.y - s.y);
        if (chord <= zeroLength) {
            if (s.x == e.x && s.y == e.y) {
                zeroLengthFound = true;
                continue;
            }
            if (TooShortSite(chord, arc.start, arc.end, inputCompacted != 0, "AdjustArcs() - two points too close!",
                             "AdjustArcs() - chord length too short!"))
                return;
            continue;
        }
        const double r1 = std::hypot(s.x - arc.cx, s.y - arc.cy);
        const double r2 = std::hypot(e.x - arc.cx, e.y - arc.cy);
        // A circle through both ends cannot have a radius below half the chord. With a chord of 6
        // and distances 2.8 and 3.0 the mean is 2.9, so f becomes 3.
        const double f = std::max(chord / 2, (r1 + r2) / 2);
        if (f <= zeroLength) {
            IOWarning("AdjustArcs() - radius too small!");
            inputProblem = numericProblem = 1;
            // A tiny arc is replaced by a straight segment. The ends are put back into the
            // caller's order, because a clockwise arc is stored reversed.
            const int from = arc.ccw ? arc.start : arc.end;
            const int to = arc.ccw ? arc.end : arc.start;
            AddInputSegment(from, to, arc.attr1, arc.attr2, arc.attr3);
            DeleteArc(i);
            // DeleteArc moves the last arc into slot i, so the same index has to be looked at
            // again.
            --i;
            continue;
        }
        if (std::fabs(r1 - r2) > 1e-14) {
            // Differences up to kTouch are corrected silently; larger ones are also reported as an
            // input problem.
            if (std::fabs(r1 - r2) > kTouch) {
                IOWarning("AdjustArcs() - center of arc adjusted!");
                inputProblem = 1;
            }
            // Onto the chord's perpendicular bisector, on the side the centre was on.
            const double ux = (e.x - s.x) / chord, uy = (e.y - s.y) / chord;
            const double nx = -uy, ny = ux;
            const double mx = (s.x + e.x) / 2, my = (s.y + e.y) / 2;
            const double side = nx * (arc.cx - mx) + ny * (arc.cy - my) < 0 ? -1.0 : 1.0;
            // h is the distance of the centre from the chord's midpoint, by Pythagoras. With f = 5
            // and a chord of 6, h2 = 25 - 9 = 16 and h = 4. When f is half the chord, h is 0 and
            // the centre falls on the midpoint.
            const double h2 = f * f - chord * chord / 4;
            const double h = h2 > 0 ? std::sqrt(h2) : 0.0;
            arc.cx = mx + side * h * nx;
            arc.cy = my + side * h * ny;
            arc.radius = (std::hypot(s.x - arc.cx, s.y - arc.cy) + std::hypot(e.x - arc.cx, e.y - arc.cy)) / 2;
        } else {
            arc.radius = f;
        }
    }
    if (zeroLengthFound)
        restartRequested = 1;
}

// ---------------------------------------------------------------------------- repairs

int VDState::SplitSegment(int s, int p)
{
    // Segment s keeps its start and now ends at p, and a new segment runs from p to the old end:
    // splitting 2 to 7 at 9 gives 2 to 9 and 9 to 7. Until preprocessing runs again, s still has
    // its old length and equation and the new piece has none computed, hence the restart.
    const int oldEnd = segments[s].end;
    // Copied by value because AddInputSegment may grow the array and move its elements.
    const VDInputSegment copy = segments[s];
    const int t = AddInputSegment(p, oldEnd, copy.attr1, copy.attr2, copy.attr3);
    segments[s].end = p;
    points[p].arcIndex = -1;
    segments[s].arcIndex = -1;
    segments[t].arcIndex = -1;
    restartRequested = 1;
    return t;
}

// Moves both points to their midpoint but keeps both indices; nothing is marked removed here.
// Segments ending at either point have outdated equations until the restart recomputes them.
void VDState::MergePoints(int i, int j)
{
    const double x = (points[i].x + points[j].x) / 2;
    const double y = (points[i].y + points[j].y) / 2;
    points[i].x = points[j].x = x;
    points[i].y = points[j].y = y;
    restartRequested = 1;
}

// Fills the gap with the last segment, so order is not kept and an index to that last segment
// becomes invalid. Deleting 3 of 10 segments' indices 0 to 9 turns segment 9 into segment 3. The
// use lists refer to old indices and are invalidated.
void VDState::DeleteSegment(int s)
{
    segments[s] = segments[segmentCount - 1];
    --segmentCount;
    ++deletedSegments;
    pointUsesValid = 0;
    restartRequested = 1;
}

// Works like DeleteSegment, and also keeps approxArcCount from exceeding the number of arcs left.
void VDState::DeleteArc(int a)
{
    arcs[a] = arcs[arcCount - 1];
    --arcCount;
    if (approxArcCount > arcCount)
        approxArcCount = arcCount;
    ++deletedArcs;
    pointUsesValid = 0;
    restartRequested = 1;
}

// ---------------------------------------------------------------------------- checks

bool VDState::PointOnSegment(int s, int p) const
{
    // Tests with the tight kZero tolerance, both across the line and past the two ends, whereas
    // CheckSegmentPoint accepts points up to kTouch off the line.
    const VDInputPoint& q = points[p];
    if (std::fabs(LineValue(s, q.x, q.y)) > kZero)
        return false;
    const double t = Projection(s, q.x, q.y);
    return t >= -kZero && t <= segments[s].length + kZero;
}

// Merges two different points that lie less than kTouch apart and reports whether it did. The
// distance is compared in squared form, so no root is needed.
bool VDState::CheckPointPoint(int i, int j)
{
    if (i == j)
        return false;
    const double dx = points[i].x - points[j].x, dy = points[i].y - points[j].y;
    if (dx * dx + dy * dy >= kTouch * kTouch)
        return false;
    IntersectWarning("pnt", i, "pnt", j);
    MergePoints(i, j);
    numericProblem = 1;
    return true;
}

// Repairs a point that lies on or almost on a segment without being one of its ends. Away from the
// ends the segment is split at the point; close to an end the two points are merged instead, since
// a split there would leave a piece shorter than kTouch. Returns true if anything changed.
bool VDState::CheckSegmentPoint(int s, int p)
{
    if (IsSegEnd(s, p))
        return false;
    const VDInputPoint& q = points[p];
    if (std::fabs(LineValue(s, q.x, q.y)) > kTouch)
        return false;
    const double t = Projection(s, q.x, q.y);
    if (t < -kZero || t > segments[s].length + kZero)
        return false;
    auto near = [&](int r) {
        const double dx = points[r].x - q.x, dy = points[r].y - q.y;
        return dx * dx + dy * dy < kTouch * kTouch;
    };
    const int start = segments[s].start, end = segments[s].end;
    if (!near(start) && !near(end)) {
        IntersectWarning("seg", s, "pnt", p);
        SplitSegment(s, p);
    } else {
        const int r = near(start) ? start : end;
        IntersectWarning("pnt", r, "pnt", p);
        MergePoints(r, p);
        numericProblem = 1;
    }
    return true;
}

// Values within eps of zero count as 0, meaning on the line, so a product of two signs is negative
// only for a clear change of side.
static int SignWithin(double v, double eps) { return v > eps ? 1 : (v < -eps ? -1 : 0); }

// Repairs two segments that are duplicates or that cross, and returns true if it changed the
// input. Both need current line equations. An end that merely touches the other segment's line is
// not treated as a crossing here; CheckSegmentPoint handles points on segments.
bool VDState::CheckSegmentSegment(int s, int t)
{
    if (s == t)
        return false;
    // The lower index comes first, so the outcome does not depend on the order of the arguments.
    if (s > t)
        std::swap(s, t);
    const VDInputSegment& S = segments[s];
    const VDInputSegment& T = segments[t];
    int sign[2];
    int shared = 0;
    const int tEnds[2] = {T.start, T.end};
    for (int k = 0; k < 2; ++k) {
        if (IsSegEnd(s, tEnds[k])) {
            // A shared end is set to 0 outright, without evaluating the line, so neighbours in an
            // outline are never taken as crossing through rounding.
            sign[k] = 0;
            ++shared;
        } else {
            sign[k] = SignWithin(LineValue(s, points[tEnds[k]].x, points[tEnds[k]].y), 1e-14);
        }
    }
    if (shared == 2) {
        IntersectWarning("seg", s, "seg", t);
        // The lower index survives unless only the other segment has no arcIndex set; then s is
        // dropped, provided t has one.
        int gone = t, kept = s;
        if (T.arcIndex >= 0 && S.arcIndex < 0)
            gone = s, kept = t;
        else if (T.arcIndex >= 0 && S.arcIndex >= 0) {
            points[T.start].arcIndex = points[T.end].arcIndex = -1;
            segments[s].arcIndex = -1;
        }
        // A segment shared by two outlines keeps the other outline's attribute as its third.
        if (segments[kept].attr3 == -1)
            segments[kept].attr3 = segments[gone].attr2;
        DeleteSegment(gone);
        return true;
    }
    if (sign[0] * sign[1] >= 0)
        return false;
    const VDInputPoint& s0 = points[S.start];
    const VDInputPoint& s1 = points[S.end];
    const double vStart = LineValue(t, s0.x, s0.y);
    const double vEnd = LineValue(t, s1.x, s1.y);
    if (SignWithin(vStart, 1e-14) * SignWithin(vEnd, 1e-14) >= 0)
        return false;
    // The crossing divides S in the ratio of its ends' distances from T. With values 1 and -3 and
    // a length of 8 it lies 1 * 8 / 4 = 2 from the start, along the direction (b, -a).
    const double along = std::fabs(vStart) * S.length / (std::fabs(vStart) + std::fabs(vEnd));
    double x = s0.x + along * S.b, y = s0.y - along * S.a;
    // The computed point is checked against T's line. If rounding has left it too far off, the
    // iterative search starts from the middle of S.
    if (std::fabs(LineValue(t, x, y)) > 1e-14) {
        double param = S.length / 2;
        IterativeIntersection(T.a, T.b, T.c, s0.x, s0.y, S.b, -S.a, 0.0, S.length, param, x, y);
    }
    // Both segments are split at the same new index, so the four pieces share one point. S, T, s0
    // and s1 must not be used from here on, as adding entries can move the arrays.
    const int p = AddInputPoint(x, y);
    SplitSegment(s, p);
    SplitSegment(t, p);
    IntersectWarning("seg", s, "seg", t);
    return true;
}

// Tests points against points and segments, then segments against each other, and stops at the
// first repair because that may change indices and outdate equations. The cost grows with the
// square of the input size. errorFlag is set even if nothing is found.
bool VDState::CheckData()
{
    Warning("CheckData() - doing a time-consuming all-pairs check!");
    errorFlag = 1;
    for (int i = 0; i < pointCount; ++i) {
        if (points[i].removed)
            continue;
        for (int j = i + 1; j < pointCount; ++j)
            if (!points[j].removed && CheckPointPoint(i, j)) {
                restartRequested = 1;
                return true;
            }
        for (int s = 0; s < segmentCount; ++s)
            if (CheckSegmentPoint(s, i)) {
                restartRequested = 1;
                return true;
            }
    }
    for (int s = 0; s < segmentCount; ++s)
        for (int t = s + 1; t < segmentCount; ++t)
            if (CheckSegmentSegment(s, t)) {
                restartRequested = 1;
                return true;
            }
    return false;
}

void VDState::SetLastPair(int i, int kindI, int j, int kindJ)
{
    lastPair[0] = i;
    lastPair[1] = kindI;
    lastPair[2] = j;
    lastPair[3] = kindJ;
}

// Looks for a repair near a failure, from the cheapest test to the most costly: the remembered
// pair, then the given site against all others, then optionally everything. The first repair
// requests a restart and ends the search.
bool VDState::CheckAround(int index, int kind, bool withAll)
{
    auto repaired = [&]() {
        restartRequested = 1;
        return true;
    };
    if (lastPair[0] >= 0) {
        int i = lastPair[0], ki = lastPair[1], j = lastPair[2], kj = lastPair[3];
        // The pair is cleared before it is tested, so it is tried only once and cannot refer to
        // outdated indices later.
        SetLastPair(-1, -1, -1, -1);
        // CheckSegmentPoint expects the segment first, so a point-segment pair is swapped.
        if (ki == SitePnt && kj == SiteSeg)
            std::swap(i, j), std::swap(ki, kj);
        bool found = false;
        if (ki == SitePnt && kj == SitePnt && IsValidPoint(i) && IsValidPoint(j))
            found = CheckPointPoint(i, j);
        else if (ki == SiteSeg && kj == SitePnt && IsValidSegment(i) && IsValidPoint(j))
            found = CheckSegmentPoint(i, j);
        else if (ki == SiteSeg && kj == SiteSeg && IsValidSegment(i) && IsValidSegment(j))
            found = CheckSegmentSegment(i, j);
        if (found)
            return repaired();
    }
    if (kind == SitePnt && IsValidPoint(index)) {
        for (int j = 0; j < pointCount; ++j)
            if (!points[j].removed && CheckPointPoint(index, j))
                return repaired();
    } else if (kind == SiteSeg && IsValidSegment(index)) {
        for (int p = 0; p < pointCount; ++p)
            if (!points[p].removed && CheckSegmentPoint(index, p))
                return repaired();
        for (int t = 0; t < segmentCount; ++t)
            if (t != index && CheckSegmentSegment(index, t))
                return repaired();
        // The segment's own ends are compared with all points too, which finds neighbours close to
        // an end. Comparing an end with itself is harmless because CheckPointPoint rejects equal
        // indices.
        const int ends[2] = {segments[index].start, segments[index].end};
        for (int end : ends)
            for (int p = 0; p < pointCount; ++p)
                if (!points[p].removed && CheckPointPoint(end, p))
                    return repaired();
    }
    if (withAll && allowAllPairs && CheckData())
        return true;
    return false;
}

// ---------------------------------------------------------------------------- measures

double VDState::ProjectionOutside(int s, double x, double y) const
{
    // Measures how far the projection falls beyond the segment's ends. For a length of 10,
    // positions -2, 4 and 13 give 2, 0 and 3.
    const double t = Projection(s, x, y);
    if (t < 0)
        return -t;
    if (t > segments[s].length)
        return t - segments[s].length;
    return 0;
}

// Yields the unit direction in which positions along edge e are compared. A segment site takes
// precedence, then the chord of an arc, then the perpendicular to the line between two points.
// Coinciding ends give (0, 0), so every projection on it is 0.
void VDState::SitesDirection(int e, double& dx, double& dy) const
{
    const VDEdge& edge = edges[e];
    const VDEdgeKinds& sideKinds = edgeKinds[e];
    if (sideKinds.kind1 == SiteSeg || sideKinds.kind2 == SiteSeg) {
        const VDInputSegment& seg = segments[sideKinds.kind1 == SiteSeg ? edge.site1 : edge.site2];
        dx = seg.b;
        dy = -seg.a;
        return;
    }
    double x1, y1, x2, y2;
    if (sideKinds.kind1 == SiteArc || sideKinds.kind2 == SiteArc) {
        const VDInputArc& arc = arcs[sideKinds.kind1 == SiteArc ? edge.site1 : edge.site2];
        x1 = points[arc.start].x, y1 = points[arc.start].y;
        x2 = points[arc.end].x, y2 = points[arc.end].y;
    } else {
        x1 = points[edge.site1].x, y1 = points[edge.site1].y;
        x2 = points[edge.site2].x, y2 = points[edge.site2].y;
    }
    const double length = std::hypot(x2 - x1, y2 - y1);
    dx = length > 0 ? (x2 - x1) / length : 0;
    dy = length > 0 ? (y2 - y1) / length : 0;
    if (sideKinds.kind1 == SitePnt && sideKinds.kind2 == SitePnt) {
        // The bisector of two points runs across the line between them; measured along that line
        // every point of the edge would lie level with both end nodes.
        const double t = dx;
        dx = -dy;
        dy = t;
    }
}

// Projects both nodes on the direction from SitesDirection, measured from (x, y). Offsets of 2 and
// 5 mean the point lies 2 outside the edge's span; offsets of -1 and 4 enclose it and give 0.
double VDState::NodeSpanExcess(int e, double x, double y) const
{
    double dx, dy;
    SitesDirection(e, dx, dy);
    const VDNode& n1 = nodes[edges[e].node1];
    const VDNode& n2 = nodes[edges[e].node2];
    const double u1 = dx * (n1.x - x) + dy * (n1.y - y);
    const double u2 = dx * (n2.x - x) + dy * (n2.y - y);
    if ((u1 > 0 && u2 > 0) || (u1 < 0 && u2 < 0))
        return std::min(std::fabs(u1), std::fabs(u2));
    return 0;
}

// Tells whether the two nodes lie on opposite sides of (x, y) along the edge's direction. The
// strict form needs both clearly beyond the tolerance; otherwise a node level with the point is
// enough.
bool VDState::NodesStraddle(int e, double x, double y, bool strict, double tolerance) const
{
    double dx, dy;
    SitesDirection(e, dx, dy);
    const VDNode& n1 = nodes[edges[e].node1];
    const VDNode& n2 = nodes[edges[e].node2];
    const int s1 = SignWithin(dx * (n1.x - x) + dy * (n1.y - y), tolerance);
    const int s2 = SignWithin(dx * (n2.x - x) + dy * (n2.y - y), tolerance);
    return strict ? s1 * s2 < 0 : s1 * s2 <= 0;
}

// For a segment this is the distance to its infinite line, not to its nearest end. Kinds other
// than segment and point give 0.
static double SiteDistance(const VDState& st, int site, int kind, double x, double y)
{
    if (kind == SiteSeg)
        return std::fabs(st.LineValue(site, x, y));
    if (kind == SitePnt)
        return std::hypot(x - st.points[site].x, y - st.points[site].y);
    return 0;
}

// Measures how far the distance from (x, y) to site1 falls outside the range of the two node
// clearances. For clearances 2 and 5, distances 1.5, 3 and 6 give 0.5, 0 and 1.
double VDState::ClearanceExcess(int e, double x, double y) const
{
    const double d = SiteDistance(*this, edges[e].site1, edgeKinds[e].kind1, x, y);
    const double c1 = nodes[edges[e].node1].clearance, c2 = nodes[edges[e].node2].clearance;
    const double lo = std::min(c1, c2), hi = std::max(c1, c2);
    if (d < lo)
        return lo - d;
    if (d > hi)
        return d - hi;
    return 0;
}

// Like ClearanceExcess, but the sign names the end that was passed: positive beyond node2,
// negative beyond node1. With clearances 2 and 5 a distance of 6 gives 1; with 5 and 2 the same
// distance gives -1.
double VDState::ClearanceExcessSigned(int e, double x, double y) const
{
    const double d = SiteDistance(*this, edges[e].site1, edgeKinds[e].kind1, x, y);
    const double c1 = nodes[edges[e].node1].clearance, c2 = nodes[edges[e].node2].clearance;
    if (c2 >= c1) {
        if (d > c2)
            return d - c2;
        if (d < c1)
            return d - c1;
    } else {
        if (d < c2)
            return c2 - d;
        if (d > c1)
            return c1 - d;
    }
    return 0;
}

int VDState::NearerEnd(int e, double ax, double ay, double bx, double by) const
{
    // The reference is node1 if its status is 2, otherwise node2 without a further test. The
    // result is 1 only if b is strictly nearer to it than a, so a tie returns 0.
    const int ref = nodes[edges[e].node1].status == 2 ? edges[e].node1 : edges[e].node2;
    const double rx = nodes[ref].x, ry = nodes[ref].y;
    const double da = (ax - rx) * (ax - rx) + (ay - ry) * (ay - ry);
    const double db = (bx - rx) * (bx - rx) + (by - ry) * (by - ry);
    return db < da ? 1 : 0;
}

bool VDState::IsNodeOnSide(int s, int n, int side) const
{
    if (bothSides)
        return true;
    // With the left-hand normal from SetLineEquation, side 0 is to the right of the segment's
    // direction and any other value is to the left. A node exactly on the line belongs to neither.
    const double v = LineValue(s, nodes[n].x, nodes[n].y);
    return side == 0 ? v < 0 : v > 0;
}

} // namespace vd
