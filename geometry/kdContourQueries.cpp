// Polygonising and the read-only geometry questions of a contour.

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourIndex.h"
#include "geometry/kdContourPolygon.h"

namespace {

// The tangent of 22.5 degrees, a quarter of a 90 degree sweep, which makes it the bulge of a
// quarter circle. IsCircle compares magnitudes with it, so the direction of the arc does not
// matter.
constexpr double kQuarterBulge = 0.41421356237309515;

gePoint2 XY(const gePoint3& p) { return gePoint2(p.x, p.y); }

bool IsConnector(int type) { return type == kdSpan::TypeConnectorOut || type == kdSpan::TypeConnectorBack; }

bool IsLeadIn(int type) { return type == kdSpan::TypeLeadInLine || type == kdSpan::TypeLeadInArc; }

// Extends the box by the extremes of an arc: its ends and every axis point of its circle that
// lies within its sweep.
void ExtendByArc(geBox2& box, const kdArcSpan& arc)
{
    const gePoint2 start = XY(arc.GetStart());
    const gePoint2 end = XY(arc.GetEnd());
    box.extend(start);
    box.extend(end);
    gePoint3 c3;
    const double radius = arc.GetCentre(c3);
    // Without a usable circle there are no axis points to add, so the box keeps just the two ends.
    if (radius == 0.0 || !std::isfinite(radius))
        return;
    const gePoint2 centre = XY(c3);
    // The sweep runs anticlockwise from the start of an anticlockwise arc, from the end of a
    // clockwise one.
    const bool anticlockwise = arc.GetBulge() > 0.0;
    const gePoint2 from = (anticlockwise ? start : end) - centre;
    const gePoint2 to = (anticlockwise ? end : start) - centre;
    // In anticlockwise order from the positive x axis, so that axes[k] lies at k times 90 degrees;
    // the loop by angles below relies on that order.
    static const gePoint2 axes[4] = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
    auto cross = [](const gePoint2& a, const gePoint2& b) { return a.x * b.y - a.y * b.x; };
    if (std::fabs(arc.GetBulge()) <= 1.0) {
        // At most a half circle: an axis lies within the sweep when it is left of the first
        // radius and right of the second.
        for (const gePoint2& axis : axes)
            if (cross(from, axis) >= 0.0 && cross(axis, to) >= 0.0)
                box.extend(centre + axis * radius);
        return;
    }
    // A stored bulge beyond a half circle: by angles.
    const double sweep = arc.GetSweep();
    // atan2 answers between -pi and pi; a negative angle is moved up a turn so that a0 lies in the
    // same 0 to 2 pi range as the axis angles.
    double a0 = std::atan2(from.y, from.x);
    if (a0 < 0.0)
        a0 += 2.0 * gePi;
    for (int k = 0; k < 4; ++k) {
        // The anticlockwise turn from the first radius to axis k. With a0 at 270 degrees, axis 0
        // gives -270, which wraps to 90, so a sweep of 200 degrees takes in the rightmost point of
        // the circle.
        double delta = k * (gePi / 2.0) - a0;
        if (delta < 0.0)
            delta += 2.0 * gePi;
        if (delta <= sweep)
            box.extend(centre + axes[k] * radius);
    }
}

} // namespace

bool kdContour::Polygonize(kdPolygonizeCallback callback, void* userData, bool endsOnly, double tolerance) const
{
    return PolygonizeWith([&](const gePoint3& p, int position, const kdSpan* span,
                              int pieceType) { return callback(p, position, span, pieceType, userData); },
                          endsOnly, tolerance);
}

