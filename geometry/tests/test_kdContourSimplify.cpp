#include <gtest/gtest.h>

#include <cmath>

#include "foundation/tests/geExpect.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdLineSpan.h"
#include "geometry/tests/ShapeFixtures.h"
#include "testsupport/TestEnvironment.h"

namespace {

const double quarterBulge = std::tan(3.141592653589793 / 8);

// The anticlockwise 40 x 20 rectangle with corners rounded to radius 5.
std::unique_ptr<kdContour> RoundedRectangle()
{
    auto c = std::make_unique<kdContour>(0.001);
    c->MoveTo({5, 0, 0});
    c->LineTo({35, 0, 0});
    c->ArcTo({40, 5, 0}, quarterBulge);
    c->LineTo({40, 15, 0});
    c->ArcTo({35, 20, 0}, quarterBulge);
    c->LineTo({5, 20, 0});
    c->ArcTo({0, 15, 0}, quarterBulge);
    c->LineTo({0, 5, 0});
    c->ArcTo({5, 0, 0}, quarterBulge);
    return c;
}

int CountArcs(const kdContour& c)
{
    int arcs = 0;
    for (const kdSpan* s : c.GetSpanList())
        arcs += s->IsArc() ? 1 : 0;
    return arcs;
}

} // namespace

TEST(kdContourSimplify, RemoveShortSpans)
{
    // A short middle span: its neighbours meet at its midpoint.
    auto middle = shapes::Polyline({{0, 0, 0}, {5, 0, 0}, {5.05, 0, 0}, {10, 0, 0}});
    EXPECT_EQ(middle->RemoveShortSpans(0.1), 1);
    ASSERT_EQ(middle->GetSpanCount(), 2);
    EXPECT_TRUE(Near(middle->GetSpan(0)->GetEnd(), gePoint3(5.025, 0, 0)));
    EXPECT_TRUE(Near(middle->GetSpan(1)->GetStart(), gePoint3(5.025, 0, 0)));

    // A short first span of an open contour: the next span takes its start.
    auto first = shapes::Polyline({{0, 0, 0}, {0.05, 0, 0}, {10, 0, 0}, {10, 5, 0}});
    EXPECT_EQ(first->RemoveShortSpans(0.1), 1);
    EXPECT_TRUE(Near(first->StartPoint(), gePoint3(0, 0, 0)));

    // Beside an arc the joint keeps the arc's end height; on a closed contour the last span's
    // neighbour is the first.
    kdContour mixed(0.001);
    mixed.MoveTo({0, 0, 0});
    mixed.ArcTo({5, 0, 1}, 0.3);
    mixed.LineTo({5.01, 0, 1.02});
    mixed.LineTo({10, 0, 1.02});
    EXPECT_EQ(mixed.RemoveShortSpans(0.1), 1);
    EXPECT_TRUE(Near(mixed.GetSpan(1)->GetStart(), gePoint3(5.005, 0, 1)));

    auto closed = shapes::Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0.04, 0}}, true);
    ASSERT_EQ(closed->GetSpanCount(), 5);
    EXPECT_EQ(closed->RemoveShortSpans(0.1), 1);
    EXPECT_TRUE(closed->IsClosed());
    EXPECT_TRUE(Near(closed->StartPoint(), gePoint3(0, 0.02, 0)));

    // Repeated passes stop before the last span goes.
    auto tiny = shapes::Polyline({{0, 0, 0}, {0.01, 0, 0}, {0.02, 0, 0}});
    EXPECT_EQ(tiny->RemoveShortSpans(1.0), 1);
    EXPECT_EQ(tiny->GetSpanCount(), 1);
}

