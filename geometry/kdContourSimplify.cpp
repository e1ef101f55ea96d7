// Simplification and fitting of one contour: tiny spans, nearly straight arcs, filleted corners,
// curves into lines, subdivided polylines, smooth Bezier joints and arcs fitted to runs of lines.

#include <cmath>

#include "foundation/ge/utPlaneGeometry.h"
#include "geometry/ContourSupport.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"

using namespace contour_support;

namespace {

// Null for anything but an arc, so one test tells the caller both the kind and that the cast
// worked.
kdArcSpan* AsArc(kdSpan* span) { return span->IsArc() ? dynamic_cast<kdArcSpan*>(span) : nullptr; }

kdBezierSpan* AsBezier(kdSpan* span)
{
    return span->GetType() == kdSpan::TypeBezier ? dynamic_cast<kdBezierSpan*>(span) : nullptr;
}

// Serves two uses: direct replacement of a span by its chord, and the span maker handed to
// InsertPolygonBefore when a curve is cut into lines.
std::unique_ptr<kdSpan> PlainLine(const gePoint3& a, const gePoint3& b)
{
    return std::make_unique<kdLineSpan>(a, b, kdSpan::TypeLine);
}

// Whether two directions agree within 3 degrees; never for a zero vector.
bool Aligned(const gePoint2& a, const gePoint2& b)
{
    if (a.lengthSquared() == 0.0 || b.lengthSquared() == 0.0)
        return false;
    // The angle comes from cross and dot product, so neither vector needs unit length. Against (1,
    // 0), (100, 5) is 2.86 degrees off and passes, (100, 6) is 3.43 degrees off and fails.
    // Opposite directions give pi and fail too.
    const double cross = a.x * b.y - a.y * b.x;
    return std::atan2(std::fabs(cross), gePoint2::dot(a, b)) <= 0.05235987755982989;
}

// The angle at the centre swept along the chord from a to b, in [0, pi].
double ChordAngle(const gePoint2& centre, const gePoint2& a, const gePoint2& b)
{
    const gePoint2 u = a - centre;
    const gePoint2 v = b - centre;
    // The sign is dropped here, so the caller has to keep the direction of travel separately.
    return std::fabs(std::atan2(u.x * v.y - u.y * v.x, gePoint2::dot(u, v)));
}

} // namespace

// Removes spans whose chord is shorter than the length and lets the neighbours close the gap.
// Passes repeat until one removes nothing, because moving a joint changes the neighbours' chords
// and can make them short in turn. At least one span stays. Returns the number removed.
int kdContour::RemoveShortSpans(double length)
{
    if (IsPoint())
        return 0;
    const double limit = length * length;
    int removed = 0;
    bool again = true;
    while (again && GetSpanCount() > 1) {
        again = false;
        const bool closed = IsClosed();
        // The last span that stayed, which is the one before p. On a closed contour the first
        // span's predecessor is the last span of the list.
        kdSpan* kept = closed ? LastSpan() : nullptr;
        Position p = HeadPosition();
        while (p != NoPosition() && GetSpanCount() > 1) {
            kdSpan* span = At(p);
            if ((span->GetEnd() - span->GetStart()).lengthSquared() >= limit) {
                kept = span;
                ++p;
                continue;
            }
            Position np = Next(*this, p, closed);
            kdSpan* next = np != NoPosition() && At(np) != span ? At(np) : nullptr;
            kdSpan* prev = kept != span ? kept : nullptr;
            // With neighbours on both sides they meet in the middle of the removed span: one from
            // (10, 0) to (10.02, 0) leaves a joint at (10.01, 0). With a single neighbour, at an
            // end of an open contour, that neighbour takes over the far point, so the contour's
            // own start and end do not move.
            if (prev && next) {
                const gePoint3 mid = (span->GetStart() + span->GetEnd()) * 0.5;
                double z = mid.z;
                // When just one neighbour is an arc, the joint takes the z that arc already has
                // there, so the arc's end is moved in plan but not in height.
                if (prev->IsArc() != next->IsArc())
                    z = prev->IsArc() ? prev->GetEnd().z : next->GetEnd().z;
                const gePoint3 joint(mid.x, mid.y, z);
                prev->SetEnd(joint);
                next->SetStart(joint);
            } else if (prev) {
                prev->SetEnd(span->GetEnd());
            } else if (next) {
                next->SetStart(span->GetStart());
            }
            // Taken before the removal, after which p no longer names a span.
            Position after = std::next(p);
            RemoveSpanAt(p);
            ++removed;
            again = true;
            p = after;
        }
    }
    InvalidateCaches();
    return removed;
}

