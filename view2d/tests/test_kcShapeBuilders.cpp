// The shape builders and recognisers of the drawing tools, without a view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "cad/kcCadContour.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "view2d/kcShapeBuilders.h"

namespace {

// Stands for a missing result as well as for bad input. Comparisons with NaN are false, so
// EXPECT_NEAR fails on it whatever the tolerance.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the span pointers into a vector so that tests can index them. The spans stay with the
// object's contour, so the object must outlive the list.
std::vector<const kdSpan*> Spans(kcCadContour& object)
{
    const kdContour* contour = object.GetContour();
    return {contour->GetSpanList().begin(), contour->GetSpanList().end()};
}

// Degrees anticlockwise from the positive x axis, in atan2's range of -180 to 180. A corner
// straight to the left may come out at either end of that range.
double AngleOf(const gePoint3& p, const gePoint2& centre)
{
    return std::atan2(p.y - centre.y, p.x - centre.x) * 180.0 / std::numbers::pi;
}

// A span that is no arc gives NaN, so a line where an arc is expected fails the bulge check
// instead of passing as bulge 0.
double BulgeOf(const kdSpan* span)
{
    const auto* arc = dynamic_cast<const kdArcSpan*>(span);
    return arc ? arc->GetBulge() : kNaN;
}

TEST(ShapeBuilders, ACircleIsFourAnticlockwiseQuarterArcsFromTheTop)
{
    auto circle = CreateCircle(10, {3, 4});
    ASSERT_TRUE(circle);
    const auto spans = Spans(*circle);
    // Must be an ASSERT, since the lines below index the list.
    ASSERT_EQ(spans.size(), 4u);
    // The first argument is the diameter: 10 around (3, 4) puts the top at y = 4 + 5 = 9 and the
    // leftmost point at x = 3 - 5 = -2.
    EXPECT_NEAR(spans[0]->GetStart().x, 3, 1e-12);
    EXPECT_NEAR(spans[0]->GetStart().y, 9, 1e-12);
    EXPECT_NEAR(spans[0]->GetEnd().x, -2, 1e-12) << "the first quarter goes left: anticlockwise";
    // Bulge is the tangent of a quarter of the swept angle, positive for anticlockwise: a quarter
    // circle gives tan(22.5°) = 0.41421356.
    for (const kdSpan* span : spans)
        EXPECT_NEAR(BulgeOf(span), 0.41421356, 1e-8);
    EXPECT_TRUE(circle->GetContour()->IsClosed());
    double diameter = 0;
    EXPECT_TRUE(IsEditableCircle(circle.get(), diameter));
    EXPECT_NEAR(diameter, 10, 1e-9);
}

// Every builder refuses what would make no shape or a shape of NaN.
TEST(ShapeBuilders, DegenerateInputMakesNoShape)
{
    // A default-constructed point counts as no point at all and is refused, while the origin is an
    // ordinary position.
    const gePoint2 unset, origin{0, 0};
    EXPECT_FALSE(CreateCircle(0, origin));
    EXPECT_FALSE(CreateCircle(-2, origin));
    // NaN needs its own case, because a plain test for "zero or less" is false for it and would
    // let it through.
    EXPECT_FALSE(CreateCircle(kNaN, origin));
    EXPECT_FALSE(CreateCircle(1e-12, origin)) << "a radius CreateCircleContour refuses";
    EXPECT_FALSE(CreateCircle(3e8, origin));
    EXPECT_FALSE(CreateCircle(10, unset));
    EXPECT_FALSE(CreateCircle(10, {kNaN, 0}));
    EXPECT_FALSE(CreatePolygon(origin, 5, 2));
    EXPECT_FALSE(CreatePolygon(origin, 0, 6));
    EXPECT_FALSE(CreatePolygon(unset, 5, 6));
    EXPECT_FALSE(CreatePolygon(origin, kNaN, 6));
    // The inner radius must lie strictly between 0 and the outer one; with both equal the corners
    // would all lie on one circle.
    EXPECT_FALSE(CreateStar(origin, 5, 5, 5)) << "inner equal to outer";
    EXPECT_FALSE(CreateStar(origin, 5, 6, 5));
    EXPECT_FALSE(CreateStar(origin, 5, 0, 5));
    EXPECT_FALSE(CreateStar(origin, 5, 2, 2));
    EXPECT_FALSE(CreateStar(unset, 5, 2, 5));
    EXPECT_FALSE(CreateStar(origin, kNaN, 2, 5));
    EXPECT_FALSE(CreateRectangle(0, 10, origin, 0));
    EXPECT_FALSE(CreateRectangle(10, -1, origin, 0));
    EXPECT_FALSE(CreateRectangle(10, 10, unset, 0));
    EXPECT_FALSE(CreateRectangle(kNaN, 10, origin, 0));
    EXPECT_FALSE(CreateEllipse(0, 10, origin));
    EXPECT_FALSE(CreateEllipse(10, 10, unset));
    EXPECT_FALSE(CreateEllipse(10, kNaN, origin));
    // A NaN radius gives square corners, never NaN arcs.
    auto square = CreateRectangle(10, 10, origin, kNaN);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->GetContour()->GetSpanCount(), 4);
}