TEST(kdContourSimplify, RemoveZeroLengthSpansSharpensNearlyFlatArcs)
{
    // Lines that meet at the mid-arc point of a nearly flat arc (bulge 0.001, chord 10,
    // sagitta 0.005) between them take the corner back when the sagitta is below the tolerance.
    for (double tol : {0.01, 0.001}) {
        kdContour c(tol);
        c.MoveTo({-5, 0.005, 0});
        c.LineTo({0, 0, 0});
        c.ArcTo({10, 0, 0}, 0.001);
        c.LineTo({15, 0.005, 0});
        c.RemoveZeroLengthSpans();
        if (tol == 0.01) {
            ASSERT_EQ(c.GetSpanCount(), 2);
            EXPECT_TRUE(Near(c.GetSpan(0)->GetEnd(), gePoint3(5, -0.005, 0), 1e-9));
            EXPECT_TRUE(Near(c.GetSpan(1)->GetStart(), gePoint3(5, -0.005, 0), 1e-9));
        } else {
            EXPECT_EQ(CountArcs(c), 1) << "a sagitta above the tolerance keeps the arc";
        }
    }

    // Without lines meeting near it the flat arc becomes its chord; a zero-length span between
    // two others goes.
    kdContour c(0.01);
    c.MoveTo({0, 5, 0});
    c.LineTo({0, 0, 0});
    c.ArcTo({10, 0, 0}, 0.001);
    c.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(10, 0, 0), gePoint3(10, 0, 0)));
    c.LineTo({10, 5, 0});
    ASSERT_EQ(c.GetSpanCount(), 4);
    c.RemoveZeroLengthSpans();
    EXPECT_EQ(CountArcs(c), 0);
    EXPECT_EQ(c.GetSpanCount(), 3);
}

TEST(kdContourSimplify, SharpenArcCorners)
{
    auto rect = RoundedRectangle();
    ASSERT_TRUE(rect->SharpenArcCorners(5.0, true, 10.0));
    ASSERT_EQ(rect->GetSpanCount(), 4);
    EXPECT_EQ(CountArcs(*rect), 0);
    const gePoint3 corners[4] = {{40, 0, 0}, {40, 20, 0}, {0, 20, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(rect->GetSpan(i)->GetEnd(), corners[i], 1e-9)) << i;

    // Clockwise: true and nothing changed; another radius or concave arcs: nothing to do.
    auto clockwise = RoundedRectangle();
    clockwise->Reverse();
    EXPECT_TRUE(clockwise->SharpenArcCorners(5.0, true, 10.0));
    EXPECT_EQ(CountArcs(*clockwise), 4);
    EXPECT_FALSE(RoundedRectangle()->SharpenArcCorners(4.0, true, 10.0));
    EXPECT_FALSE(RoundedRectangle()->SharpenArcCorners(5.0, false, 10.0));
    EXPECT_FALSE(RoundedRectangle()->SharpenArcCorners(0.0, true, 10.0));
    // The corner lies 2.07 outside each arc: beyond a maximum distance of 2.
    EXPECT_FALSE(RoundedRectangle()->SharpenArcCorners(5.0, true, 2.0));
}

TEST(kdContourSimplify, FlattenBeziersKeepsArcsWhenAsked)
{
    kdContour c(0.01);
    c.MoveTo({0, 0, 2});
    c.BezierTo({10, 0, 3}, {3, 5}, {7, 5});
    c.ArcTo({20, 0, 3}, 0.5);
    for (bool keepArcs : {true, false}) {
        auto copy = c.Clone();
        ASSERT_TRUE(copy->FlattenBeziers(0.0, keepArcs));
        EXPECT_EQ(CountArcs(*copy), keepArcs ? 1 : 0);
        int lines = 0;
        for (const kdSpan* s : copy->GetSpanList()) {
            if (s->IsArc())
                continue;
            EXPECT_EQ(s->GetType(), kdSpan::TypeLine);
            ++lines;
            if (s->GetEnd().x < 10 - 1e-9) {
                EXPECT_EQ(s->GetEnd().z, 2.0) << "the Bezier's lines lie at its start's z";
            }
        }
        EXPECT_GT(lines, 4);
        EXPECT_TRUE(Near(copy->EndPoint(), gePoint3(20, 0, 3)));
    }
}

TEST(kdContourSimplify, CreateSubdividedPolyline)
{
    auto line = shapes::Polyline({{0, 0, 1}, {2.5, 0, 1}});
    auto divided = line->CreateSubdividedPolyline(0.0, 1.0);
    ASSERT_TRUE(divided);
    ASSERT_EQ(divided->GetSpanCount(), 3);
    EXPECT_EQ(divided->GetId(), -1);
    const double ends[3] = {2.5 / 3, 5.0 / 3, 2.5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Near(divided->GetSpan(i)->GetEnd(), gePoint3(ends[i], 0, 0), 1e-12)) << i;
        EXPECT_EQ(divided->GetSpan(i)->GetType(), kdSpan::TypeLine);
    }
    EXPECT_EQ(line->CreateSubdividedPolyline(0.0, 0.0)->GetSpanCount(), 1);
    EXPECT_FALSE(kdContour().CreateSubdividedPolyline(0.0, 1.0));
}

