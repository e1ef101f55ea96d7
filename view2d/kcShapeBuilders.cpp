/*
 * Builds closed contours from the measurements of a shape, and recognises such shapes in existing
 * contours so that the measurements can be read back. The builders answer null for unusable input
 * or when a span cannot be added. The testers go by geometry alone: polygons and stars first pass
 * RegularLines, which checks the sides and finds the centre, while rectangles and ellipses are
 * compared span by span within the contour's own tolerance. Builders and testers share the bulge
 * and handle constants, so a change to one side has to be matched on the other.
 */
#include "view2d/kcShapeBuilders.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcContourShapes.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// How far the polygon and star tests let lengths and distances stray.
constexpr double kShapeTolerance = 0.0001;

bool IsUsable(const gePoint2& point) { return !point.isUnset() && std::isfinite(point.x) && std::isfinite(point.y); }

gePoint2 OnCircle(const gePoint2& centre, double radius, double degrees)
{
    return {centre.x + radius * std::cos(degrees * kDegree), centre.y + radius * std::sin(degrees * kDegree)};
}

// A closed contour of lines through the corners, handed to a drawing object.
std::unique_ptr<kcCadContour> ClosedLines(const std::vector<gePoint2>& corners)
{
    // The corners must not be empty, as front() is read unchecked; both callers refuse fewer than
    // three sides or points first.
    auto contour = std::make_unique<kdContour>(-1, GetJobBaseTolerance());
    if (!contour->MoveTo2D(corners.front()))
        return nullptr;
    // The index runs one past the end and wraps round, so the last line ends on the first corner's
    // exact values and closes the contour.
    for (size_t i = 1; i <= corners.size(); ++i)
        if (!contour->LineTo2D(corners[i % corners.size()]))
            return nullptr;
    return std::make_unique<kcCadContour>(std::move(contour));
}