// The first corner lies at -90 + 180/n degrees and the others follow anticlockwise in steps of
// 360/n, which leaves a level side at the bottom. For n = 3 that is -30, 90 and 210, listed as
// -150.
TEST(ShapeBuilders, PolygonCornersStartHalfAStepBelowTheRight)
{
    const gePoint2 centre{10, 20};
    struct Case {
        int sides;
        std::vector<double> angles;
    } cases[] = {{4, {-45, 45, 135, -135}}, {3, {-30, 90, -150}}, {6, {-60, 0, 60, 120, 180, -120}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        auto polygon = CreatePolygon(centre, 5, c.sides);
        ASSERT_TRUE(polygon);
        const auto spans = Spans(*polygon);
        ASSERT_EQ(spans.size(), c.angles.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_TRUE(spans[i]->IsStraight());
            EXPECT_NEAR(std::hypot(spans[i]->GetStart().x - 10, spans[i]->GetStart().y - 20), 5, 1e-9);
            const double angle = AngleOf(spans[i]->GetStart(), centre);
            // Compares modulo a full turn, so that the hexagon's corner at 180 also matches when
            // rounding makes atan2 return -180.
            EXPECT_NEAR(std::remainder(angle - c.angles[i], 360.0), 0, 1e-9) << "corner " << i;
        }
        EXPECT_TRUE(polygon->GetContour()->IsClosed());
        EXPECT_FALSE(polygon->GetContour()->IsClockwise());
        kcPolygonShape shape;
        ASSERT_TRUE(IsPolygon(polygon.get(), &shape));
        EXPECT_EQ(shape.sides, c.sides);
        EXPECT_NEAR(shape.radius, 5, 1e-6);
        EXPECT_NEAR(shape.centre.x, 10, 1e-6);
        EXPECT_NEAR(shape.centre.y, 20, 1e-6);
        // The hexagon is the telling case: its six corners could be read as a three-pointed star
        // whose two radii are equal.
        EXPECT_FALSE(IsStar(polygon.get())) << "a regular polygon is no star, the hexagon neither";
    }
}

TEST(ShapeBuilders, AStarAlternatesOuterAndInnerCornersFromTheTop)
{
    const gePoint2 centre{0, 0};
    auto star = CreateStar(centre, 10, 5, 5);
    ASSERT_TRUE(star);
    const auto spans = Spans(*star);
    // Two corners for each of the 5 points, one outer and one inner.
    ASSERT_EQ(spans.size(), 10u);
    EXPECT_NEAR(spans[0]->GetEnd().x, 0, 1e-12) << "the first outer point is straight above the centre";
    EXPECT_NEAR(spans[0]->GetEnd().y, 10, 1e-12);
    for (size_t i = 0; i < spans.size(); ++i) {
        EXPECT_TRUE(spans[i]->IsStraight());
        const gePoint3& start = spans[i]->GetStart();
        // The first line ends at the top outer point, so it starts at an inner corner: even starts
        // lie at radius 5, odd ones at 10.
        EXPECT_NEAR(std::hypot(start.x, start.y), i % 2 == 0 ? 5 : 10, 1e-9) << "corner " << i;
    }
    EXPECT_TRUE(star->GetContour()->IsClosed());
    kcStarShape shape;
    ASSERT_TRUE(IsStar(star.get(), &shape));
    EXPECT_EQ(shape.points, 5);
    EXPECT_NEAR(shape.outerRadius, 10, 1e-6);
    EXPECT_NEAR(shape.innerRadius, 5, 1e-6);
    EXPECT_FALSE(IsPolygon(star.get()));
    // outerRadius serves only as the output argument here, so this has to follow the check of its
    // value above.
    EXPECT_FALSE(IsRectangle(star->GetContour(), shape.outerRadius));
}

// Square, rounded and inverted corners, and the radii a rectangle cannot take.
TEST(ShapeBuilders, RectanglesAndTheirCornerRadius)
{
    struct Case {
        double width, height, radius;
        int spans;
        double bulge;    // of the corner arcs (0: none)
        double readBack; // what IsRectangle gives
    } cases[] = {
        {20, 10, 0, 4, 0, 0},
        {20, 10, 2, 8, 0.41421356, 2},
        {20, 10, -2, 8, -0.41421356, -2},
        {10, 20, 6, 4, 0, 0},
        {10, 20, -6, 4, 0, 0},         // above half a side: square corners
        {10, 20, 5, 6, 0.41421356, 5}, // half the width: no zero-length lines at top and bottom
        {20, 20, -10, 4, -0.41421356, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " r " << c.radius);
        auto rectangle = CreateRectangle(c.width, c.height, {-10, -5}, c.radius);
        ASSERT_TRUE(rectangle);
        EXPECT_NE(dynamic_cast<kcCadPolyline*>(rectangle.get()), nullptr);
        const kdContour* contour = rectangle->GetContour();
        ASSERT_EQ(contour->GetSpanCount(), c.spans);
        EXPECT_TRUE(contour->IsClosed());
        const geBox2 bounds = contour->GetBounds();
        EXPECT_NEAR(bounds.min.x, -10, 1e-9);
        EXPECT_NEAR(bounds.min.y, -5, 1e-9);
        if (c.bulge >= 0) {
            EXPECT_NEAR(bounds.max.x, -10 + c.width, 1e-9);
            EXPECT_NEAR(bounds.max.y, -5 + c.height, 1e-9);
        }
        int arcs = 0;
        for (const kdSpan* span : contour->GetSpanList()) {
            EXPECT_GT(span->GetChordLength(), 0.001) << "no zero-length span";
            if (span->IsArc()) {
                ++arcs;
                EXPECT_NEAR(BulgeOf(span), c.bulge, 1e-8);
            }
        }
        EXPECT_EQ(arcs, c.bulge == 0 ? 0 : 4);
        // A value no case expects, so a recogniser that returns true without writing the radius is
        // caught.
        double radius = 99;
        ASSERT_TRUE(IsRectangle(contour, radius));
        EXPECT_NEAR(radius, c.readBack, 1e-9);
    }
    // Rounded outwards at half of both sides it is a circle, and no rectangle.
    auto round = CreateRectangle(20, 20, {0, 0}, 10);
    ASSERT_TRUE(round);
    double radius = 99, diameter = 0;
    EXPECT_FALSE(IsRectangle(round->GetContour(), radius));
    EXPECT_FALSE(IsRectangle(CreateCircle(20, {0, 0})->GetContour(), radius));
    EXPECT_TRUE(IsEditableCircle(round.get(), diameter));
}

TEST(ShapeBuilders, AnEllipseHasHandlesOfTheOtherAxisAndACircularOneIsEditableAsACircle)
{
    // The point is the lower left corner of the bounding box, not the centre as for CreateCircle:
    // 40 x 20 from the origin has its centre at (20, 10) and its top at (20, 20).
    auto ellipse = CreateEllipse(40, 20, {0, 0});
    ASSERT_TRUE(ellipse);
    const auto spans = Spans(*ellipse);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_NEAR(spans[0]->GetStart().x, 20, 1e-12) << "starts at the top";
    EXPECT_NEAR(spans[0]->GetStart().y, 20, 1e-12);
    const gePoint2 handle = spans[0]->GetControlPoint(0);
    // 0.27614 of the full width is 0.55228 of the half axis, the usual ratio for a Bézier quarter
    // of an ellipse. The handle at the top is level, so it scales with the width (11.05); the one
    // at the left is upright and scales with the height (5.52).
    EXPECT_NEAR(20 - handle.x, 0.2761423749154 * 40, 1e-12);
    const gePoint2 side = spans[1]->GetControlPoint(0);
    EXPECT_NEAR(10 - side.y, 0.2761423749154 * 20, 1e-12);
    EXPECT_TRUE(IsEllipse(ellipse->GetContour()));
    // A circle made of arcs has the right outline but not the curves with handles that IsEllipse
    // looks for.
    EXPECT_FALSE(IsEllipse(CreateCircle(10, {0, 0})->GetContour()));
    double diameter = 1;
    EXPECT_FALSE(IsEditableCircle(ellipse.get(), diameter)) << "an ellipse that is no circle";
    // The initial 1 shows that a refusal resets the output to 0 rather than leaving it alone.
    EXPECT_EQ(diameter, 0);

    auto round = CreateEllipse(30, 30, {5, 5});
    ASSERT_TRUE(round);
    EXPECT_TRUE(IsEllipse(round->GetContour()));
    ASSERT_TRUE(IsEditableCircle(round.get(), diameter));
    EXPECT_NEAR(diameter, 30, 1e-9);
    EXPECT_FALSE(IsRectangle(round->GetContour(), diameter));

    // Handles moved off the ratio are not the ellipse the tool draws.
    kdContour* contour = round->GetContour();
    // The handle stays level at the top, y = 5 + 30 = 35, and only its length changes, from 8.28
    // to 9.28. The end points do not move, so the handle ratio alone must give the shape away.
    contour->FirstSpan()->SetControlPoint(0, {contour->FirstSpan()->GetControlPoint(0).x - 1, 35});
    EXPECT_FALSE(IsEllipse(contour));
}

TEST(ShapeBuilders, RecognisersRefuseOtherShapes)
{
    double value = 0;
    EXPECT_FALSE(IsPolygon(nullptr));
    EXPECT_FALSE(IsStar(nullptr));
    EXPECT_FALSE(IsEditableCircle(nullptr, value));
    EXPECT_FALSE(IsRectangle(nullptr, value));
    EXPECT_FALSE(IsEllipse(nullptr));
    // A rectangle that is no square is no regular polygon; a square is one (of 4 sides).
    auto rectangle = CreateRectangle(20, 10, {0, 0}, 0);
    EXPECT_FALSE(IsPolygon(rectangle.get()));
    EXPECT_TRUE(IsPolygon(CreateRectangle(10, 10, {0, 0}, 0).get()));
    // An open run of the polygon's lines is no polygon.
    auto open = std::make_unique<kdContour>(-1, 0.001);
    open->MoveTo2D({0, 0});
    open->LineTo2D({1, 0});
    // The third corner of an equilateral triangle with side 1. Only the closing line back to the
    // start is absent, so openness is what has to be noticed.
    open->LineTo2D({0.5, 0.8660254});
    kcCadContour triangle(std::move(open));
    EXPECT_FALSE(IsPolygon(&triangle));
    // A parallelogram's diagonals differ: no rectangle.
    auto slanted = std::make_unique<kdContour>(-1, 0.001);
    slanted->MoveTo2D({0, 0});
    // The last point returns to the start, which closes the outline. Opposite sides are equal, so
    // side lengths alone would pass it; the diagonals are about 13.9 and 8.6.
    for (const gePoint2 p : {gePoint2{10, 0}, {13, 5}, {3, 5}, {0, 0}})
        slanted->LineTo2D(p);
    EXPECT_FALSE(IsRectangle(slanted.get(), value));
}

} // namespace