// Cleans up two kinds of span in one pass: those with practically no length, which are dropped,
// and arcs so flat that they are within tolerance of their chord, which become a corner or a line.
void kdContour::RemoveZeroLengthSpans()
{
    const double tol = GetTolerance();
    Position p = HeadPosition();
    while (p != NoPosition()) {
        Position after = std::next(p);
        kdSpan* span = At(p);
        kdSpan* prev = nullptr;
        kdSpan* next = nullptr;
        const bool neighbours = GetNeighbourSpans(p, prev, next) && prev != span && next != span;
        if (span->GetLength(tol) < 1e-10) {
            // Without a separate neighbour on each side nothing could take over the two ends, so
            // the span stays.
            if (neighbours) {
                const gePoint3 mid = (span->GetStart() + span->GetEnd()) * 0.5;
                prev->SetEnd(mid);
                next->SetStart(mid);
                RemoveSpanAt(p);
            }
        } else if (kdArcSpan* arc = AsArc(span); arc && std::fabs(arc->GetBulge()) < 0.4 &&
                                                 std::fabs(arc->GetChordLength() * 0.5 * arc->GetBulge()) < tol) {
            // A nearly flat arc between two lines that meet near its middle is a rounded-off
            // corner: the lines take the corner back.
            gePoint2 corner;
            if (neighbours && prev->IsStraight() && next->IsStraight())
                corner = IntersectSegments(XY(prev->GetStart()), XY(prev->GetEnd()), XY(next->GetStart()),
                                           XY(next->GetEnd()), true);
            // The corner stays unset when a neighbour is missing or curved, or when the lines do
            // not cross. The arc then gives way to its chord, which keeps both end points.
            if (!corner.isUnset() && gePoint2::isNear(corner, XY(arc->GetMidArcPoint()), tol)) {
                prev->SetEnd2D(corner);
                next->SetStart2D(corner);
                RemoveSpanAt(p);
            } else {
                ReplaceSpanAt(p, PlainLine(arc->GetStart(), arc->GetEnd()));
            }
        }
        p = after;
    }
    InvalidateCaches();
}