double Distance(const gePoint2& a, const gePoint3& b)
{
    // The height of b is left out: the shapes are judged in the plane.
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The closed contour of straight spans of one length shared by polygons and stars, with its area
// centroid; none otherwise. It runs at every selection change, so one pass over the spans
// checks them and sums the centroid of their polygon (the corners are the polygon).
const kdContour* RegularLines(kcCadObject* object, gePoint2& centre)
{
    const kdContour* contour = object ? object->GetContour() : nullptr;
    if (!contour || contour->IsEmpty() || !contour->IsClosed())
        return nullptr;
    const gePoint3& first = contour->FirstSpan()->GetStart();
    const gePoint3& firstEnd = contour->FirstSpan()->GetEnd();
    // Lengths are compared squared: between (length - tolerance)^2 and (length + tolerance)^2.
    const double length = std::hypot(firstEnd.x - first.x, firstEnd.y - first.y);
    // Without the bound at zero, a length of 0.00005 would give -0.00005, whose square is a
    // positive lower limit that could refuse even shorter sides.
    const double shortest = std::max(0.0, length - kShapeTolerance), longest = length + kShapeTolerance;
    const double low = shortest * shortest, high = longest * longest;
    double area = 0.0, cx = 0.0, cy = 0.0;
    for (const kdSpan* span : contour->GetSpanList()) {
        // Plain lines, by far the most, are told without the call.
        if (span->GetType() != kdSpan::TypeLine && !span->IsStraight())
            return nullptr;
        const gePoint3 &a = span->GetStart(), &b = span->GetEnd();
        // Relative to the first corner, which keeps the sums exact far from the origin.
        const double ax = a.x - first.x, ay = a.y - first.y, bx = b.x - first.x, by = b.y - first.y;
        const double squared = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        if (squared < low || squared > high)
            return nullptr;
        // Twice the signed area of the triangle of the first corner, a and b. A clockwise contour
        // makes all three sums change sign, which cancels in the division below.
        const double cross = ax * by - bx * ay;
        area += cross;
        cx += (ax + bx) * cross;
        cy += (ay + by) * cross;
    }
    // A contour that runs out and back along one line has no area to divide by; the negated test
    // also catches a sum that is not a number.
    if (!(std::fabs(area) > 0.0))
        return nullptr;
    // As area holds twice the area, the usual divisor of six areas becomes three. For the unit
    // square area is 2 and cx is 3, so x is 3 / 6 = 0.5.
    centre = {first.x + cx / (3.0 * area), first.y + cy / (3.0 * area)};
    // The centre is already written when this test fails, so callers may use it only with a
    // contour returned.
    return IsUsable(centre) ? contour : nullptr;
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

} // namespace

std::unique_ptr<kcCadContour> CreateCircle(double diameter, const gePoint2& centre)
{
    // The negated comparison also refuses a diameter that is not a number, which a plain test for
    // zero or less would let through.
    if (!(diameter > 0.0) || !std::isfinite(diameter) || !IsUsable(centre))
        return nullptr;
    auto contour = CreateCircleContour(centre.x, centre.y, diameter / 2.0, GetJobBaseTolerance(), 0.0);
    return contour ? std::make_unique<kcCadContour>(std::move(contour)) : nullptr;
}

std::vector<gePoint2> GetPolygonDirections(int sides)
{
    std::vector<gePoint2> directions;
    if (sides < 3)
        return directions;
    directions.reserve(sides);
    const double step = 360.0 / sides;
    // Starting half a step past straight down makes the bottom side level. For four sides the step
    // is 90 and the corners lie at -45, 45, 135 and 225 degrees.
    for (int i = 0; i < sides; ++i)
        directions.push_back(OnCircle({0, 0}, 1.0, step / 2.0 - 90.0 + i * step));
    return directions;
}

std::vector<gePoint2> GetStarDirections(int points)
{
    std::vector<gePoint2> directions;
    if (points < 3)
        return directions;
    const double step = 360.0 / points, half = step / 2.0;
    directions.reserve(2 * static_cast<size_t>(points));
    // The inner corner before the top point starts it, so that the top is the first outer corner.
    directions.push_back(OnCircle({0, 0}, 1.0, 90.0 - half));
    // Five points have a step of 72 and a half of 36: inner 54, outer 90, inner 126 and so on, up
    // to the last outer corner at 378. That one adds no inner corner, since 414 degrees would be
    // the one at 54 again. Even entries are thus inner and odd ones outer, which CreateStar relies
    // on.
    for (int k = 0; k < points; ++k) {
        directions.push_back(OnCircle({0, 0}, 1.0, 90.0 + k * step));
        if (k + 1 < points)
            directions.push_back(OnCircle({0, 0}, 1.0, 90.0 + k * step + half));
    }
    return directions;
}

std::unique_ptr<kcCadContour> CreatePolygon(const gePoint2& centre, double radius, int sides)
{
    if (!(radius > 0.0) || !std::isfinite(radius) || !IsUsable(centre) || sides < 3)
        return nullptr;
    std::vector<gePoint2> corners = GetPolygonDirections(sides);
    // The radius reaches to the corners, not to the middle of the sides: four sides with radius 1
    // are each about 1.414 long.
    for (gePoint2& p : corners)
        p = {centre.x + radius * p.x, centre.y + radius * p.y};
    return ClosedLines(corners);
}

std::unique_ptr<kcCadContour> CreateStar(const gePoint2& centre, double outerRadius, double innerRadius, int points)
{
    // The inner radius needs no finite test of its own, because it has to be smaller than a finite
    // outer one.
    if (!(innerRadius > 0.0) || !(outerRadius > innerRadius) || !std::isfinite(outerRadius) || !IsUsable(centre) ||
        points < 3)
        return nullptr;
    std::vector<gePoint2> corners = GetStarDirections(points);
    for (size_t i = 0; i < corners.size(); ++i) {
        const double r = i % 2 == 0 ? innerRadius : outerRadius;
        corners[i] = {centre.x + r * corners[i].x, centre.y + r * corners[i].y};
    }
    return ClosedLines(corners);
}

std::unique_ptr<kcCadContour> CreateRectangle(double width, double height, const gePoint2& corner,
                                              double signedCornerRadius)
{
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height) || !IsUsable(corner))
        return nullptr;
    const double x = corner.x, y = corner.y, u = std::fabs(signedCornerRadius);
    auto rectangle = std::make_unique<kcCadPolyline>();
    bool made = true;
    // A corner radius that is zero, not finite or more than half a side gives a plain rectangle
    // and not a failure: 10 by 4 with radius 3 gets square corners, as 3 is above 2.
    if (!(u > 0.0) || !std::isfinite(u) || u > width / 2.0 || u > height / 2.0) {
        for (const gePoint2& p : {gePoint2{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}, {x, y}})
            made = made && rectangle->AddLineTo(p);
        return made ? std::move(rectangle) : nullptr;
    }
    // The sign of the radius becomes the sign of the bulge, and IsRoundedRectangle reads it back
    // the same way. It holds for the counter-clockwise order in which the corners follow below.
    const double q = signedCornerRadius > 0.0 ? kQuarterArcBulge : -kQuarterArcBulge;
    // A radius of half a side leaves no straight piece on that side: a zero-length line there
    // would be a span no later edit can handle.
    const double tolerance = GetJobBaseTolerance();
    // A 10 by 4 rectangle with radius 2 keeps level sides of length 6 and drops the upright ones,
    // leaving four arcs and two lines, one of the span counts IsRectangle accepts.
    const bool horizontal = width - 2.0 * u >= tolerance, vertical = height - 2.0 * u >= tolerance;
    made = rectangle->AddLineTo({x, y + u}) && rectangle->AddArcTo({x + u, y}, q);
    if (horizontal)
        made = made && rectangle->AddLineTo({x + width - u, y});
    made = made && rectangle->AddArcTo({x + width, y + u}, q);
    if (vertical)
        made = made && rectangle->AddLineTo({x + width, y + height - u});
    made = made && rectangle->AddArcTo({x + width - u, y + height}, q);
    if (horizontal)
        made = made && rectangle->AddLineTo({x + u, y + height});
    made = made && rectangle->AddArcTo({x, y + height - u}, q);
    // Without upright sides the last arc ends at y + height - u, which equals the starting y + u
    // only within the tolerance. Closing is then not certain, so a contour still open is given up.
    if (vertical)
        made = made && rectangle->AddLineTo({x, y + u});
    else if (made && rectangle->GetContour() && !rectangle->GetContour()->IsClosed())
        made = false;
    return made ? std::move(rectangle) : nullptr;
}