TEST(kdContourSimplify, SmoothBezierJoints)
{
    kdContour c(0.001);
    c.MoveTo({0, 0, 0});
    c.BezierTo({10, 0, 0}, {3, 1}, {7, -2});
    c.BezierTo({10, 10, 0}, {12, 3}, {10, 7});
    auto* a = static_cast<kdBezierSpan*>(c.GetSpan(0));
    auto* b = static_cast<kdBezierSpan*>(c.GetSpan(1));
    ASSERT_TRUE(c.SmoothBezierJoint(a, b));
    // Both handles at the right-angled joint lie on its 45-degree bisector.
    const gePoint2 joint(10, 0);
    const gePoint2 toA = a->GetControlPoint(1) - joint;
    const gePoint2 toB = b->GetControlPoint(0) - joint;
    EXPECT_NEAR(toA.x, toA.y, 1e-12);
    EXPECT_NEAR(toB.x, toB.y, 1e-12);
    EXPECT_LT(toA.x, 0.0);
    EXPECT_NEAR(toA.length(), 3.33, 1e-9);
    EXPECT_NEAR(toB.length(), 3.33, 1e-9);

    // On an open contour the first span's first handle mirrors the offset of its second.
    c.SmoothBezierJoints();
    const gePoint2 d(10, 0);
    const gePoint2 offset = a->GetControlPoint(1) - 0.66666 * d;
    EXPECT_TRUE(Near(a->GetControlPoint(0), 0.333333 * d + offset, 1e-12));

    kdBezierSpan loop({0, 0, 0}, {0, 0, 0}, {1, 1}, {2, 2});
    kdBezierSpan away({0, 0, 0}, {5, 0, 0}, {1, 1}, {2, 2});
    EXPECT_FALSE(c.SmoothBezierJoint(&loop, &away)) << "a chord of no length";
}

TEST(kdContourSimplify, FitArcsToLineRuns)
{
    // Three sides and a quarter circle of radius 10 about (10, 10) drawn as 8 lines.
    kdContour outline(0.001);
    outline.MoveTo({0, 0, 0});
    outline.LineTo({20, 0, 0});
    outline.LineTo({20, 10, 0});
    for (int i = 1; i <= 8; ++i) {
        const double a = i * 3.141592653589793 / 16;
        outline.LineTo({10 + 10 * std::cos(a), 10 + 10 * std::sin(a), 0});
    }
    outline.LineTo({0, 0, 0});
    ASSERT_EQ(outline.GetSpanCount(), 11);
    ASSERT_TRUE(outline.FitArcsToLineRuns(0.01));
    ASSERT_EQ(outline.GetSpanCount(), 4);
    EXPECT_TRUE(outline.IsClosed());
    ASSERT_EQ(CountArcs(outline), 1);
    for (const kdSpan* s : outline.GetSpanList()) {
        if (!s->IsArc())
            continue;
        const auto* arc = static_cast<const kdArcSpan*>(s);
        EXPECT_NEAR(arc->GetBulge(), quarterBulge, 1e-9);
        gePoint3 centre;
        // The centre comes from crossing bisectors 1e8 long: good to about 1e-8.
        EXPECT_NEAR(arc->GetCentre(centre), 10.0, 1e-6);
        EXPECT_TRUE(Near(centre, gePoint3(10, 10, 0), 1e-6));
    }

    // No three lines of a square lie on one circle.
    auto square = shapes::Square(10);
    EXPECT_FALSE(square->FitArcsToLineRuns(0.01));
    EXPECT_EQ(square->GetSpanCount(), 4);
    EXPECT_FALSE(shapes::Polyline({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}, {4, 6, 0}})->FitArcsToLineRuns(0.01))
        << "open contours are left alone";
}