// Turns fillets of the given radius back into sharp corners. An arc between two lines that both
// run on into the corner disappears and the lines are lengthened; any other matching arc becomes
// two lines through the corner. True when an arc was replaced, and also for a clockwise contour,
// which is left as it is.
bool kdContour::SharpenArcCorners(double radius, bool convex, double maxDistance)
{
    if (IsEmpty())
        return false;
    if (IsClockwise())
        return true;
    if (radius == 0.0 || maxDistance <= 0.0)
        return false;

    bool replaced = false;
    Position p = HeadPosition();
    while (p != NoPosition()) {
        Position after = std::next(p);
        kdArcSpan* arc = AsArc(At(p));
        // Past the clockwise test, a positive bulge turns the same way as the contour and so is a
        // convex corner; zero or negative counts as concave.
        if (!arc || (convex ? !(arc->GetBulge() > 0.0) : !(arc->GetBulge() <= 0.0))) {
            p = after;
            continue;
        }
        double r = 0.0;
        gePoint3 c3;
        const double sweep = arc->GetSweep(&r, &c3);
        const double cosHalf = std::cos(sweep / 2.0);
        // Distance from the centre to the point where the tangents at the arc's ends cross. For
        // radius 10 and a sweep of 90 degrees it is 10 / 0.7071 = 14.14, so the corner lies 4.14
        // beyond the arc and maxDistance must be larger than that. Near a half circle the tangents
        // are almost parallel and the distance grows past any usual limit.
        const double k = cosHalf != 0.0 ? std::fabs(r / cosHalf) : 0.0;
        if (std::fabs(r - radius) >= GetTolerance() || cosHalf == 0.0 || !(k < maxDistance + r)) {
            p = after;
            continue;
        }
        const gePoint2 centre = XY(c3);
        // The sum of the two radius vectors points along the bisector, the line on which the
        // corner lies.
        gePoint2 direction = (XY(arc->GetStart()) - centre) + (XY(arc->GetEnd()) - centre);
        direction.normalize();
        gePoint2 corner = centre + k * direction;

        kdSpan* prev = nullptr;
        kdSpan* next = nullptr;
        GetNeighbourSpans(p, prev, next);
        if (prev && next && prev->IsStraight() && next->IsStraight()) {
            // The neighbour must already head for the corner; lengthening it then keeps its
            // direction to within the 3 degrees of Aligned.
            const bool prevAligned = Aligned(corner - XY(prev->GetEnd()), prev->GetEndTangent(true));
            const bool nextAligned = Aligned(XY(next->GetStart()) - corner, next->GetStartTangent(true));
            if (prevAligned && nextAligned) {
                prev->SetEnd2D(corner);
                next->SetStart2D(corner);
                RemoveSpanAt(p);
                replaced = true;
                p = after;
                continue;
            }
            // One side runs on into the corner and the other does not: the corner goes where
            // the two lines cross, so the new lines continue both neighbours.
            if (prevAligned != nextAligned) {
                const gePoint2 crossing = IntersectSegments(XY(prev->GetStart()), XY(prev->GetEnd()),
                                                            XY(next->GetStart()), XY(next->GetEnd()), true);
                if (!crossing.isUnset())
                    corner = crossing;
            }
        }
        const gePoint3 corner3(corner, arc->GetStart().z);
        const gePoint3 end = arc->GetEnd();
        // The first half goes in ahead of the arc and the second takes the arc's place, which
        // keeps the spans in path order: start to corner, corner to end.
        if (!InsertSpanBefore(p, PlainLine(arc->GetStart(), corner3)))
            return false;
        ReplaceSpanAt(p, PlainLine(corner3, end));
        replaced = true;
        p = after;
    }
    if (!replaced)
        return false;
    InvalidateCaches();
    return true;
}

// Replaces Bezier spans, and arcs unless keepArcs is set, by lines within the tolerance; zero or
// less means the contour's own. It stops at the first span that cannot be replaced, and those
// before it stay lines.
bool kdContour::FlattenBeziers(double tolerance, bool keepArcs)
{
    if (tolerance <= 0.0)
        tolerance = GetTolerance();
    bool ok = true;
    for (Position p = HeadPosition(); p != NoPosition();) {
        // The lines are inserted before p, so going on from the old successor does not visit them.
        Position after = std::next(p);
        const kdSpan* span = At(p);
        if ((span->GetType() == kdSpan::TypeBezier || (!keepArcs && span->IsArc())) &&
            !ReplaceSpanByLines(p, tolerance)) {
            ok = false;
            break;
        }
        p = after;
    }
    InvalidateCaches();
    return ok;
}

bool kdContour::ReplaceSpanByLines(Position position, double tolerance)
{
    if (position == NoPosition())
        return false;
    if (At(position)->GetType() == kdSpan::TypeLine)
        return true;
    // The lines go in first and the curve is removed after that, so a failed insertion does not
    // cost the contour its span.
    if (!InsertPolygonBefore(*this, position, tolerance, PlainLine))
        return false;
    RemoveSpanAt(position);
    InvalidateCaches();
    return true;
}