std::unique_ptr<kcCadContour> CreateEllipse(double width, double height, const gePoint2& corner)
{
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height) || !IsUsable(corner))
        return nullptr;
    const gePoint2 c{corner.x + width / 2.0, corner.y + height / 2.0};
    const gePoint2 top{c.x, c.y + height / 2.0}, left{c.x - width / 2.0, c.y}, bottom{c.x, c.y - height / 2.0},
        right{c.x + width / 2.0, c.y};
    // The ratio applies to the full width and height, not to the half axes; IsEllipse measures the
    // handles by the same rule.
    const double kx = kEllipseHandleRatio * width, ky = kEllipseHandleRatio * height;
    auto contour = std::make_unique<kdContour>(-1, GetJobBaseTolerance());
    // The curves run from the top over left, bottom and right, so corners on the upright and the
    // level axis alternate, as IsEllipse expects.
    const bool made = contour->AddBezier2D(top, left, {top.x - kx, top.y}, {left.x, left.y + ky}) &&
                      contour->AddBezier2D(left, bottom, {left.x, left.y - ky}, {bottom.x - kx, bottom.y}) &&
                      contour->AddBezier2D(bottom, right, {bottom.x + kx, bottom.y}, {right.x, right.y - ky}) &&
                      contour->AddBezier2D(right, top, {right.x, right.y + ky}, {top.x + kx, top.y});
    return made ? std::make_unique<kcCadContour>(std::move(contour)) : nullptr;
}

bool GetCircleDiameter(const kdContour* contour, double& diameter) { return IsCircleContour(contour, diameter); }

bool IsEditableCircle(kcCadObject* object, double& diameter)
{
    diameter = 0.0;
    const kdContour* contour = object ? object->GetContour() : nullptr;
    if (!contour || contour->IsEmpty())
        return false;
    double found = 0.0;
    // Two forms count as a circle: a contour that IsCircleContour accepts, and an ellipse of four
    // Bezier spans whose width and height agree within the job's tolerance.
    if (GetCircleDiameter(contour, found)) {
        diameter = found;
        return true;
    }
    if (!IsEllipse(contour))
        return false;
    const geBox2 bounds = contour->GetBounds();
    if (!(std::fabs(bounds.width() - bounds.height()) < GetJobBaseTolerance()))
        return false;
    diameter = bounds.width();
    return true;
}