TEST(kdContourSimplify, PolygonisedCircleComesBackAsArcs)
{
    auto circle = CreateCircleContour(3, -2, 10, 0.01, 0);
    ASSERT_TRUE(circle->FlattenBeziers(0.01, false));
    ASSERT_EQ(CountArcs(*circle), 0);
    ASSERT_GT(circle->GetSpanCount(), 40);

    ASSERT_TRUE(circle->FitArcsToLineRuns(0.01));
    EXPECT_TRUE(circle->IsClosed());
    EXPECT_EQ(CountArcs(*circle), circle->GetSpanCount());
    EXPECT_LE(circle->GetSpanCount(), 3);
    double sweep = 0.0;
    for (const kdSpan* s : circle->GetSpanList()) {
        const auto* arc = static_cast<const kdArcSpan*>(s);
        gePoint3 centre;
        EXPECT_NEAR(arc->GetCentre(centre), 10.0, 1e-6);
        EXPECT_TRUE(Near(centre, gePoint3(3, -2, 0), 1e-6));
        EXPECT_TRUE(arc->IsAntiClockwise());
        sweep += arc->GetSweep();
    }
    EXPECT_NEAR(sweep, 2 * 3.141592653589793, 1e-6);
}

TEST(kdContourSimplify, CircleThroughThreePointsAndChordsOnIt)
{
    double r = -1;
    gePoint2 c = kdContour::CircleCentreFromThreePoints({10, 0}, {0, 10}, {-10, 0}, 0.0, 0.001, r);
    EXPECT_TRUE(Near(c, gePoint2(0, 0), 1e-7));
    EXPECT_NEAR(r, 10.0, 1e-7);
    // Two points that meet, or a chord whose sagitta exceeds the ratio: no centre.
    EXPECT_TRUE(kdContour::CircleCentreFromThreePoints({0, 0}, {0.0005, 0}, {5, 5}, 0.0, 0.001, r).isUnset());
    EXPECT_EQ(r, 0.0);
    EXPECT_TRUE(kdContour::CircleCentreFromThreePoints({10, 0}, {0, 10}, {-10, 0}, 0.1, 0.001, r).isUnset());
    EXPECT_TRUE(kdContour::CircleCentreFromThreePoints({0, 0}, {1, 0}, {2, 0}, 0.0, 0.001, r).isUnset());

    struct Case {
        gePoint2 p1, p2;
        bool on;
    } cases[] = {
        {{10, 0}, {0, 10}, true},      // sagitta 2.93 within 0.3 x 10
        {{10, 0}, {-10, 0}, false},    // a diameter: sagitta 10
        {{10.01, 0}, {0, 10}, false},  // an end beyond twice the tolerance
        {{10, 0}, {10, 0.0005}, false} // the ends meet
    };
    for (const Case& k : cases)
        EXPECT_EQ(kdContour::IsChordOnCircle({0, 0}, k.p1, k.p2, 10.0, 0.3, 0.001), k.on) << k.p1.x << " " << k.p2.x;
}