// Builds a new contour of plain lines at z 0 from this one's polyline, cutting lines longer than
// maxLength into equal pieces; a maxLength of zero or less cuts nothing. The tolerance argument
// governs the polyline alone, while the result carries this contour's tolerance. Null when there
// are no points or a line cannot be added.
std::unique_ptr<kdContour> kdContour::CreateSubdividedPolyline(double tolerance, double maxLength) const
{
    if (tolerance <= 0.0)
        tolerance = GetTolerance();
    std::vector<gePoint2> points;
    const int count = GetPolyline(points, tolerance);
    if (count == 0)
        return nullptr;
    auto result = std::make_unique<kdContour>(-1, GetTolerance());
    if (!result->MoveTo2D(points[0]))
        return nullptr;
    for (int i = 1; i < count; ++i) {
        const gePoint2 a = points[i - 1];
        const gePoint2 b = points[i];
        const double length = (b - a).length();
        if (maxLength > 0.0 && length > maxLength) {
            // The number of cut points, one less than the pieces. A line of 10 with a limit of 4
            // gives 2 cuts, at 1/3 and 2/3, and three pieces of 3.33.
            const int inner = static_cast<int>(length / maxLength);
            for (int j = 1; j <= inner; ++j)
                if (!result->LineToWithType(gePoint3(a + (b - a) * (double(j) / (inner + 1)), 0.0), kdSpan::TypeLine))
                    return nullptr;
        }
        if (!result->LineToWithType(gePoint3(b, 0.0), kdSpan::TypeLine))
            return nullptr;
    }
    return result;
}

// Gives both curves the same tangent at their joint, the bisector of their chord directions, with
// handles a third of each chord long. Chords (0,0)-(3,0) and (3,0)-(3,6) give the direction
// (0.707, 0.707) and handles at about (2.29, -0.71) and (4.41, 1.41). The old handles at the joint
// are not consulted. False, with nothing changed, for a null span or a chord of almost no length.
bool kdContour::SmoothBezierJoint(kdBezierSpan* a, kdBezierSpan* b)
{
    if (!a || !b)
        return false;
    const gePoint2 joint = XY(b->GetStart());
    gePoint2 u = joint - XY(a->GetStart());
    gePoint2 v = XY(b->GetEnd()) - joint;
    const double lu = u.length();
    const double lv = v.length();
    if (lu < 1e-11 || lv < 1e-11)
        return false;
    u /= lu;
    v /= lv;
    gePoint2 d = u + v;
    if (d.length() < 1e-14)
        v.perpendicular(d); // the chords run back on each other
    else
        d.normalize();
    a->SetControlPoint(1, joint - 0.333 * lu * d);
    b->SetControlPoint(0, joint + 0.333 * lv * d);
    InvalidateCaches();
    return true;
}

void kdContour::SmoothBezierJoints()
{
    if (GetSpanCount() < 2)
        return;
    const bool closed = IsClosed();
    // The joint where the list's end meets its start is not reached by the loop below. A span that
    // is not a Bezier arrives as null and is refused.
    if (closed)
        SmoothBezierJoint(AsBezier(LastSpan()), AsBezier(FirstSpan()));
    for (Position p = HeadPosition(); std::next(p) != NoPosition(); ++p) {
        kdBezierSpan* a = AsBezier(At(p));
        kdBezierSpan* b = AsBezier(At(std::next(p)));
        if (a && b)
            SmoothBezierJoint(a, b);
    }
    if (!closed) {
        if (kdBezierSpan* first = AsBezier(FirstSpan())) {
            // Both handles of the first span leave its chord by the same offset.
            const gePoint2 s = XY(first->GetStart());
            const gePoint2 d = XY(first->GetEnd()) - s;
            // On an open contour no joint sets the first span's starting handle, so it copies the
            // other one's offset from the chord. With a chord from (0,0) to (3,0) and the second
            // handle at (2, 0.5), the offset is (0, 0.5) and the first handle goes to (1, 0.5).
            const gePoint2 offset = first->GetControlPoint(1) - (s + 0.66666 * d);
            if (offset.lengthSquared() < 1e-14)
                return;
            first->SetControlPoint(0, s + 0.333333 * d + offset);
        }
    }
    InvalidateCaches();
}