bool IsPolygon(kcCadObject* object, kcPolygonShape* shape)
{
    gePoint2 centre;
    const kdContour* contour = RegularLines(object, centre);
    if (!contour || contour->GetSpanCount() <= 2)
        return false;
    // Sides of one length are not enough: a rhombus with diagonals 6 and 8 has four sides of 5,
    // but corners 3 and 4 away from the centre, and is refused by the loop below.
    const double radius = Distance(centre, contour->StartPoint());
    const double nearest = std::max(0.0, radius - kShapeTolerance), farthest = radius + kShapeTolerance;
    const double low = nearest * nearest, high = farthest * farthest;
    // Testing the ends covers all corners, since in a closed contour each corner is the end of one
    // span.
    for (const kdSpan* span : contour->GetSpanList()) {
        const double dx = span->GetEnd().x - centre.x, dy = span->GetEnd().y - centre.y;
        const double squared = dx * dx + dy * dy;
        if (squared < low || squared > high)
            return false;
    }
    if (shape)
        *shape = {centre, radius, contour->GetSpanCount()};
    return true;
}

bool IsStar(kcCadObject* object, kcStarShape* shape)
{
    gePoint2 centre;
    const kdContour* contour = RegularLines(object, centre);
    // Each point of a star takes two spans, so the count must be even and at least six; ten spans
    // are five points.
    if (!contour || contour->GetSpanCount() % 2 != 0 || contour->GetSpanCount() / 2 <= 2)
        return false;
    const kdSpan* first = contour->FirstSpan();
    const double a = Distance(centre, first->GetStart()), b = Distance(centre, first->GetEnd());
    // The contour may start at an inner or an outer corner, so the larger distance is taken as the
    // outer radius.
    const double outer = std::max(a, b), inner = std::min(a, b);
    // A regular hexagon also has an even count of equal sides, but its two distances are the same;
    // it is left to IsPolygon.
    if (outer - inner < kShapeTolerance)
        return false;
    for (const kdSpan* span : contour->GetSpanList()) {
        const double s = Distance(centre, span->GetStart()), e = Distance(centre, span->GetEnd());
        // Each span has to join one inner and one outer corner, which also makes sure that the two
        // kinds alternate.
        if (!Near(std::max(s, e), outer, kShapeTolerance) || !Near(std::min(s, e), inner, kShapeTolerance))
            return false;
    }
    if (shape)
        *shape = {centre, outer, inner, contour->GetSpanCount() / 2};
    return true;
}

