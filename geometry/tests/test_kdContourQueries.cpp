/*
 * Checks what a kdContour answers about its own shape: area, bounds, polylines, closest points,
 * corners, overlaps and classifications such as circle or degenerate. The tests build small
 * contours whose answers can be worked out by hand, either through the shared fixtures or span by
 * span, and share no variables, so their order does not matter. Many cases sit just either side of
 * a threshold to pin where an answer flips. Empty contours recur because several queries have a
 * special result for them, and out parameters are checked after failed searches as well as
 * successful ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kdBezierSpan.h"
#include "geometry/tests/ContourFixtures.h"
#include "geometry/tests/SpanTestUtil.h"

using namespace contourtest;

namespace {

TEST(kdContourQueries, AreaOrientationBoundsCentroidAndContainmentOfTheFixtures)
{
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        auto contour = f.make();
        ASSERT_TRUE(contour);
        EXPECT_NEAR(contour->GetSignedArea(), f.area, f.areaTol);
        EXPECT_TRUE(contour->IsAreaValid());
        // The sign of the area carries the direction: negative is clockwise, and an area of
        // exactly zero counts as anticlockwise.
        EXPECT_EQ(contour->IsClockwise(), f.area < 0);
        EXPECT_EQ(contour->IsAntiClockwise(), f.area >= 0);
        EXPECT_NEAR(contour->GetArea(), std::fabs(f.area), f.areaTol);
        const geBox2 box = contour->GetBounds();
        EXPECT_XY_NEAR(box.min, f.bounds.min.x, f.bounds.min.y, 1e-12);
        EXPECT_XY_NEAR(box.max, f.bounds.max.x, f.bounds.max.y, 1e-12);
        EXPECT_XY_NEAR(contour->GetCentroid(), f.centroid.x, f.centroid.y, 1e-9);
        if (f.closed) {
            EXPECT_TRUE(contour->IsPointInside(f.inside));
            EXPECT_FALSE(contour->IsPointInside(f.outside));
            // A second outside point, level with the inside one but one unit right of the box, so
            // that sharing a height with the interior is not enough to be reported inside.
            EXPECT_FALSE(contour->IsPointInside({box.max.x + 1.0, f.inside.y}));
        }
    }
}

TEST(kdContourQueries, CircleAreaApproachesTheExactAreaFromBelowAsTheToleranceShrinks)
{
    double previous = 0.0;
    for (double tol : {0.1, 0.01, 0.001, 0.0001}) {
        auto circle = CreateCircleContour(0, 0, 1.0, tol, 0);
        const double area = circle->GetSignedArea();
        // The polygon's vertices lie on the circle and its chords cut inside it, so the area must
        // stay below pi. The shortfall fits in a ring as long as the circumference, 2 pi, and 1.6
        // tolerances wide: about 0.1 for a tolerance of 0.01.
        EXPECT_LT(area, gePi);
        EXPECT_GE(area, previous); // the coarse ones share the capped angular step
        // The polygon's chords stray at most 1.6 tolerances from the arcs.
        EXPECT_LT(gePi - area, 2.0 * gePi * 1.6 * tol);
        previous = area;
    }
}

TEST(kdContourQueries, EmptyAndPointContoursHaveNoCachedArea)
{
    kdContour empty(0.01);
    EXPECT_EQ(empty.GetSignedArea(), 0.0);
    // A zero area alone does not tell an empty contour from one whose area cancels out;
    // IsAreaValid makes the difference visible.
    EXPECT_FALSE(empty.IsAreaValid());
    EXPECT_TRUE(empty.GetBounds().isUnset());
    EXPECT_TRUE(empty.GetCentroid().isUnset());
    EXPECT_FALSE(empty.IsPointInside({0, 0}));
    kdContour point(0.01);
    ASSERT_TRUE(point.MoveToXYZ(2, 3, 4));
    EXPECT_EQ(point.GetSignedArea(), 0.0);
    EXPECT_FALSE(point.IsAreaValid());
    // The point's box is set but has no extent, unlike the empty contour's unset box, and the
    // height of 4 plays no part in it.
    EXPECT_EQ(point.GetBounds(), geBox2({2, 3}, {2, 3}));
    EXPECT_EQ(point.GetCentroid(), gePoint2(2, 3));
    EXPECT_FALSE(point.IsPointInside({2, 3}));
    // The callback accepts everything, so the false result comes from having no span to walk and
    // not from a refusal.
    EXPECT_FALSE(
        point.Polygonize([](const gePoint3&, int, const kdSpan*, int, void*) { return true; }, nullptr, false, 0.01));
}

TEST(kdContourQueries, BoundsTakeTheArcsExtremesNotTheirPolygon)
{
    // An arc from 10 to 100 degrees on the unit circle: its top (90 degrees) is no polygon vertex.
    const double a0 = 10.0 * geDegToRad, a1 = 100.0 * geDegToRad;
    const gePoint3 start(std::cos(a0), std::sin(a0), 0), end(std::cos(a1), std::sin(a1), 0);
    kdContour contour(0.01);
    // The bulge is the tangent of a quarter of the sweep, positive for anticlockwise. Here the
    // sweep is 90 degrees, giving tan(22.5 degrees), about 0.4142.
    ASSERT_TRUE(contour.AddArc(start, end, std::tan((a1 - a0) / 4), kdSpan::TypeArc));
    std::vector<gePoint2> polygon;
    contour.GetPolyline(polygon, contour.GetTolerance());
    double polygonTop = -1.0;
    for (const gePoint2& p : polygon)
        polygonTop = std::max(polygonTop, p.y);
    // Guards the test itself: the polygon must miss the top by more than 1e-6, or the 1e-12 check
    // on the box below could pass with bounds taken from polygon points.
    EXPECT_LT(polygonTop, 1.0 - 1e-6);
    const geBox2 box = contour.GetBounds();
    EXPECT_NEAR(box.max.y, 1.0, 1e-12);
    EXPECT_NEAR(box.max.x, start.x, 1e-12);
    EXPECT_NEAR(box.min.x, end.x, 1e-12);
    EXPECT_NEAR(box.min.y, start.y, 1e-12);
    ASSERT_TRUE(contour.Reverse()); // the same arc clockwise
    // Drops the stored results so that the comparison is made with a box worked out from the
    // reversed arc, not with the one found before.
    contour.InvalidateCaches();
    EXPECT_EQ(contour.GetBounds(), box);

    // An anticlockwise half circle from left to right runs below its chord, down to -r.
    kdContour lower(0.01);
    // A bulge of 1 is tan(45 degrees), a half circle. Its ends are 4 apart, so the radius is 2,
    // the centre is the origin and the lowest point is (0, -2), which is neither end of the span.
    ASSERT_TRUE(lower.AddArc2D({-2, 0}, {2, 0}, 1.0));
    ASSERT_TRUE(lower.LineTo2D({0, 5}));
    const geBox2 b = lower.GetBounds();
    EXPECT_XY_NEAR(b.min, -2, -2, 1e-12);
    EXPECT_XY_NEAR(b.max, 2, 5, 1e-12);
    ASSERT_TRUE(lower.LineTo2D({-3, 1}));
    EXPECT_XY_NEAR(lower.GetBounds().min, -3, -2, 1e-12); // recomputed after the change
    // Heights come from the span ends.
    lower.OffsetZ(1.5);
    const geBox3 b3 = lower.GetBounds3D();
    EXPECT_EQ(b3.min.z, 1.5);
    EXPECT_EQ(b3.max.z, 1.5);
}

TEST(kdContourQueries, PolylineOverwritesFromTheStartAndCountsOnlyTheNewPoints)
{
    auto square = UnitSquare();
    // Nine marker points, more than the square needs. Its five points are the four corners and the
    // start repeated to close it; the rest keep (-7, -7) and the vector is not shortened, so a
    // caller must go by the returned count and not by size().
    std::vector<gePoint2> points(9, gePoint2(-7, -7));
    EXPECT_EQ(square->GetPolyline(points, 0.01), 5);
    EXPECT_EQ(points.size(), 9u);
    EXPECT_EQ(points[0], gePoint2(0, 0));
    EXPECT_EQ(points[2], gePoint2(1, 1));
    EXPECT_EQ(points[4], gePoint2(0, 0));
    EXPECT_EQ(points[5], gePoint2(-7, -7));
    std::vector<gePoint2> grown;
    EXPECT_EQ(square->GetPolyline(grown, 0.01), 5);
    EXPECT_EQ(grown.size(), 5u);
    // A tolerance of zero yields no points, even for straight sides that need no subdivision.
    EXPECT_EQ(square->GetPolyline(grown, 0.0), 0);
    EXPECT_DOUBLE_EQ(square->GetPolylineLength(), 4.0);
    auto circle = FourArcCircle();
    EXPECT_NEAR(circle->GetPolylineLength(), 4.0 * gePi, 0.01);
}

TEST(kdContourQueries, PolygonizeStopsAtARefusalAndSpansReportTheirOwnFirstPoints)
{
    auto square = UnitSquare();
    int firsts = 0, calls = 0;
    EXPECT_TRUE(square->PolygonizeWith(
        [&](const gePoint3&, int position, const kdSpan*, int) {
            ++calls;
            firsts += position == kdSpan::PositionFirst;
            return true;
        },
        false, 0.01));
    // Four spans with two points each. Joints are reported twice, as the end of one span and the
    // first point of the next, whereas GetPolyline above gives five points for the same square.
    EXPECT_EQ(calls, 8);
    EXPECT_EQ(firsts, 4);
    calls = 0;
    // The callback accepts calls 1 and 2 and refuses the third. The count staying at 3 shows that
    // nothing more is reported after a refusal.
    EXPECT_FALSE(
        square->PolygonizeWith([&](const gePoint3&, int, const kdSpan*, int) { return ++calls < 3; }, false, 0.01));
    EXPECT_EQ(calls, 3);
    // An exception from the callback does not reach the caller; it ends the walk and is reported
    // as false, like a refusal.
    EXPECT_FALSE(
        square->PolygonizeWith([](const gePoint3&, int, const kdSpan*, int) -> bool { throw 1; }, false, 0.01));
}

TEST(kdContourQueries, ClosestPointsKeepTheEarlierSpanOnTies)
{
    auto square = UnitSquare();
    struct Case {
        gePoint2 p;
        gePoint2 closest;
        int index;
        double t;
    };
    // The square's spans run bottom, right, top, left, and t is the fraction along the span: (2,
    // 0.25) lands a quarter of the way up span 1. The centre is 0.5 from all four sides, so span 0
    // wins.
    const Case cases[] = {
        {{0.5, -1}, {0.5, 0}, 0, 0.5},
        {{2, 0.25}, {1, 0.25}, 1, 0.25},
        {{-1, -1}, {0, 0}, 0, 0.0}, // also the end of span 3
        {{0.5, 0.5}, {0.5, 0}, 0, 0.5},
    };
    for (const Case& c : cases) {
        int index = -5;
        double t = -5;
        const gePoint2 found = square->FindClosestPoint(c.p, &index, &t);
        EXPECT_EQ(found, c.closest) << c.p.x << "," << c.p.y;
        EXPECT_EQ(index, c.index);
        EXPECT_DOUBLE_EQ(t, c.t);
    }
    int index = -5;
    // With an unset point or an empty contour the index is left as it was, so callers must test
    // the returned point before reading it.
    EXPECT_TRUE(square->FindClosestPoint(gePoint2(), &index, nullptr).isUnset());
    EXPECT_EQ(index, -5);
    EXPECT_TRUE(kdContour(0.1).FindClosestPoint({0, 0}, &index, nullptr).isUnset());
    EXPECT_EQ(index, -5);

    // The first span within the distance, from either end.
    double t = 0;
    // The centre is 0.5 from every side, so a limit of 0.6 accepts whichever span is tried first:
    // span 0 going forward, span 3 going backward. A limit of 0.4 accepts none.
    EXPECT_EQ(square->FindFirstPointWithin({0.5, 0.5}, 0.6, true, &index, &t), gePoint2(0.5, 0));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(square->FindFirstPointWithin({0.5, 0.5}, 0.6, false, &index, &t), gePoint2(0, 0.5));
    EXPECT_EQ(index, 3);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_TRUE(square->FindFirstPointWithin({0.5, 0.5}, 0.4, true, &index, &t).isUnset());
    // Unlike the FindClosestPoint cases above, a miss here overwrites both outputs, with -1 and 0.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(t, 0.0);
}

TEST(kdContourQueries, LowerLeftPoint)
{
    // Closed: the vertex or span midpoint nearest the bounds' lower-left corner.
    auto diamond = Polyline({{2, 0}, {4, 2}, {2, 4}, {0, 2}, {2, 0}});
    // The box corner is (0, 0). The vertices (2, 0) and (0, 2) are 2 away, but the midpoint of the
    // last side, (1, 1), is only about 1.41 away.
    EXPECT_EQ(diamond->GetLowerLeftPoint(), gePoint2(1, 1));
    auto square = Polyline({{1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}});
    EXPECT_EQ(square->GetLowerLeftPoint(), gePoint2(0, 0));
    // Open: the lower end, or the left one when both are level.
    EXPECT_EQ(OpenL()->GetLowerLeftPoint(), gePoint2(2, 0));
    EXPECT_EQ(Polyline({{0, 0}, {1, 5}, {2, 3}})->GetLowerLeftPoint(), gePoint2(0, 0));
    EXPECT_EQ(Polyline({{3, 1}, {1, 5}, {2, 1}})->GetLowerLeftPoint(), gePoint2(2, 1));
    EXPECT_TRUE(kdContour(0.1).GetLowerLeftPoint().isUnset());
}

TEST(kdContourQueries, CircleTestWantsFourQuarterArcsOfEqualSidesAndDiagonals)
{
    // Squash moves the top and bottom points only. The four chords stay equal for any value, so
    // with 1.1 it is the diagonals, 2 and 2.2, that tell the shape from a circle.
    auto quarterCircle = [](double bulge, double squash) {
        auto c = std::make_unique<kdContour>(0.001);
        c->AddArc2D({1, 0}, {0, squash}, bulge);
        c->AddArc2D({0, squash}, {-1, 0}, bulge);
        c->AddArc2D({-1, 0}, {0, -squash}, bulge);
        c->AddArc2D({0, -squash}, {1, 0}, bulge);
        return c;
    };
    double diameter = -1;
    gePoint2 centre;
    EXPECT_TRUE(quarterCircle(0.4142, 1.0)->IsCircle(diameter, centre));
    EXPECT_NEAR(diameter, 2.0, 1e-12);
    EXPECT_XY_NEAR(centre, 0.0, 0.0, 1e-12);
    // An exact quarter arc has a bulge of about 0.41421. The test accepts 0.4142 but not 0.41, and
    // a rejection resets the diameter and centre left by the successful call.
    EXPECT_FALSE(quarterCircle(0.41, 1.0)->IsCircle(diameter, centre));
    EXPECT_EQ(diameter, 0.0);
    EXPECT_TRUE(centre.isUnset());
    EXPECT_FALSE(quarterCircle(0.4142, 1.1)->IsCircle(diameter, centre)); // an ellipse's diagonals differ
    EXPECT_FALSE(UnitSquare()->IsCircle(diameter, centre));
}

TEST(kdContourQueries, DegeneracyAndSpanKinds)
{
    // Lays one span of each given type along the unit square's sides in turn; four types close the
    // square and fewer leave it open.
    auto typed = [](std::initializer_list<int> types) {
        auto c = std::make_unique<kdContour>(0.001);
        const gePoint2 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        int i = 0;
        for (int type : types) {
            c->AddLine2D(corners[i % 4], corners[(i + 1) % 4], type);
            ++i;
        }
        return c;
    };
    constexpr int line = kdSpan::TypeLine, pruned = kdSpan::TypePrunedEdgeLine;
    constexpr int out = kdSpan::TypeConnectorOut, back = kdSpan::TypeConnectorBack;
    EXPECT_FALSE(typed({pruned, line, pruned, line})->IsDegenerate());
    // One line among three connectors is degenerate, while two lines between two pruned edges, as
    // above, are not.
    EXPECT_TRUE(typed({out, out, line, out})->IsDegenerate());
    EXPECT_FALSE(typed({out, out, out})->IsDegenerate()); // only one and four spans are judged
    EXPECT_TRUE(typed({out, back, out, back})->IsAllConnectors());
    EXPECT_FALSE(typed({out, back, line, back})->IsAllConnectors());
    // With no spans there is nothing that is not a connector, so an empty contour answers true.
    EXPECT_TRUE(kdContour(0.1).IsAllConnectors());
    kdContour shortLine(0.01);
    // About 0.007 long, below the contour's tolerance of 0.01, which makes this single span
    // degenerate although it is a plain line.
    shortLine.AddLine(gePoint3(0, 0, 0), gePoint3(0, 0.005, 0.005), kdSpan::TypeLine);
    EXPECT_TRUE(shortLine.IsDegenerate());
    EXPECT_FALSE(FourArcCircle()->IsDegenerate());

    EXPECT_TRUE(FourArcCircle()->HasArcSpans());
    EXPECT_FALSE(FourArcCircle()->HasBezierSpans());
    EXPECT_FALSE(UnitSquare()->HasArcSpans());
    kdContour curve(0.01);
    curve.AddBezier2D({0, 0}, {3, 0}, {1, 1}, {2, 1});
    EXPECT_TRUE(curve.HasBezierSpans());
}

TEST(kdContourQueries, CornersAreTurnsBeyondTheAngle)
{
    auto square = UnitSquare();
    // A corner is reported as the span that follows the turn. The search from NoPosition begins at
    // the head, whose turn from the tail counts because the square is closed. Each turn is 90
    // degrees, so 89 finds it and 91 does not.
    EXPECT_TRUE(square->FindNextCorner(square->NoPosition(), 89, 0) == square->HeadPosition());
    EXPECT_TRUE(square->FindNextCorner(square->NoPosition(), 91, 0) == square->NoPosition());
    const kdContour::Position second = std::next(square->HeadPosition());
    // The search starts after the position passed in, so feeding each result back in steps through
    // the corners.
    EXPECT_TRUE(square->FindNextCorner(square->HeadPosition(), 89, 0) == second);
    EXPECT_TRUE(square->FindNextCorner(square->TailPosition(), 89, 0) == square->NoPosition()); // no wrap
    // The last argument is a length the sides must exceed: the unit sides fail at 1.0 and pass at
    // 0.999.
    EXPECT_TRUE(square->FindNextCorner(square->NoPosition(), 89, 1.0) == square->NoPosition());
    EXPECT_TRUE(square->FindNextCorner(square->NoPosition(), 89, 0.999) == square->HeadPosition());
    // An angle of zero finds nothing, rather than accepting every turn.
    EXPECT_TRUE(square->FindNextCorner(square->NoPosition(), 0, 0) == square->NoPosition());
    EXPECT_TRUE(square->HasCorner(45, 0));
    // An open contour has no joint before its first span.
    auto l = OpenL();
    EXPECT_TRUE(l->FindNextCorner(l->NoPosition(), 45, 0) == l->TailPosition());
    // A smooth circle has none.
    EXPECT_FALSE(FourArcCircle()->HasCorner(1, 0));
}

TEST(kdContourQueries, CollinearOverlapOfStraightSpans)
{
    auto square = UnitSquare();
    // Its closing side lies on the square's right side, from 0.8 down to 0.2. The two boxes share
    // only the line x = 1, so touching boxes must not be ruled out.
    auto neighbour = Polyline({{1, 0.2}, {2, 0.2}, {2, 0.8}, {1, 0.8}, {1, 0.2}});
    EXPECT_TRUE(square->HasCollinearOverlap(*neighbour));
    EXPECT_TRUE(neighbour->HasCollinearOverlap(*square));
    auto apart = Polyline({{1.5, 0.2}, {2, 0.2}, {2, 0.8}, {1.5, 0.8}, {1.5, 0.2}});
    EXPECT_FALSE(square->HasCollinearOverlap(*apart)); // boxes apart
    auto crossing = Polyline({{0.5, -1}, {0.6, 2}});
    EXPECT_FALSE(square->HasCollinearOverlap(*crossing)); // boxes overlap, no parallel spans meet
    // Starting at x = 0.5 makes the boxes overlap, so the gap between the vertical sides decides.
    // With a tolerance of 0.001 the limit is 0.01: a gap of 0.005 passes here and 0.02 fails
    // below.
    auto nearlyOn = Polyline({{0.5, 0.2}, {1.005, 0.2}, {1.005, 0.8}}, 0.001);
    EXPECT_TRUE(square->HasCollinearOverlap(*nearlyOn)); // within ten tolerances
    auto off = Polyline({{0.5, 0.2}, {1.02, 0.2}, {1.02, 0.8}}, 0.001);
    EXPECT_FALSE(square->HasCollinearOverlap(*off));
    EXPECT_FALSE(square->HasCollinearOverlap(kdContour(0.1)));
}

TEST(kdContourQueries, LeadInLengthSumsTheLeadingLeadInSpans)
{
    kdContour contour(0.001);
    ASSERT_TRUE(contour.AddLine2D({0, 0}, {3, 4}, kdSpan::TypeLeadInLine));
    ASSERT_TRUE(contour.AddArc(gePoint3(3, 4, 0), gePoint3(5, 4, 0), 1.0, kdSpan::TypeLeadInArc));
    ASSERT_TRUE(contour.LineTo2D({9, 4}));
    // A lead-in span after the ordinary line; its length of 5 must stay out of the sum, which
    // stops at the first span of another kind.
    ASSERT_TRUE(contour.LineToWithType(gePoint3(9, 9, 0), kdSpan::TypeLeadInLine));
    // The arc is measured at the contour's own tolerance, so its length is only close to pi. The
    // exact sum is therefore checked against this value: 5 for the 3-4-5 line plus the arc, about
    // 8.14.
    const double arcLength = contour.GetSpan(1)->GetLength(0.001);
    EXPECT_NEAR(arcLength, gePi, 0.01);
    EXPECT_DOUBLE_EQ(contour.GetLeadInLength(0), 5.0 + arcLength);
    EXPECT_EQ(UnitSquare()->GetLeadInLength(0), 0.0);
    double lowest = 0, highest = 0;
    EXPECT_FALSE(kdContour(0.1).GetZRange(lowest, highest));
}

} // namespace
