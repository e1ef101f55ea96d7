/*
 * Checks how the base kdSpan and its straight kinds, kdLineSpan and kdTabLineSpan, answer
 * geometric questions and make copies of themselves. The base holds two ends and a type code and
 * answers most questions with "nothing": unset points, zero length, DBL_MAX. Line spans supply the
 * real polygon, tangents, closest point and split, working in x and y while z is carried along or
 * interpolated. Tab lines add a height and two ratios, which have to survive Clone and be shared
 * out by Split.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"
#include "geometry/kdLineSpan.h"
#include "geometry/kdTabLineSpan.h"
#include "geometry/tests/SpanTestUtil.h"

using spantest::Collect;

namespace {

const gePoint3 kOrigin(0.0, 0.0, 0.0);

// The last two rows carry extra bits above the low byte: TypeLine | 0x100 still reads back as 1
// and counts as straight. IsStraight and IsArc are not opposites, since the unset, point, Bezier
// and plunge kinds answer false to both.
TEST(kdSpan, KindTestsReadOnlyTheLowByteOfTheCode)
{
    // The type read back is the number files store for each kind.
    struct Case {
        int32_t code;
        int type;
        bool straight;
        bool arc;
    };
    const Case cases[] = {
        {kdSpan::TypeUnset, 255, false, false},      {kdSpan::TypeArc, 0, false, true},
        {kdSpan::TypeLine, 1, true, false},          {kdSpan::TypePrunedEdgeLine, 2, true, false},
        {kdSpan::TypeConnectorOut, 3, true, false},  {kdSpan::TypeConnectorBack, 4, true, false},
        {kdSpan::TypePoint, 5, false, false},        {kdSpan::TypeBezier, 6, false, false},
        {kdSpan::TypeTabLine, 7, true, false},       {kdSpan::TypeLeadInLine, 8, true, false},
        {kdSpan::TypeLeadOutLine, 9, true, false},   {kdSpan::TypeReservedLine, 10, true, false},
        {kdSpan::TypeLeadInArc, 11, false, true},    {kdSpan::TypeLeadOutArc, 12, false, true},
        {kdSpan::TypeReservedArc, 13, false, true},  {kdSpan::TypeHoleLinkOut, 14, true, false},
        {kdSpan::TypeHoleLinkBack, 15, true, false}, {kdSpan::TypePlungeLine, 16, false, false},
        {kdSpan::TypeLine | 0x100, 1, true, false},  {kdSpan::TypeLeadInArc | 0x200, 11, false, true},
    };
    for (const Case& c : cases) {
        const kdSpan span(kOrigin, gePoint3(1.0, 0.0, 0.0), c.code);
        EXPECT_EQ(span.GetType(), c.type) << c.code;
        EXPECT_EQ(span.IsStraight(), c.straight) << c.code;
        EXPECT_EQ(span.IsArc(), c.arc) << c.code;
    }
    // A default-made line span has the unset code, so being a kdLineSpan does not by itself make
    // it straight.
    const kdLineSpan unset;
    EXPECT_EQ(unset.GetType(), 255);
    EXPECT_FALSE(unset.IsStraight());
    EXPECT_FALSE(unset.IsArc());
}

TEST(kdSpan, LengthIsTwoDimensionalAndChordIsThreeDimensional)
{
    // The plan length leaves out z: sqrt(9 + 16) = 5. The chord includes it: sqrt(25 + 144) = 13.
    const kdLineSpan line(kOrigin, gePoint3(3.0, 4.0, 12.0));
    EXPECT_DOUBLE_EQ(line.GetLength(0.0), 5.0);
    EXPECT_DOUBLE_EQ(line.GetChordLength(), 13.0);

    const kdSpan point(gePoint3(2.0, 3.0, 4.0));
    EXPECT_EQ(point.GetType(), kdSpan::TypePoint);
    EXPECT_EQ(point.GetLength(0.01), 0.0);
    // A base span of a drawn kind has no geometry to polygonise.
    const kdSpan bare(kOrigin, gePoint3(3.0, 4.0, 0.0), kdSpan::TypeLine);
    EXPECT_EQ(bare.GetLength(0.01), 0.0);
}

TEST(kdSpan, BaseSpanClonesOnlyAPointSpanAndAnswersNoGeometry)
{
    const kdSpan point(gePoint3(2.0, 3.0, 4.0));
    const auto copy = point.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetType(), kdSpan::TypePoint);
    EXPECT_EQ(copy->GetStart(), point.GetStart());
    EXPECT_EQ(copy->GetEnd(), point.GetEnd());

    // The code names a connector, but the object is a bare base span. Clone gives null for it, so
    // callers have to check the result before using it.
    const kdSpan bare(kOrigin, gePoint3(1.0, 0.0, 0.0), 3);
    EXPECT_FALSE(bare.Clone());
    EXPECT_TRUE(bare.GetPointAt(0.5).isUnset());
    EXPECT_TRUE(bare.GetTangentAt(0.5).isUnset());
    EXPECT_TRUE(bare.GetStartTangent(true).isUnset());

    // Odd starting values show that the outputs are left untouched when there is no closest point;
    // DBL_MAX as the distance is the sign to look for.
    double t = -7.0;
    gePoint2 closest(-7.0, -7.0);
    EXPECT_EQ(bare.ClosestPoint(gePoint2(0.0, 0.0), &t, &closest, 0.01), DBL_MAX);
    EXPECT_EQ(t, -7.0);
    EXPECT_EQ(closest, gePoint2(-7.0, -7.0));

    // The bare clone is null but the point clone is not, so the checks below prove that a failed
    // Split also empties an output that held a span.
    auto first = bare.Clone();
    auto second = point.Clone();
    EXPECT_FALSE(bare.Split(0.5, first, second));
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

TEST(kdSpan, PointSpanDoesNotPolygonise)
{
    const kdSpan point(gePoint3(2.0, 3.0, 4.0));
    // The point already in the vector must survive, and asking for the start adds nothing either:
    // the return value counts added points.
    std::vector<gePoint2> points{gePoint2(9.0, 9.0)};
    EXPECT_EQ(point.AppendPolyline(points, 0.01, true), 0);
    EXPECT_EQ(points.size(), 1u);
    EXPECT_FALSE(Collect(point, false, 0.01).ok);
}

TEST(kdLineSpan, PolygonisesToItsTwoEndsAsStraightPieces)
{
    // The span's own code is 3, a connector, yet both points are reported with piece type
    // TypeLine. The piece type tells how to draw the piece, not what kind of span it came from.
    const kdLineSpan line(gePoint3(1.0, 2.0, 3.0), gePoint3(4.0, 6.0, 8.0), 3);
    for (const bool endsOnly : {false, true}) {
        const auto polygon = Collect(line, endsOnly, 0.0);
        ASSERT_TRUE(polygon.ok);
        ASSERT_EQ(polygon.points.size(), 2u);
        EXPECT_EQ(polygon.points[0].point, line.GetStart());
        EXPECT_EQ(polygon.points[0].position, kdSpan::PositionFirst);
        EXPECT_EQ(polygon.points[1].point, line.GetEnd());
        EXPECT_EQ(polygon.points[1].position, kdSpan::PositionLast);
        EXPECT_EQ(polygon.points[0].pieceType, kdSpan::TypeLine);
        EXPECT_EQ(polygon.points[1].pieceType, kdSpan::TypeLine);
    }
}

// A callback that returns false ends the walk at once, and PolygonizeWith passes the refusal on as
// its own result.
TEST(kdLineSpan, CallbackRefusingTheStartStopsBeforeTheEnd)
{
    const kdLineSpan line(gePoint2(0.0, 0.0), gePoint2(1.0, 0.0));
    int calls = 0;
    const bool ok = line.PolygonizeWith(
        [&](const gePoint3&, int, int) {
            ++calls;
            return false;
        },
        false, 0.01);
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, 1);
}

// With the start left out, spans appended one after another give each shared joint once. The
// result is the number of points added, 1 here, while the vector holds 2.
TEST(kdLineSpan, AppendPolylineLeavesOutTheStartUnlessAsked)
{
    const kdLineSpan line(gePoint3(1.0, 2.0, 3.0), gePoint3(4.0, 6.0, 8.0));
    std::vector<gePoint2> flat{gePoint2(0.0, 0.0)};
    EXPECT_EQ(line.AppendPolyline(flat, 0.01, false), 1);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[1], gePoint2(4.0, 6.0));

    std::vector<gePoint3> full;
    EXPECT_EQ(line.AppendPolyline3D(full, 0.01, true), 2);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0], line.GetStart());
    EXPECT_EQ(full[1], line.GetEnd());
}

TEST(kdLineSpan, Tangents)
{
    const kdLineSpan line(gePoint2(0.0, 0.0), gePoint2(2.0, 0.0));
    for (const double t : {0.0, 0.5, 1.0})
        EXPECT_XY_NEAR(line.GetTangentAt(t), 1.0, 0.0, 1e-12) << t;

    // The flag asks for a unit vector. Without it the tangent is the plain difference of the ends,
    // (3, 4); with it that is divided by its length 5, giving (0.6, 0.8).
    const kdLineSpan slanted(gePoint2(1.0, 1.0), gePoint2(4.0, 5.0));
    EXPECT_EQ(slanted.GetStartTangent(false), gePoint2(3.0, 4.0));
    EXPECT_XY_NEAR(slanted.GetEndTangent(true), 0.6, 0.8, 1e-15);

    // The ends differ in z alone, so there is no direction in the plane. The tangent falls back to
    // (1, 0), even unnormalised, instead of dividing by a zero length.
    const kdLineSpan empty(gePoint3(2.0, 2.0, 0.0), gePoint3(2.0, 2.0, 5.0));
    EXPECT_EQ(empty.GetStartTangent(false), gePoint2(1.0, 0.0));
    EXPECT_EQ(empty.GetEndTangent(true), gePoint2(1.0, 0.0));
}

// Each row gives the query point, the expected parameter, the closest point and the squared
// distance. From (5, 0) the nearest point is the end (2, 0), 3 away, so the distance reads 9 and
// the parameter stops at 1.
TEST(kdLineSpan, ClosestPointClampsToTheSegment)
{
    const kdLineSpan line(gePoint2(0.0, 0.0), gePoint2(2.0, 0.0));
    spantest::ExpectClosestPoints(line,
                                  {
                                      {gePoint2(1.0, 1.0), 0.5, gePoint2(1.0, 0.0), 1.0},
                                      {gePoint2(5.0, 0.0), 1.0, gePoint2(2.0, 0.0), 9.0},
                                      {gePoint2(-1.0, -1.0), 0.0, gePoint2(0.0, 0.0), 2.0},
                                  },
                                  0.0);
}

TEST(kdLineSpan, PointsControlPointAndSnapPoint)
{
    const kdLineSpan line(gePoint3(0.0, 0.0, 1.0), gePoint3(4.0, 2.0, 3.0));
    EXPECT_EQ(line.GetPointAt(0.25), gePoint2(1.0, 0.5));
    EXPECT_EQ(line.GetPointAt(1.5), gePoint2(6.0, 3.0)); // not clamped
    // Unlike GetPointAt, the projection is clamped: (10 * 4 + 5 * 2) / (16 + 4) = 2.5 comes back
    // as 1.
    EXPECT_DOUBLE_EQ(line.ProjectParam(gePoint2(10.0, 5.0)), 1.0);

    // The single control point is the midpoint, and it can be read but not moved: setting it
    // returns false and changes nothing. An index past the end gives an unset point.
    EXPECT_EQ(line.GetControlPointCount(), 1);
    EXPECT_EQ(line.GetControlPoint(0), gePoint2(2.0, 1.0));
    EXPECT_TRUE(line.GetControlPoint(1).isUnset());
    kdLineSpan moved = line;
    EXPECT_FALSE(moved.SetControlPoint(0, gePoint2(9.0, 9.0)));
    EXPECT_EQ(moved.GetControlPoint(0), gePoint2(2.0, 1.0));
    EXPECT_FALSE(line.IsTangentHandle(0));

    ASSERT_EQ(line.GetSnapPointCount(), 1);
    kdSnapPoint snap;
    line.GetSnapPoint(0, snap);
    EXPECT_EQ(snap.kind, kdSnapPoint::MidPoint);
    EXPECT_EQ(snap.x, 2.0);
    EXPECT_EQ(snap.y, 1.0);
}

TEST(kdLineSpan, SettersReverseAndTransforms)
{
    kdLineSpan line(gePoint3(1.0, 0.0, 7.0), gePoint3(3.0, 0.0, 9.0));
    // The 2D setters replace x and y and leave each end's z, 7 and 9, in place. Reverse then swaps
    // whole points, so z travels with its end.
    line.SetStart2D(gePoint2(2.0, 5.0));
    line.SetEnd2D(gePoint2(4.0, 6.0));
    EXPECT_EQ(line.GetStart(), gePoint3(2.0, 5.0, 7.0));
    EXPECT_EQ(line.GetEnd(), gePoint3(4.0, 6.0, 9.0));
    EXPECT_TRUE(line.Reverse());
    EXPECT_EQ(line.GetStart(), gePoint3(4.0, 6.0, 9.0));
    EXPECT_EQ(line.GetEnd(), gePoint3(2.0, 5.0, 7.0));

    // A quarter turn about the origin moves x and y and keeps z.
    kdLineSpan turned(gePoint3(1.0, 0.0, 7.0), gePoint3(0.0, 2.0, 9.0));
    // The angle is in degrees: (1, 0) goes to (0, 1) and (0, 2) to (-2, 0). The small tolerance
    // allows for a cosine of 90 degrees that is not exactly zero.
    EXPECT_TRUE(turned.Transform2D(geMatrix3::rotation(90.0, gePoint2(0.0, 0.0))));
    EXPECT_XYZ_NEAR(turned.GetStart(), 0.0, 1.0, 7.0, 1e-15);
    EXPECT_XYZ_NEAR(turned.GetEnd(), -2.0, 0.0, 9.0, 1e-15);

    // The 3D transform does not divide by w: a perspective matrix leaves the points as they are.
    kdLineSpan lifted(gePoint3(2.0, 4.0, 5.0), gePoint3(1.0, 1.0, 1.0));
    EXPECT_TRUE(lifted.Transform(geMatrix4::perspective(10.0)));
    EXPECT_EQ(lifted.GetStart(), gePoint3(2.0, 4.0, 5.0));
    EXPECT_TRUE(lifted.Transform(geMatrix4::translation(gePoint3(1.0, 2.0, 3.0))));
    EXPECT_EQ(lifted.GetStart(), gePoint3(3.0, 6.0, 8.0));
    EXPECT_EQ(lifted.GetEnd(), gePoint3(2.0, 3.0, 4.0));
}

// A split inside the span gives two plain lines, whatever the code was. At or beyond an end the
// whole span comes back in one output with its code kept, and the other output is null: t = -2
// acts like 0, and t = 3 like 1.
TEST(kdLineSpan, SplitMakesPlainLinesWithInterpolatedZ)
{
    const kdLineSpan connector(gePoint3(0.0, 0.0, 0.0), gePoint3(4.0, 2.0, 8.0), kdSpan::TypeConnectorOut);
    struct Case {
        double t;
        bool first, second;
        int32_t firstCode, secondCode;
    };
    // The code listed for a missing part is not compared; none just fills the column.
    constexpr int32_t none = kdSpan::TypeUnset, line = kdSpan::TypeLine, connectorOut = kdSpan::TypeConnectorOut;
    const Case cases[] = {
        {0.5, true, true, line, line},           {0.0, false, true, none, connectorOut},
        {-2.0, false, true, none, connectorOut}, {1.0, true, false, connectorOut, none},
        {3.0, true, false, connectorOut, none},
    };
    for (const Case& c : cases) {
        // Both outputs start out filled, so a missing part proves that Split cleared it instead of
        // leaving it alone.
        std::unique_ptr<kdSpan> first = connector.Clone(), second = connector.Clone();
        ASSERT_TRUE(connector.Split(c.t, first, second)) << c.t;
        ASSERT_EQ(bool(first), c.first) << c.t;
        ASSERT_EQ(bool(second), c.second) << c.t;
        if (first) {
            EXPECT_EQ(first->GetTypeCode(), c.firstCode) << c.t;
        }
        if (second) {
            EXPECT_EQ(second->GetTypeCode(), c.secondCode) << c.t;
        }
        if (first && second) {
            EXPECT_EQ(first->GetStart(), connector.GetStart());
            EXPECT_EQ(first->GetEnd(), gePoint3(2.0, 1.0, 4.0));
            EXPECT_EQ(second->GetStart(), gePoint3(2.0, 1.0, 4.0));
            EXPECT_EQ(second->GetEnd(), connector.GetEnd());
        } else {
            // The table has at least one part in each row and the asserts above have matched it,
            // so the pointer followed here is not null.
            const kdSpan& whole = first ? *first : *second;
            EXPECT_EQ(whole.GetStart(), connector.GetStart());
            EXPECT_EQ(whole.GetEnd(), connector.GetEnd());
            EXPECT_TRUE(whole.IsKindOf(CALVORA_CLASS(kdLineSpan)));
        }
    }
}

TEST(kdTabLineSpan, SplitInterpolatesRatiosAndZ)
{
    // With ratios 0 to 1, a split at 0.25 puts ratio 0.25 on both sides of the joint. The joint
    // lies at x = 8 * 0.25 = 2 and z = 1 + 4 * 0.25 = 2.
    kdTabLineSpan tab(gePoint3(0.0, 0.0, 1.0), gePoint3(8.0, 0.0, 5.0), 2.5);
    tab.SetRatios(0.0, 1.0);
    std::unique_ptr<kdSpan> first, second;
    ASSERT_TRUE(tab.Split(0.25, first, second));
    ASSERT_TRUE(first && second);
    // The casts would give null if the parts had become plain lines, as a split kdLineSpan's do.
    // Both pointers look into spans owned by first and second, so they must not be used after the
    // later Split refills those.
    const auto* head = dynamic_cast<const kdTabLineSpan*>(first.get());
    const auto* tail = dynamic_cast<const kdTabLineSpan*>(second.get());
    ASSERT_TRUE(head && tail);
    EXPECT_EQ(head->GetTypeCode(), kdSpan::TypeTabLine);
    EXPECT_EQ(tail->GetTypeCode(), kdSpan::TypeTabLine);
    EXPECT_EQ(head->GetHeight(), 2.5);
    EXPECT_EQ(tail->GetHeight(), 2.5);
    EXPECT_EQ(head->GetStartRatio(), 0.0);
    EXPECT_EQ(head->GetEndRatio(), 0.25);
    EXPECT_EQ(tail->GetStartRatio(), 0.25);
    EXPECT_EQ(tail->GetEndRatio(), 1.0);
    EXPECT_EQ(head->GetEnd(), gePoint3(2.0, 0.0, 2.0));
    EXPECT_EQ(tail->GetStart(), gePoint3(2.0, 0.0, 2.0));

    // At the ends the whole tab line comes back as a tab line.
    ASSERT_TRUE(tab.Split(0.0, first, second));
    EXPECT_FALSE(first);
    ASSERT_TRUE(dynamic_cast<const kdTabLineSpan*>(second.get()));
    EXPECT_EQ(static_cast<const kdTabLineSpan&>(*second).GetStartRatio(), 0.0);
}

TEST(kdTabLineSpan, CloneKeepsHeightAndRatios)
{
    kdTabLineSpan tab(gePoint3(0.0, 0.0, 0.0), gePoint3(1.0, 0.0, 0.0), 3.0);
    EXPECT_EQ(tab.GetTypeCode(), kdSpan::TypeTabLine);
    // Until SetRatios is called both ratios are 1, the full height at either end. The copy is
    // taken after they change, so it cannot pass with these defaults.
    EXPECT_EQ(tab.GetStartRatio(), 1.0);
    EXPECT_EQ(tab.GetEndRatio(), 1.0);
    tab.SetRatios(0.2, 0.7);
    const auto copy = tab.Clone();
    const auto* clone = dynamic_cast<const kdTabLineSpan*>(copy.get());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetTypeCode(), kdSpan::TypeTabLine);
    EXPECT_EQ(clone->GetHeight(), 3.0);
    EXPECT_EQ(clone->GetStartRatio(), 0.2);
    EXPECT_EQ(clone->GetEndRatio(), 0.7);
}

// ApplyHeights writes ratio times height into each end's z, either in place of the old value or on
// top of it. With height 2 and ratios 0 and 1, the absolute form gives 0 and 2, and the raised
// form 1 + 0 = 1 and 3 + 2 = 5.
TEST(kdTabLineSpan, RatiosAreClampedAndHeightsApplied)
{
    kdTabLineSpan tab(gePoint3(0.0, 0.0, 1.0), gePoint3(4.0, 0.0, 3.0), 2.0);
    tab.SetRatios(-0.5, 1.5);
    EXPECT_EQ(tab.GetStartRatio(), 0.0);
    EXPECT_EQ(tab.GetEndRatio(), 1.0);

    // ApplyHeights changes the span itself, so each form works on its own copy of the unraised
    // tab.
    kdTabLineSpan absolute = tab;
    absolute.ApplyHeights(true);
    EXPECT_EQ(absolute.GetStart().z, 0.0);
    EXPECT_EQ(absolute.GetEnd().z, 2.0);

    kdTabLineSpan raised = tab;
    raised.ApplyHeights(false);
    EXPECT_EQ(raised.GetStart().z, 1.0);
    EXPECT_EQ(raised.GetEnd().z, 5.0);
    EXPECT_EQ(raised.GetEnd().x, 4.0);
}

} // namespace