namespace {

double SquaredDistance(const gePoint3& a, const gePoint3& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Four straight spans with diagonals of one length and a first side along x or y.
bool IsPlainRectangle(const std::vector<const kdSpan*>& spans, double t)
{
    for (const kdSpan* span : spans)
        if (!span->IsStraight())
            return false;
    const gePoint3 &s0 = spans[0]->GetStart(), &s1 = spans[1]->GetStart(), &s2 = spans[2]->GetStart(),
                   &s3 = spans[3]->GetStart();
    if (std::fabs(SquaredDistance(s0, s2) - SquaredDistance(s1, s3)) > 4.0 * t * t)
        return false;
    // Either the first or the last side has to lie along x. A rectangle turned by 30 degrees has
    // neither and is refused.
    return Near(s0.y, s1.y, t) || Near(s0.y, s3.y, t);
}

// Four arcs of one chord and bulge, with no, two (opposite) or four straight sides between
// them along x or y, opposite sides of one length.
bool IsRoundedRectangle(const std::vector<const kdSpan*>& spans, double t, double& radius)
{
    std::vector<const kdArcSpan*> arcs;
    std::vector<const kdSpan*> lines;
    for (const kdSpan* span : spans) {
        if (span->IsArc())
            arcs.push_back(dynamic_cast<const kdArcSpan*>(span));
        else if (span->IsStraight())
            lines.push_back(span);
        else
            return false;
    }
    if (arcs.size() != 4 || (lines.size() != 0 && lines.size() != 2 && lines.size() != 4))
        return false;
    // The loop begins with arcs[0] itself, so its null test comes before anything is read through
    // it.
    for (const kdArcSpan* arc : arcs)
        if (!arc || !Near(arc->GetChordLength(), arcs[0]->GetChordLength(), t) ||
            !Near(arc->GetBulge(), arcs[0]->GetBulge(), 0.00001))
            return false;
    // Opposite sides: the first and third, the second and fourth (of two, the pair).
    const auto sameLength = [&](size_t i, size_t j) {
        return Near(lines[i]->GetChordLength(), lines[j]->GetChordLength(), t);
    };
    // Lines are listed in contour order, so opposite sides are two apart when there are four: a 10
    // by 4 rectangle with radius 1 has lengths 8, 2, 8, 2.
    if ((lines.size() == 4 && (!sameLength(0, 2) || !sameLength(1, 3))) || (lines.size() == 2 && !sameLength(0, 1)))
        return false;
    for (const kdSpan* line : lines) {
        const gePoint3 &a = line->GetStart(), &b = line->GetEnd();
        if (!Near(a.x, b.x, t) && !Near(a.y, b.y, t))
            return false;
    }
    // Four arcs alone must still meet at right angles (quarter arcs); rounded outwards they are a
    // circle, which is the circle form's to edit.
    if (lines.empty() && !Near(arcs[0]->GetBulge(), -kQuarterArcBulge, 0.00001))
        return false;
    const double r = std::fabs(RadiusFromBulge(arcs[0]->GetStart(), arcs[0]->GetEnd(), arcs[0]->GetBulge()));
    // The size comes from the chord and the bulge, the sign from the bulge alone.
    radius = arcs[0]->GetBulge() < 0.0 ? -r : r;
    return true;
}

} // namespace

bool IsRectangle(const kdContour* contour, double& signedCornerRadius)
{
    signedCornerRadius = 0.0;
    if (!contour || contour->IsEmpty() || !contour->IsClosed())
        return false;
    const int count = contour->GetSpanCount();
    // Four spans are four sides or four arcs, six are four arcs with one pair of sides, eight are
    // four arcs with both pairs.
    if (count != 4 && count != 6 && count != 8)
        return false;
    const std::vector<const kdSpan*> spans(contour->GetSpanList().begin(), contour->GetSpanList().end());
    const double t = contour->GetTolerance();
    // The radius stays 0 for a plain rectangle. Four spans that fail this test may still be four
    // arcs, so they go on to the next one.
    if (count == 4 && IsPlainRectangle(spans, t))
        return true;
    double radius = 0.0;
    if (!IsRoundedRectangle(spans, t, radius))
        return false;
    signedCornerRadius = radius;
    return true;
}

bool IsEllipse(const kdContour* contour)
{
    if (!contour || contour->GetSpanCount() != 4 || !contour->IsClosed())
        return false;
    const std::vector<const kdSpan*> spans(contour->GetSpanList().begin(), contour->GetSpanList().end());
    for (const kdSpan* span : spans)
        if (span->GetType() != kdSpan::TypeBezier)
            return false;
    const double t = contour->GetTolerance();
    const gePoint3 &s0 = spans[0]->GetStart(), &s1 = spans[1]->GetStart(), &s2 = spans[2]->GetStart(),
                   &s3 = spans[3]->GetStart();
    // The four chords join the ends of the axes; opposite chords have to match.
    if (std::fabs(SquaredDistance(s0, s1) - SquaredDistance(s2, s3)) > t * t ||
        std::fabs(SquaredDistance(s1, s2) - SquaredDistance(s3, s0)) > t * t)
        return false;
    // Both axes, from corner 0 to 2 and from 1 to 3, must lie along x or y, so a turned ellipse is
    // refused.
    if ((!Near(s0.x, s2.x, t) && !Near(s0.y, s2.y, t)) || (!Near(s1.x, s3.x, t) && !Near(s1.y, s3.y, t)))
        return false;
    const double a = std::sqrt(SquaredDistance(s0, s2)), w = std::sqrt(SquaredDistance(s3, s1));
    if (!(a > 0.0) || !(w > 0.0))
        return false;
    for (int i = 0; i < 4; ++i) {
        const gePoint3& at = spans[i]->GetStart();
        // The handle leaving a corner is paired with the one arriving there from the span before;
        // for corner 0 that is span 3. In a smooth join they are equal and opposite, so their sum
        // is close to zero.
        const gePoint2 out = spans[i]->GetControlPoint(0), in = spans[(i + 3) % 4]->GetControlPoint(1);
        const double ox = out.x - at.x, oy = out.y - at.y, ix = in.x - at.x, iy = in.y - at.y;
        if (std::hypot(ox + ix, oy + iy) > t)
            return false;
        // Handles lie across the axis that ends at their corner, so their length follows the other
        // axis. For an ellipse 10 wide and 4 high from CreateEllipse, corner 0 is the top, a is 4
        // and w is 10, and the handle there is the ratio times 10.
        if (!Near(std::hypot(ox, oy), kEllipseHandleRatio * (i % 2 == 0 ? w : a), t))
            return false;
    }
    return true;
}