namespace {

// Written from index 0, the array grown but never shrunk, as the walk writes it; false when
// memory ran out.
bool CopyPolyline(const std::vector<gePoint2>& from, std::vector<gePoint2>& points)
{
    // Overwrites what both arrays have room for, then appends the rest: 5 points into an array of
    // 3 replace 3 and add 2. Copying 3 into an array of 5 leaves two old entries at the end, so
    // callers must go by the count and not by the array's size.
    try {
        const size_t overlap = std::min(from.size(), points.size());
        std::copy(from.begin(), from.begin() + overlap, points.begin());
        points.insert(points.end(), from.begin() + overlap, from.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

// Returns how many leading entries of points are valid; the array may be longer. Zero means
// failure, even though entries may already have been overwritten.
int kdContour::GetPolyline(std::vector<gePoint2>& points, double tolerance) const
{
    // An exact comparison, because the cached polygon stands for this one tolerance; any other
    // value walks the spans afresh.
    if (tolerance == m_tolerance) {
        const kdContourPolygon& polygon = Polygon();
        if (!CopyPolyline(polygon.Points(), points))
            return 0;
        return polygon.IsComplete() ? static_cast<int>(polygon.Points().size()) : 0;
    }
    return WalkPolyline(points, tolerance);
}

int kdContour::WalkPolyline(std::vector<gePoint2>& points, double tolerance) const
{
    size_t count = 0;
    const bool ok = PolygonizeWith(
        [&](const gePoint3& p, int position, const kdSpan*, int) {
            // Drops the repeated joint between spans: lines A-B and B-C deliver A, B, B, C and
            // leave A, B, C. The test is on count, not on points being empty, since the array may
            // come in with entries from an earlier use.
            if (count != 0 && position == kdSpan::PositionFirst)
                return true;
            if (count < points.size())
                points[count] = XY(p);
            else
                points.push_back(XY(p));
            ++count;
            return true;
        },
        false, tolerance);
    return ok ? static_cast<int>(count) : 0;
}

// Not a pure question: a match by chord counts moves the kept tolerance, and with it the range
// that later calls are measured against.
bool kdKeptPolyline::Serves(double wanted, std::size_t spans)
{
    if (spans != spanCount)
        return false;
    // Comes before the sameToleranceOnly test, so that points bound to a single tolerance still
    // serve that one.
    if (wanted == tolerance)
        return true;
    if (sameToleranceOnly || !(wanted > 0.0))
        return false;
    // Every chord of the finer walk lies within the coarser tolerance too.
    if (wanted > tolerance && wanted <= tolerance * kCoarserBound)
        return true;
    // Reached for a finer tolerance or one beyond the coarser bound. One arc with a different
    // chord count refuses the whole polyline; with no arcs the loop passes at once, as straight
    // spans do not depend on the tolerance.
    for (const Arc& arc : arcs)
        if (arc_polygon::IntervalCount(arc.sweep, arc.radius, wanted) != arc.intervals)
            return false;
    // Kept at 0.01, a request for 0.03 is served by the bound and leaves 0.01 in place. A request
    // for 0.05 with equal chord counts gets here and makes 0.05 the kept tolerance, so the bound
    // then reaches 0.2.
    tolerance = wanted;
    return true;
}

// The result refers either to the caller's array or to the contour's kept one, so the caller must
// read through the returned reference and only up to count. A reference to the kept array is good
// only until a later walk replaces its points.
const std::vector<gePoint2>& kdContour::GetPolylineKept(std::vector<gePoint2>& points, double tolerance,
                                                        int& count) const
{
    // At the contour's own tolerance the polygon answers, as GetPolyline does.
    if (tolerance == m_tolerance || !(tolerance > 0.0)) {
        count = GetPolyline(points, tolerance);
        return points;
    }
    if (m_keptPolyline && m_keptPolyline->Serves(tolerance, m_spans.size())) {
        count = static_cast<int>(m_keptPolyline->points.size());
        return m_keptPolyline->points;
    }
    // Walks into the caller's array first, so the answer is ready whatever becomes of the kept
    // copy below.
    count = WalkPolyline(points, tolerance);
    // The kept points are about to be replaced.
    if (m_keptPolyline)
        NoteDrawChange();
    try {
        if (!m_keptPolyline)
            m_keptPolyline = std::make_unique<kdKeptPolyline>();
        kdKeptPolyline& kept = *m_keptPolyline;
        kept.tolerance = tolerance;
        kept.spanCount = m_spans.size();
        // A walk that gave no points must not answer for coarser tolerances, as the bound in
        // Serves would otherwise let it.
        kept.sameToleranceOnly = count == 0;
        kept.arcs.clear();
        for (const kdSpan* span : m_spans) {
            if (span->GetWalkKind() == kdSpan::WalkLine)
                continue;
            if (span->GetWalkKind() != kdSpan::WalkArc) {
                kept.sameToleranceOnly = true;
                continue;
            }
            double radius = 0.0;
            // One call delivers both sweep and radius, the inputs Serves needs to work out the
            // chord count again for another tolerance. The cast relies on WalkArc being reported
            // by kdArcSpan objects alone.
            const double sweep = static_cast<const kdArcSpan*>(span)->GetSweep(&radius);
            kept.arcs.push_back({sweep, radius, arc_polygon::IntervalCount(sweep, radius, tolerance)});
        }
        // Copies just the first count entries; those after them may be left from an earlier,
        // longer polyline.
        kept.points.assign(points.begin(), points.begin() + count);
    } catch (const std::bad_alloc&) {
        // A half-filled record would pass Serves with the wrong arcs or points, so it is dropped
        // whole. The caller still gets its own array.
        m_keptPolyline.reset();
    }
    return points;
}

// Gives a range of tolerances, both ends included, that GetPolylineKept can answer without a new
// walk of the spans; false when there is no kept polyline for the present spans. Unlike Serves it
// changes nothing.
bool kdContour::GetKeptBand(double tolerance, double& lo, double& hi) const
{
    // The same tests as GetPolylineKept and Serves, in the same order.
    if (tolerance == m_tolerance || !(tolerance > 0.0)) {
        lo = hi = tolerance;
        return true;
    }
    if (!m_keptPolyline || m_keptPolyline->spanCount != m_spans.size())
        return false;
    const kdKeptPolyline& kept = *m_keptPolyline;
    if (kept.sameToleranceOnly) {
        lo = hi = kept.tolerance;
    } else if (kept.arcs.empty()) {
        // Straight spans make the same points at any tolerance.
        lo = std::numeric_limits<double>::denorm_min();
        hi = std::numeric_limits<double>::infinity();
    } else {
        // Kept at 0.01, the band is 0.01 to 0.04. It is on the narrow side: Serves may also accept
        // a tolerance outside it when the chord counts agree, which is not worked out here.
        lo = kept.tolerance;
        hi = kept.tolerance * kdKeptPolyline::kCoarserBound;
    }
    return true;
}

double kdContour::GetPolylineLength() const
{
    const kdContourPolygon& polygon = Polygon();
    // A polygon cut short answers 0 rather than the length of the part it has, unlike the area,
    // which keeps its partial sum.
    return polygon.IsComplete() ? polygon.Length() : 0.0;
}

double kdContour::GetSignedArea() const
{
    if (m_spans.empty() || IsPoint())
        return 0.0;
    // A separate flag marks the cached value, because zero is a valid area and cannot stand for
    // "not computed".
    if (m_areaValid)
        return m_area;
    m_area = ComputeSignedArea();
    m_areaValid = true;
    return m_area;
}

double kdContour::ComputeSignedArea() const
{
    if (m_spans.empty() || IsPoint())
        return 0.0;
    // A failure part-way leaves the partial sum.
    double sum = Polygon().AreaSum();
    // The polygon's sum has no closing edge, so an open contour gets the one from its end to its
    // start, in the same trapezoid form. For (0,0), (2,0), (2,2) the two drawn edges add 0 and the
    // closing one (0 + 2) * (2 - 0) * 0.5 = 2, positive for an anticlockwise path.
    if (!IsClosed()) {
        const gePoint3& s = StartPoint();
        const gePoint3& e = EndPoint();
        sum += (s.y + e.y) * (e.x - s.x) * 0.5;
    }
    return sum;
}

double kdContour::GetArea() const { return std::fabs(GetSignedArea()); }

geBox2 kdContour::GetBounds() const
{
    // The unset box doubles as the mark for "not computed", so a contour whose bounds come out
    // unset is computed again on each call.
    if (!m_bounds.isUnset() || m_spans.empty())
        return m_bounds;
    m_bounds = ComputeBounds();
    return m_bounds;
}

// Tries the cheapest exact source first: a lone point, then a recognised circle, then a polygon
// that is already filled and has no arcs, and last the spans themselves. It does not ask for the
// polygon to be filled, so asking for bounds alone does not cost a full polygonising.
geBox2 kdContour::ComputeBounds() const
{
    geBox2 box;
    if (m_spans.empty())
        return box;
    double diameter = 0.0;
    gePoint2 centre;
    if (IsPoint()) {
        box.extend(XY(m_spans.front()->GetStart()));
    } else if (IsCircle(diameter, centre)) {
        // A circle of diameter 10 about (3,4) gives (-2,-1) to (8,9) straight from its radius,
        // with no look at the single arcs.
        const double r = diameter * 0.5;
        box.extend(centre.x - r, centre.y - r);
        box.extend(centre.x + r, centre.y + r);
    } else if (const kdContourPolygon* polygon = FilledPolygon();
               polygon && !polygon->IsRefused() && !polygon->HasArcs()) {
        polygon->ExtendBounds(box);
    } else {
        // Without the polygon at hand the spans answer; arcs by their extremes, which need no
        // polygonising.
        box.extend(XY(m_spans.front()->GetStart()));
        for (const kdSpan* span : m_spans) {
            if (const kdArcSpan* arc = span_walk::AsArc(*span)) {
                ExtendByArc(box, *arc);
                continue;
            }
            if (!span_walk::Polygonize(
                    *span,
                    [&box](const gePoint3& p, int position, int) {
                        // The start of the first span is already in the box, and later first
                        // points are left out just as ExtendBounds leaves them out, so both routes
                        // take the same points.
                        if (position != kdSpan::PositionFirst)
                            box.extend(p.x, p.y);
                        return true;
                    },
                    false, m_tolerance))
                break;
        }
    }
    return box;
}

geBox3 kdContour::GetBounds3D() const
{
    const geBox2 box = GetBounds();
    double lowest = 0.0, highest = 0.0;
    // GetZRange must run before lowest and highest are read below; the short-circuit skips it when
    // there is no plan box to combine them with.
    if (box.isUnset() || !GetZRange(lowest, highest))
        return geBox3();
    return geBox3(gePoint3(box.min.x, box.min.y, lowest), gePoint3(box.max.x, box.max.y, highest));
}

// Looks at the first start and then at span ends, so heights between the ends of a span do not
// count. On false the two outputs are left untouched.
bool kdContour::GetZRange(double& lowest, double& highest) const
{
    if (m_spans.empty())
        return false;
    lowest = highest = m_spans.front()->GetStart().z;
    for (const kdSpan* span : m_spans) {
        const double z = span->GetEnd().z;
        if (z < lowest)
            lowest = z;
        if (z > highest)
            highest = z;
    }
    return true;
}

gePoint2 kdContour::ComputeCentroid() const
{
    if (m_spans.empty())
        return gePoint2();
    // A single span encloses no area to weigh, so the middle of its chord stands in, for an arc as
    // well.
    if (m_spans.size() == 1) {
        const kdSpan* span = m_spans.front();
        return (XY(span->GetStart()) + XY(span->GetEnd())) * 0.5;
    }
    // The sum a is twice the signed area, which is why the division at the end is by 3a and not by
    // six times the area. The triangle (0,0), (3,0), (0,3) gives a = 9 and sx = 9 * 3 = 27, so x =
    // 27 / 27 = 1.
    double a = 0.0, sx = 0.0, sy = 0.0;
    Polygon().AddCentroidSums(a, sx, sy);
    if (!IsClosed()) {
        const gePoint3& from = EndPoint();
        const gePoint3& to = StartPoint();
        const double c = from.x * to.y - from.y * to.x;
        a += c;
        sx += c * (from.x + to.x);
        sy += c * (from.y + to.y);
    }
    // Edges that enclose nothing, or whose parts cancel exactly, have no centroid; the unset point
    // says so and avoids a division by zero.
    if (a == 0.0)
        return gePoint2();
    return gePoint2(sx / (3.0 * a), sy / (3.0 * a));
}

gePoint2 kdContour::GetCentroid() const
{
    if (m_centroid.isUnset())
        m_centroid = ComputeCentroid();
    return m_centroid;
}

bool kdContour::IsPointInside(const gePoint2& t, double tolerance) const
{
    if (IsPoint() || m_spans.empty())
        return false;
    if (tolerance <= 0.0)
        tolerance = m_tolerance;
    if (tolerance == m_tolerance) {
        // The polygon first, so that the bounds come from it too.
        const kdContourPolygon& polygon = Polygon();
        // Uses an index only if GetContainmentIndex has built one; a single question does not pay
        // for building it. Index and plain walk share CrossesRay and the same bounds check.
        if (const kdContourIndex* index = polygon.BuiltIndex())
            return index->IsPointInside(t);
        return GetBounds().isInside(t, 0.0) && polygon.Contains(t);
    }
    if (!GetBounds().isInside(t, 0.0))
        return false;
    // Each edge crossed to the right of t flips the answer. In the square (0,0), (4,0), (4,4),
    // (0,4) the point (1,1) meets the right side at x = 4 and flips once; the left side is met at
    // x = 0, which is not beyond 1, so the point is inside.
    bool inside = false;
    gePoint2 a = XY(m_spans.front()->GetStart());
    PolygonizeWith(
        [&](const gePoint3& p, int position, const kdSpan*, int) {
            if (position == kdSpan::PositionFirst)
                return true;
            const gePoint2 b = XY(p);
            if (contour_polygon::CrossesRay(a, b, t))
                inside = !inside;
            a = b;
            return true;
        },
        false, tolerance);
    return inside;
}

// Fills the polygon before asking for the bounds, so that they can be taken from it. The result is
// null when memory for the index runs out; once built, it also speeds up IsPointInside at the
// contour's tolerance.
const kdContourIndex* kdContour::GetContainmentIndex() const
{
    const kdContourPolygon& polygon = Polygon();
    return polygon.Index(GetBounds());
}

// Counts the polygon and its index, not the kept polyline, and does not fill anything in order to
// answer.
std::size_t kdContour::GetCacheMemoryUsed() const { return m_polygon ? m_polygon->GetMemoryUsed() : 0; }

gePoint2 kdContour::FindClosestPoint(const gePoint2& point, int* spanIndex, double* parameter, double tolerance) const
{
    // This early return leaves spanIndex and parameter as the caller had them; they are written
    // only once the spans have been searched.
    if (point.isUnset() || m_spans.empty())
        return gePoint2();
    if (tolerance <= 0.0)
        tolerance = m_tolerance;
    // A squared distance, so spans about ten million units away or farther are not taken. If none
    // comes closer, the result stays unset and the index -1.
    double best = 99999998000000.02;
    gePoint2 result;
    int bestIndex = -1;
    double bestT = 0.0;
    int index = 0;
    for (const kdSpan* span : m_spans) {
        double t = 0.0;
        gePoint2 closest;
        const double d = span->ClosestPoint(point, &t, &closest, tolerance);
        // Strictly less, so of spans equally near, such as two that share the closest corner, the
        // first in order wins.
        if (d < best) {
            best = d;
            result = closest;
            bestIndex = index;
            bestT = t;
        }
        ++index;
    }
    if (spanIndex)
        *spanIndex = bestIndex;
    if (parameter)
        *parameter = bestT;
    return result;
}

gePoint2 kdContour::FindFirstPointWithin(const gePoint2& point, double distance, bool fromStart, int* spanIndex,
                                         double* parameter, double tolerance) const
{
    if (point.isUnset() || m_spans.empty())
        return gePoint2();
    if (tolerance <= 0.0)
        tolerance = m_tolerance;
    // Squared to match what ClosestPoint returns, which saves a root for each span.
    const double limit = distance * distance;
    gePoint2 found;
    auto record = [&](const kdSpan* span, int index) {
        double t = 0.0;
        gePoint2 closest;
        if (span->ClosestPoint(point, &t, &closest, tolerance) > limit)
            return false;
        // This is the nearest point of the first span that comes within the distance, not the
        // place where the path enters it; a later span may be nearer still.
        found = closest;
        if (spanIndex)
            *spanIndex = index;
        if (parameter)
            *parameter = t;
        return true;
    };
    // The index moves in step with the iterator, so it counts from the front in both directions:
    // searching 5 spans backwards starts at 4.
    int index = fromStart ? 0 : GetSpanCount() - 1;
    if (fromStart) {
        for (auto it = m_spans.begin(); it != m_spans.end(); ++it, ++index)
            if (record(*it, index))
                return found;
    } else {
        for (auto it = m_spans.rbegin(); it != m_spans.rend(); ++it, --index)
            if (record(*it, index))
                return found;
    }
    if (spanIndex)
        *spanIndex = -1;
    if (parameter)
        *parameter = 0.0;
    return gePoint2();
}

gePoint2 kdContour::GetLowerLeftPoint() const
{
    if (m_spans.empty())
        return gePoint2();
    // An open contour can answer only with one of its ends: the lower one, and at equal height the
    // one farther left.
    if (!IsClosed()) {
        const gePoint2 s = XY(StartPoint());
        const gePoint2 e = XY(EndPoint());
        if (s.y < e.y)
            return s;
        if (s.y > e.y)
            return e;
        return s.x < e.x ? s : e;
    }
    const geBox2 box = GetBounds();
    if (box.isUnset())
        return gePoint2();
    const gePoint2 corner = box.min;
    // For a closed contour the answer is the candidate nearest to the lower left corner of the
    // bounds. Candidates are span ends and middles, so the point lies on the contour while the
    // corner itself need not.
    gePoint2 best = XY(StartPoint());
    double bestDistance = (best - corner).lengthSquared();
    auto consider = [&](const gePoint2& p) {
        const double d = (p - corner).lengthSquared();
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    };
    for (const kdSpan* span : m_spans) {
        consider(XY(span->GetEnd()));
        // Middles matter on curves. A unit circle of four quarter arcs split at the axes has its
        // corner at (-1,-1); the arc middle near (-0.707,-0.707) is at squared distance 0.17, the
        // nearest ends at 1.
        consider(span->GetPointAt(0.5));
    }
    return best;
}

bool kdContour::IsCircle(double& diameter, gePoint2& centre) const
{
    diameter = 0.0;
    centre = gePoint2();
    if (m_spans.size() != 4 || !IsClosed())
        return false;
    gePoint2 p[4];
    int i = 0;
    for (const kdSpan* span : m_spans) {
        const auto* arc = span->IsArc() ? dynamic_cast<const kdArcSpan*>(span) : nullptr;
        // Written as a negated comparison so that an undefined bulge fails too.
        if (!arc || !(std::fabs(std::fabs(arc->GetBulge()) - kQuarterBulge) < 0.001))
            return false;
        p[i++] = XY(span->GetStart());
    }
    // Compared with differences of squared lengths, so it tightens as circles grow. At a tolerance
    // of 0.01 the limit is 0.0004, which lets diagonals of about 10 differ by some 0.00002.
    const double limit = (2.0 * m_tolerance) * (2.0 * m_tolerance);
    const double diagonal0 = (p[2] - p[0]).lengthSquared();
    const double diagonal1 = (p[3] - p[1]).lengthSquared();
    if (std::fabs(diagonal0 - diagonal1) > limit)
        return false;
    // Equal diagonals alone would admit a rectangle: with sides 3 and 4 both diagonals are 5, but
    // the squared sides 9 and 16 differ and it is refused here.
    if (std::fabs((p[1] - p[0]).lengthSquared() - (p[2] - p[1]).lengthSquared()) > limit)
        return false;
    diameter = (std::sqrt(diagonal0) + std::sqrt(diagonal1)) / 2.0;
    centre = ((p[0] + p[2]) * 0.5 + (p[1] + p[3]) * 0.5) * 0.5;
    return true;
}

bool kdContour::IsDegenerate() const
{
    if (m_spans.size() == 1)
        return m_spans.front()->GetChordLength() < m_tolerance;
    // Span counts other than one and four, an empty contour's included, are not treated as
    // degenerate.
    if (m_spans.size() != 4)
        return false;
    int real = 0;
    for (const kdSpan* span : m_spans) {
        const int type = span->GetType();
        if (type == kdSpan::TypeLine || span->IsArc())
            ++real;
    }
    return real < 2;
}

bool kdContour::HasArcSpans() const
{
    for (const kdSpan* span : m_spans)
        if (span->IsArc())
            return true;
    return false;
}

bool kdContour::HasBezierSpans() const
{
    for (const kdSpan* span : m_spans)
        if (span->GetType() == kdSpan::TypeBezier)
            return true;
    return false;
}

// An empty contour answers true, since no span speaks against it; callers that need at least one
// connector must check for that themselves.
bool kdContour::IsAllConnectors() const
{
    for (const kdSpan* span : m_spans)
        if (!IsConnector(span->GetType()))
            return false;
    return true;
}

// Returns the span that follows the corner, so passing the result back in finds the next one. The
// end position starts a new search, in which a closed contour also compares its last span with its
// first. The search does not wrap past the end.
kdContour::Position kdContour::FindNextCorner(Position position, double angle, double minLength) const
{
    if (angle <= 0.0 || m_spans.empty())
        return m_spans.end();
    // The angle comes in degrees and is compared in radians.
    const double threshold = angle * 0.017453292519943295;
    const kdSpan* previous = nullptr;
    Position it = m_spans.begin();
    if (position != m_spans.end()) {
        previous = *position;
        it = std::next(position);
    } else if (IsClosed()) {
        previous = m_spans.back();
    }
    // Both neighbours must have chords longer than minLength; zero or less switches that condition
    // off.
    const double minSquared = minLength * minLength;
    auto chordSquared = [](const kdSpan* s) { return (XY(s->GetEnd()) - XY(s->GetStart())).lengthSquared(); };
    for (; it != m_spans.end(); ++it) {
        const kdSpan* span = *it;
        if (previous) {
            // A corner counts when this angle is farther from pi than the threshold. For 30
            // degrees the threshold is about 0.524, so 2.0 counts and 3.0 does not.
            const double between = gePoint2::angleBetween(previous->GetEndTangent(true), span->GetStartTangent(true));
            if (std::fabs(gePi - between) > threshold &&
                (minLength <= 0.0 || (chordSquared(previous) > minSquared && chordSquared(span) > minSquared)))
                return it;
        }
        // A span too short for minLength still becomes the previous one, so two long spans with a
        // short one between them are not compared with each other.
        previous = span;
    }
    return m_spans.end();
}

bool kdContour::HasCorner(double angle, double minLength) const
{
    return FindNextCorner(m_spans.end(), angle, minLength) != m_spans.end();
}

bool kdContour::HasCollinearOverlap(const kdContour& other) const
{
    if (m_spans.empty() || other.m_spans.empty())
        return false;
    geBox2 mine = GetBounds(), theirs = other.GetBounds();
    // Works on copies, leaving the cached bounds alone. The margin gives thickness to the flat box
    // of a horizontal or vertical line, which might otherwise fail the overlap test.
    mine.inflate(1e-5);
    theirs.inflate(1e-5);
    if (mine.isUnset() || theirs.isUnset() || !mine.overlaps(theirs, true, 0.0))
        return false;
    const double limit = (10.0 * m_tolerance) * (10.0 * m_tolerance);
    // Whether p projects onto the segment a-b and lies within the limit of it.
    auto near = [limit](const gePoint2& p, const gePoint2& a, const gePoint2& b) {
        double t = 0.0;
        if (!gePoint2::projectsOntoSegment(p, a, b, &t))
            return false;
        return (a + (b - a) * t - p).lengthSquared() < limit;
    };
    for (const kdSpan* q : m_spans) {
        if (!q->IsStraight())
            continue;
        const gePoint2 q0 = XY(q->GetStart()), q1 = XY(q->GetEnd());
        const gePoint2 qt = q->GetStartTangent(true);
        for (const kdSpan* s : other.m_spans) {
            if (!s->IsStraight())
                continue;
            // With unit tangents this keeps directions within about 0.8 degrees of each other; the
            // absolute value lets spans running opposite ways match.
            if (std::fabs(gePoint2::dot(qt, s->GetStartTangent(true))) <= 0.9999)
                continue;
            const gePoint2 s0 = XY(s->GetStart()), s1 = XY(s->GetEnd());
            // Both directions are tested because one segment may lie inside the other: for 0 to 10
            // and 3 to 5 on one line, the long one's ends fall outside the short one, but the
            // short one's ends project onto the long.
            if (near(q0, s0, s1) || near(q1, s0, s1) || near(s0, q0, q1) || near(s1, q0, q1))
                return true;
        }
    }
    return false;
}

double kdContour::GetLeadInLength(double tolerance) const
{
    if (tolerance <= 0.0)
        tolerance = m_tolerance;
    double length = 0.0;
    for (const kdSpan* span : m_spans) {
        // Only the unbroken run of lead-in spans at the start counts; a lead-in type after any
        // other span is not added.
        if (!IsLeadIn(span->GetType()))
            break;
        length += span->GetLength(tolerance);
    }
    return length;
}