// Finds the centre where the perpendicular bisectors of p1-p2 and p2-p3 cross. The result is unset
// and the radius 0 when two points coincide within the tolerance, when the points lie on one line
// and the bisectors are parallel, or when the chords are too coarse for the ratio.
gePoint2 kdContour::CircleCentreFromThreePoints(const gePoint2& p1, const gePoint2& p2, const gePoint2& p3,
                                                double ratio, double tolerance, double& radius)
{
    radius = 0.0;
    if (gePoint2::isNear(p1, p2, tolerance) || gePoint2::isNear(p2, p3, tolerance) ||
        gePoint2::isNear(p1, p3, tolerance))
        return gePoint2();
    // Each perpendicular bisector as a segment reaching 1e8 to both sides of its chord.
    auto bisector = [](const gePoint2& a, const gePoint2& b, gePoint2& from, gePoint2& to) {
        const gePoint2 mid = (a + b) * 0.5;
        gePoint2 n;
        (b - a).perpendicular(n);
        n.normalize();
        from = mid - 1e8 * n;
        to = mid + 1e8 * n;
    };
    gePoint2 a1, a2, b1, b2;
    bisector(p1, p2, a1, a2);
    bisector(p2, p3, b1, b2);
    const gePoint2 centre = IntersectSegments(a1, a2, b1, b2, false);
    if (centre.isUnset())
        return centre;
    const double r = (p2 - centre).length();
    // A sagitta is the height of the arc over its chord. Limiting it to a share of the radius
    // limits the angle of a step: a ratio of 0.01 admits chords of up to about 16 degrees. A ratio
    // of zero or less switches the test off.
    if (ratio > 0.0) {
        const double sagitta1 = r - (centre - (p1 + p2) * 0.5).length();
        const double sagitta2 = r - (centre - (p2 + p3) * 0.5).length();
        if (sagitta1 > ratio * r || sagitta2 > ratio * r)
            return gePoint2();
    }
    radius = r;
    return centre;
}

bool kdContour::IsChordOnCircle(const gePoint2& centre, const gePoint2& p1, const gePoint2& p2, double radius,
                                double ratio, double tolerance)
{
    if (gePoint2::isNear(p1, p2, tolerance) || gePoint2::isNear(p1, centre, tolerance))
        return false;
    if (std::fabs((p1 - centre).length() - radius) > 2.0 * tolerance ||
        std::fabs((p2 - centre).length() - radius) > 2.0 * tolerance)
        return false;
    // The ends alone would let a long chord across the circle pass, so its middle must be near the
    // circle too. With radius 10 and ratio 0.01 the middle may lie 0.1 inside, a chord of about
    // 2.8.
    return std::fabs((centre - (p1 + p2) * 0.5).length() - radius) <= radius * ratio;
}

// Finds the longest run of straight spans from the position that follows one circle, and returns
// its last span. The first two spans fix the circle and later ones must fit it; it is not refitted
// as the run grows. The centre and radius are written only on success. The search ends at the
// list's end and does not wrap.
kdContour::Position kdContour::FindArcRun(Position position, double ratio, double tolerance, gePoint2& centre,
                                          double& radius) const
{
    if (position == NoPosition() || std::next(position) == NoPosition())
        return NoPosition();
    const kdSpan* a = At(position);
    const kdSpan* b = At(std::next(position));
    if (!a->IsStraight() || !b->IsStraight())
        return NoPosition();
    double r = 0.0;
    const gePoint2 c =
        CircleCentreFromThreePoints(XY(a->GetStart()), XY(b->GetStart()), XY(b->GetEnd()), ratio, tolerance, r);
    if (c.isUnset() || !(r > 0.0))
        return NoPosition();

    Position last = std::next(position);
    int count = 2;
    for (Position q = std::next(last); q != NoPosition(); ++q) {
        const kdSpan* s = At(q);
        if (!s->IsStraight() || !IsChordOnCircle(c, XY(s->GetStart()), XY(s->GetEnd()), r, ratio, tolerance))
            break;
        last = q;
        ++count;
    }
    // Two chords with distinct ends off one line always have a circle through them, so it takes a
    // third to show an arc.
    if (count < 3)
        return NoPosition();

    double sum = 0.0;
    double longest = -1.0;
    const kdSpan* longestSpan = nullptr;
    for (Position q = position;; ++q) {
        const double length = At(q)->GetLength(0.00001);
        sum += length;
        if (length > longest) {
            longest = length;
            longestSpan = At(q);
        }
        if (q == last)
            break;
    }
    const gePoint2 chordMid = (XY(longestSpan->GetStart()) + XY(longestSpan->GetEnd())) * 0.5;
    const double d = std::fabs(r - (c - chordMid).length());
    if (d > 1000.0 * tolerance)
        return NoPosition();
    const double meanOthers = (sum - longest) / (count - 1);
    // Keeps a long straight side out of an arc between short chords. Lengths 1, 1 and 12 on radius
    // 50 with ratio 0.01 have a mean of 1 for the others, and the long one rises 0.36, more than
    // 0.25, so the run is refused.
    if (longest > 5.0 * meanOthers && d > std::max(0.25 * meanOthers, 0.1 * ratio * r))
        return NoPosition();
    centre = c;
    radius = r;
    return last;
}

bool kdContour::FitArcsToLineRuns(double ratio)
{
    if (!IsClosed() || GetSpanCount() <= 3)
        return false;
    // Runs are not followed past the list's end, so the choice of first span decides whether an
    // arc is found whole or in two parts.
    StartAtLongestSpan();
    const double tol = GetTolerance();
    bool replaced = false;
    Position p = HeadPosition();
    while (p != NoPosition()) {
        gePoint2 centre;
        double radius = 0.0;
        Position last = FindArcRun(p, ratio, tol, centre, radius);
        if (last == NoPosition()) {
            ++p;
            continue;
        }
        Position resume = std::next(last);
        kdSpan* first = At(p);
        kdSpan* lastSpan = At(last);
        const bool antiClockwise = gePoint2::sideOf(centre, XY(first->GetStart()), XY(first->GetEnd())) == 1;

        // One arc for the run; a run sweeping more than a half circle (a whole polygonised
        // circle, say) goes in as arcs of at most a half circle, which a bulge can hold.
        auto arc = std::make_unique<kdContour>(tol);
        arc->BeginAt(first->GetStart());
        double swept = 0.0;
        gePoint2 reached = XY(first->GetStart());
        for (Position q = p;; ++q) {
            const gePoint2 end = XY(At(q)->GetEnd());
            const double step = ChordAngle(centre, reached, end);
            // A regular 12-gon steps by 30 degrees: six steps fill a half circle, the seventh
            // sends out the first arc and starts the next. The small allowance keeps rounding from
            // cutting a run of exactly pi one step early. A first step is not tested, as there
            // would be no arc to send out yet.
            if (swept > 0.0 && swept + step > gePi + 1e-9) {
                arc->ArcToAroundCentre(reached, centre, antiClockwise);
                swept = 0.0;
            }
            swept += step;
            reached = end;
            if (q == last)
                break;
        }
        arc->ArcToAroundCentre(XY(lastSpan->GetEnd()), centre, antiClockwise);
        if (!ReplaceSpanRun(first, lastSpan, std::move(arc)))
            return false;
        replaced = true;
        p = resume;
    }
    if (replaced)
        JoinEnds();
    return replaced;
}
