/*
 * Checks kdContour, an ordered chain of spans that the contour owns and whose ends it keeps
 * joined. Spans enter singly, in groups, from another contour or through the add and
 * to-operations; the tests cover which gaps each way accepts, and that a refused span stays with
 * its caller. A contour may begin as a lone point span, which gives the to-operations a current
 * point and gives way to the first real span. Bounds and area are cached, so several tests measure
 * a contour before changing it and again afterwards. Most tests build their own contours and take
 * shared shapes from the fixtures header.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/services/AppJobUnits.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/tests/ContourFixtures.h"
#include "geometry/tests/SpanTestUtil.h"
#include "testsupport/AppScopes.h"

using namespace contourtest;

namespace {

TEST(kdContour, DefaultTolerancesFollowTheJobUnits)
{
    struct Case {
        bool metric;
        double given;
        double expected;
    };
    const Case cases[] = {{true, 0.0, 0.001},      {false, 0.0, 0.00004}, {true, -2.0, 0.001},
                          {false, -1e-9, 0.00004}, {true, 0.25, 0.25},    {false, 0.25, 0.25}};
    for (const Case& c : cases) {
        // The units have to be in force when the contour is built, since that is when the default
        // is chosen.
        testsupport::ScopedUnits units(c.metric);
        EXPECT_EQ(kdContour(7, c.given).GetTolerance(), c.expected) << c.metric << " " << c.given;
        // A lone floating-point argument is a tolerance, not an id, so the id stays at -1.
        EXPECT_EQ(kdContour(c.given).GetTolerance(), c.expected);
        EXPECT_EQ(kdContour(c.given).GetId(), -1);
        EXPECT_EQ(kdContour(1.0).GetId(), -1);
    }
    testsupport::ScopedUnits inch(false);
    const kdContour plain;
    // The constructor without arguments does not ask for the job units: the tolerance is 1.0 here,
    // not the inch default of 0.00004.
    EXPECT_EQ(plain.GetTolerance(), 1.0);
    EXPECT_EQ(plain.GetId(), -1);
    EXPECT_EQ(plain.GetOrderIndex(), -1);
    EXPECT_TRUE(plain.GetGuid().IsNull());
    // There is no list at all until an id has been linked, so callers have to expect a null
    // pointer.
    EXPECT_EQ(plain.GetLinkedIds(), nullptr);
    EXPECT_TRUE(plain.GetBounds().isUnset());
    EXPECT_TRUE(plain.StartPoint().isUnset());
    EXPECT_EQ(plain.FirstSpan(), nullptr);
}

TEST(kdContour, ClosesOnlyWhenTheEndsMeetStrictlyWithinATenThousandthOfTheTolerance)
{
    struct Case {
        gePoint3 end;
        bool forcedOpen;
        bool closed;
    };
    // With a tolerance of 1.0 the closing limit is 1.0 / 10000 = 0.0001. A gap of 0.00005 closes
    // the contour, a gap of exactly 0.0001 does not.
    const Case cases[] = {
        {{0.00005, 0.0, 0.0}, false, true}, {{0.0001, 0.0, 0.0}, false, false}, // on the limit: open
        {{0.0, 0.0, 0.00005}, false, true}, {{0.0, 0.0, 0.0001}, false, false}, // measured in 3D
        {{0.0, 0.0, 0.0}, true, false},
    };
    for (const Case& c : cases) {
        kdContour contour(1.0);
        // The detour through (1, 1, 0) provides the two spans that a contour needs before it can
        // close.
        ASSERT_TRUE(contour.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(0, 0, 0), gePoint3(1, 1, 0))));
        ASSERT_TRUE(contour.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(1, 1, 0), c.end)));
        // The flag wins over the geometry: in the last case the ends coincide exactly and the
        // contour still counts as open.
        contour.SetForcedOpen(c.forcedOpen);
        EXPECT_EQ(contour.IsClosed(), c.closed) << c.end.x << " " << c.end.z << " " << c.forcedOpen;
    }
    kdContour point(1.0);
    ASSERT_TRUE(point.MoveToXY(1, 2));
    EXPECT_TRUE(point.IsPoint());
    EXPECT_TRUE(point.IsClosed());
    kdContour single(1.0);
    // The ends of this line coincide, so a test of distance alone would call the contour closed.
    ASSERT_TRUE(single.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(0, 0, 0), gePoint3(0, 0, 0))));
    EXPECT_FALSE(single.IsClosed()); // one span closes only when it is a point span
    for (const Fixture& f : Fixtures())
        EXPECT_EQ(f.make()->IsClosed(), f.closed) << f.name;
}

TEST(kdContour, MoveToStartsAContourThatTheFirstRealSpanReplaces)
{
    kdContour contour(0.01);
    ASSERT_TRUE(contour.MoveToXYZ(1, 2, 3));
    EXPECT_FALSE(contour.MoveToXY(5, 5));                                          // only on an empty contour
    EXPECT_FALSE(contour.AppendSpan(std::make_unique<kdSpan>(gePoint3(1, 2, 3)))); // nothing after a point span
    // The point span supplies the start and is then dropped, so the count is 1 and not 2.
    ASSERT_TRUE(contour.LineToXY(4, 6));
    ASSERT_EQ(contour.GetSpanCount(), 1);
    EXPECT_EQ(contour.FirstSpan()->GetType(), kdSpan::TypeLine);
    EXPECT_EQ(contour.StartPoint(), gePoint3(1, 2, 3));
    EXPECT_EQ(contour.EndPoint(), gePoint3(4, 6, 3)); // LineToXY keeps the current z

    kdContour arc(0.01);
    ASSERT_TRUE(arc.MoveTo2D({1, 0}));
    // AddArc names its own start and does not replace a point span, even when the two coincide;
    // ArcTo, which starts from the current point, does. The refused call must leave the point span
    // untouched.
    EXPECT_FALSE(arc.AddArc(gePoint3(1, 0, 0), gePoint3(0, 1, 0), 0.4, kdSpan::TypeArc));
    EXPECT_TRUE(arc.IsPoint());
    ASSERT_TRUE(arc.ArcTo(gePoint3(0, 1, 0), 0.4));
    ASSERT_EQ(arc.GetSpanCount(), 1);
    EXPECT_EQ(Arc(arc.FirstSpan()).GetBulge(), 0.4);

    kdContour curve(0.01);
    ASSERT_TRUE(curve.MoveTo2D({0, 0}));
    // The end comes first and the two control points after it, so (3, 0) is where the curve stops.
    ASSERT_TRUE(curve.BezierTo2D({3, 0}, {1, 1}, {2, 1}));
    ASSERT_EQ(curve.GetSpanCount(), 1);
    EXPECT_EQ(curve.FirstSpan()->GetType(), kdSpan::TypeBezier);
    EXPECT_FALSE(kdContour(0.01).LineTo2D({1, 1})); // the to-operations need a current point
    EXPECT_FALSE(kdContour(0.01).ArcTo2D({1, 1}, 0.5));
    EXPECT_FALSE(kdContour(0.01).BezierTo2D({1, 1}, {0, 1}, {1, 0}));
}

TEST(kdContour, AddLineMeetsAnyGapAtTheMidpointWhileAppendSpanRefusesIt)
{
    const double tol = 0.1;
    // One gap lies within the tolerance and the other at twice its size. AddLine treats them alike
    // and moves both the old end and the new start to the middle, so the span already in the
    // contour changes too.
    for (double gap : {0.3 * tol, 2.0 * tol}) {
        kdContour contour(tol);
        ASSERT_TRUE(contour.AddLine2D({0, 0}, {1, 0}));
        ASSERT_TRUE(contour.AddLine2D({1, gap}, {1, 1}));
        ASSERT_EQ(contour.GetSpanCount(), 2);
        EXPECT_EQ(contour.FirstSpan()->GetEnd(), gePoint3(1, gap / 2, 0));
        EXPECT_EQ(contour.LastSpan()->GetStart(), gePoint3(1, gap / 2, 0));
    }
    kdContour contour(tol);
    ASSERT_TRUE(contour.AddLine2D({0, 0}, {1, 0}));
    auto near = std::make_unique<kdLineSpan>(gePoint3(1, 0.3 * tol, 0), gePoint3(1, 1, 0));
    // The raw address is noted because the unique_ptr is empty after a successful append; it shows
    // that the contour holds the very same object and not a copy.
    const kdSpan* taken = near.get();
    EXPECT_TRUE(contour.CanAppendSpan(near.get()));
    EXPECT_TRUE(contour.AppendSpan(std::move(near)));
    EXPECT_FALSE(near);
    EXPECT_EQ(contour.LastSpan(), taken);
    // The contour now ends at (1, 1), so this start is 0.2 away, twice the tolerance. AppendSpan
    // checks the gap where AddLine would have closed it.
    auto far = std::make_unique<kdLineSpan>(gePoint3(1, 1 + 2 * tol, 0), gePoint3(2, 2, 0));
    const kdSpan* refused = far.get();
    EXPECT_FALSE(contour.CanAppendSpan(far.get()));
    // std::move only offers the span. Since AppendSpan leaves the pointer alone when it refuses,
    // the caller can go on using it.
    EXPECT_FALSE(contour.AppendSpan(std::move(far))); // refused: the caller keeps it
    EXPECT_EQ(far.get(), refused);
    EXPECT_EQ(contour.GetSpanCount(), 2);
    EXPECT_FALSE(contour.AppendSpan(std::unique_ptr<kdSpan>()));

    // A line of no length only moves the current end.
    ASSERT_TRUE(contour.AddLine(gePoint3(1, 1, 0), gePoint3(1, 1.01, 0), kdSpan::TypeLine));
    // The line before was 0.01 long, well below the tolerance of 0.1, and still became a span.
    // Only a line whose ends are equal is treated as having no length.
    ASSERT_EQ(contour.GetSpanCount(), 3);
    ASSERT_TRUE(contour.AddLine(gePoint3(1.5, 1.5, 0), gePoint3(1.5, 1.5, 0), kdSpan::TypeLine));
    // The degenerate line lies well away from the old end at (1, 1.01). No span is added; the last
    // one is stretched to reach (1.5, 1.5).
    EXPECT_EQ(contour.GetSpanCount(), 3);
    EXPECT_EQ(contour.EndPoint(), gePoint3(1.5, 1.5, 0));
    // ... and on an empty contour it is a move-to.
    kdContour empty(tol);
    ASSERT_TRUE(empty.AddLine(gePoint3(2, 2, 0), gePoint3(2, 2, 0), kdSpan::TypeLine));
    EXPECT_TRUE(empty.IsPoint());
    // A line away from a point span's point is refused; one from it replaces the point span.
    EXPECT_FALSE(empty.AddLine2D({3, 3}, {4, 4}));
    // The start is 0.05 from the point, within the tolerance, so the line replaces the point span
    // and brings its own start with it: the contour begins at 2.05, not at 2.
    ASSERT_TRUE(empty.AddLine(gePoint3(2.05, 2, 0), gePoint3(4, 4, 0), kdSpan::TypeLeadOutLine));
    ASSERT_EQ(empty.GetSpanCount(), 1);
    EXPECT_EQ(empty.FirstSpan()->GetType(), kdSpan::TypeLeadOutLine);
    EXPECT_EQ(empty.StartPoint(), gePoint3(2.05, 2, 0));
}

TEST(kdContour, AppendSpansTakesAllThatAppendSpanWouldTakeOrNone)
{
    const double tol = 0.1;
    // The return type is written out so that lines and points both come back as pointers to the
    // base class, as the vectors below need.
    auto line = [](gePoint2 a, gePoint2 b) -> std::unique_ptr<kdSpan> {
        return std::make_unique<kdLineSpan>(gePoint3(a, 0), gePoint3(b, 0));
    };
    auto point = [](gePoint2 a) -> std::unique_ptr<kdSpan> { return std::make_unique<kdSpan>(gePoint3(a, 0)); };
    struct Case {
        const char* what;
        bool startWithLine; // the contour holds (0, 0)-(1, 0) before
        std::vector<std::unique_ptr<kdSpan>> spans;
        bool taken;
    };
    std::vector<Case> cases;
    // Takes the spans as a parameter pack and pushes them one at a time, because unique_ptr cannot
    // be copied out of an initializer list.
    auto add = [&](const char* what, bool startWithLine, bool taken, auto... spans) {
        Case k{what, startWithLine, {}, taken};
        (k.spans.push_back(std::move(spans)), ...);
        cases.push_back(std::move(k));
    };
    add("joined lines on an empty contour", false, true, line({0, 0}, {1, 0}), line({1, 0}, {1, 1}),
        line({1, 1}, {0, 0}));
    add("a join within the tolerance", true, true, line({1, 0.3 * tol}, {1, 1}), line({1, 1}, {0, 1}));
    // The first line would be acceptable alone. The gap of 0.2 before the second must reject both,
    // so the whole group has to be checked before anything is moved.
    add("a gap in the middle", false, false, line({0, 0}, {1, 0}), line({1, 2 * tol}, {1, 1}));
    add("a gap to the contour's end", true, false, line({2, 0}, {3, 0}));
    add("a point span and more", false, false, point({0, 0}), line({0, 0}, {1, 0}));
    add("a point span after a line", true, false, point({1, 0}));
    add("a lone point span", false, true, point({5, 5}));
    // A null among the spans rejects the group as well, and the good line in front of it stays
    // with the caller.
    add("none among them", false, false, line({0, 0}, {1, 0}), std::unique_ptr<kdSpan>());
    // An empty group succeeds and changes nothing.
    add("nothing", true, true);
    for (Case& k : cases) {
        // The second contour receives the same spans through AppendSpan and serves as the
        // reference for the result.
        kdContour contour(tol), oneByOne(tol);
        if (k.startWithLine) {
            ASSERT_TRUE(contour.AddLine2D({0, 0}, {1, 0}));
            ASSERT_TRUE(oneByOne.AddLine2D({0, 0}, {1, 0}));
        }
        const int before = contour.GetSpanCount();
        // Addresses are noted before the call, because success empties the pointers in k.spans and
        // the order could not be checked afterwards.
        std::vector<const kdSpan*> given;
        for (const auto& span : k.spans)
            given.push_back(span.get());
        EXPECT_EQ(contour.AppendSpans(k.spans), k.taken) << k.what;
        // For a refusal it is not enough that the count is unchanged: each pointer must still be
        // in its place with its original span.
        if (!k.taken) {
            EXPECT_EQ(contour.GetSpanCount(), before) << k.what;
            for (size_t i = 0; i < given.size(); ++i)
                EXPECT_EQ(k.spans[i].get(), given[i]) << k.what << ": the caller keeps span " << i;
            continue;
        }
        // Taken: the same spans in the same places as AppendSpan one after another leaves them.
        for (const auto& span : k.spans)
            EXPECT_FALSE(span) << k.what;
        ASSERT_EQ(contour.GetSpanCount(), before + static_cast<int>(given.size())) << k.what;
        // Linked both ways: walked back from the end, the same spans come in reverse.
        std::vector<const kdSpan*> backwards(contour.GetSpanList().rbegin(), contour.GetSpanList().rend());
        ASSERT_EQ(backwards.size(), static_cast<size_t>(contour.GetSpanCount())) << k.what;
        for (size_t i = 0; i < given.size(); ++i)
            EXPECT_EQ(backwards[given.size() - 1 - i], given[i]) << k.what;
        for (size_t i = 0; i < given.size(); ++i) {
            // Spans are numbered from where the contour stood before, so a line already there
            // shifts the expected places by one.
            EXPECT_EQ(contour.GetSpan(before + static_cast<int>(i)), given[i]) << k.what;
            // The reference contour gets clones, as the originals already belong to the first
            // contour.
            ASSERT_TRUE(oneByOne.AppendSpan(given[i]->Clone())) << k.what;
        }
        EXPECT_EQ(contour.IsClosed(), oneByOne.IsClosed()) << k.what;
        EXPECT_DOUBLE_EQ(contour.GetSignedArea(), oneByOne.GetSignedArea()) << k.what;
    }
    // The caches are reset: a contour measured before and extended by AppendSpans measures anew.
    kdContour measured(tol);
    ASSERT_TRUE(measured.AddLine2D({0, 0}, {1, 0}));
    ASSERT_TRUE(measured.LineTo2D({1, 1}));
    // This call is more than a check: it fills the bounds cache. Without it the later maximum of
    // 3.0 would be computed for the first time and prove nothing about the reset.
    EXPECT_EQ(measured.GetBounds().max.y, 1.0);
    std::vector<std::unique_ptr<kdSpan>> more;
    more.push_back(line({1, 1}, {1, 3}));
    ASSERT_TRUE(measured.AppendSpans(more));
    EXPECT_EQ(measured.GetBounds().max.y, 3.0);
}

TEST(kdContour, ArcsBeyondAHalfCircleGoInAsTwoHalvesOfTheSameCircle)
{
    // A bulge above 1 in size means more than a half circle. For 1.5 the sweep is 4 * atan(1.5),
    // about 225 degrees, so the arc is split in two.
    for (double bulge : {1.5, -1.5, 3.0}) {
        kdContour contour(0.001);
        const gePoint3 start(1, 0, 0), end(0, 1, 0);
        ASSERT_TRUE(contour.AddArc(start, end, bulge, kdSpan::TypeLeadOutArc)) << bulge;
        ASSERT_EQ(contour.GetSpanCount(), 2) << bulge;
        gePoint3 centre;
        const double radius = ArcCentreFromBulge(start, end, bulge, centre);
        // The bulge is the tangent of a quarter of the sweep, so halving the sweep halves the
        // angle and not the bulge: 1.5 gives about 0.535 and not 0.75. The sign carries through
        // for clockwise arcs.
        const double half = std::tan(std::atan(bulge) / 2.0); // each half sweeps half the angle
        for (const kdSpan* span : contour.GetSpanList()) {
            const kdArcSpan& arc = Arc(span);
            // Both halves keep the type they were asked for, so the lead-out remains a lead-out
            // along its whole length.
            EXPECT_EQ(arc.GetTypeCode(), kdSpan::TypeLeadOutArc);
            EXPECT_LT(std::fabs(arc.GetBulge()), std::fabs(bulge));
            EXPECT_NEAR(arc.GetBulge(), half, 1e-12) << bulge;
            gePoint3 c;
            EXPECT_NEAR(arc.GetCentre(c), radius, 1e-12);
            EXPECT_XY_NEAR(c, centre.x, centre.y, 1e-12);
        }
        EXPECT_EQ(contour.StartPoint(), start);
        EXPECT_EQ(contour.EndPoint(), end);
        EXPECT_TRUE(JointsExact(contour));
        // The joint between the halves must be the mid point of the arc that was asked for;
        // otherwise the halves would not share the sweep equally.
        const gePoint3 mid = MidArcPointFromBulge(start, end, bulge);
        EXPECT_XY_NEAR(contour.FirstSpan()->GetEnd(), mid.x, mid.y, 1e-12);
    }
    // A half circle or less is one span.
    kdContour one(0.001);
    // A bulge of exactly 1 is the largest that stays whole.
    ASSERT_TRUE(one.AddArc2D({1, 0}, {-1, 0}, 1.0));
    EXPECT_EQ(one.GetSpanCount(), 1);
}

TEST(kdContour, ArcToAroundCentreTakesTheBulgeOfTheArcAboutTheCentre)
{
    kdContour contour(0.001);
    ASSERT_TRUE(contour.MoveToXYZ(2, 0, 1));
    // From (2, 0) to (0, 2) about the origin is a quarter turn anticlockwise, which makes the
    // bulge tan(pi / 8), about 0.414. The last argument picks the direction.
    ASSERT_TRUE(contour.ArcToAroundCentre({0, 2}, {0, 0}, true));
    // Going back clockwise is again a quarter turn, so the bulge only changes its sign.
    // Anticlockwise, the same ends would enclose three quarters of the circle.
    ASSERT_TRUE(contour.ArcToAroundCentre({2, 0}, {0, 0}, false)); // and back clockwise
    ASSERT_EQ(contour.GetSpanCount(), 2);
    EXPECT_NEAR(Arc(contour.FirstSpan()).GetBulge(), std::tan(gePi / 8), 1e-12);
    EXPECT_NEAR(Arc(contour.LastSpan()).GetBulge(), -std::tan(gePi / 8), 1e-12);
    // The centre and the ends are given in the plane; the z of 1 comes from the current point and
    // is kept through both arcs.
    EXPECT_EQ(contour.EndPoint(), gePoint3(2, 0, 1));
}

TEST(kdContour, CircleContoursRunFromTheTopInTheRadiussDirection)
{
    // The tangent of pi / 8 written as a number, because the bulges are compared for exact
    // equality. Four quarter arcs of this bulge make the circle.
    const double q = 0.41421356237309515;
    struct Case {
        double radius;
        std::initializer_list<gePoint2> vertices;
        double bulge;
    };
    // The sign of the radius chooses the direction. About (1, 2) with radius 5 the top is (1, 7);
    // a positive radius goes on to the left, (-4, 2), and a negative one to the right, (6, 2).
    const Case cases[] = {
        {5.0, {{1, 7}, {-4, 2}, {1, -3}, {6, 2}, {1, 7}}, q},
        {-5.0, {{1, 7}, {6, 2}, {1, -3}, {-4, 2}, {1, 7}}, -q},
    };
    for (const Case& c : cases) {
        auto circle = CreateCircleContour(1, 2, c.radius, 0.01, 3.5);
        ASSERT_TRUE(circle);
        // A circle contour gets id 0, not the -1 of a contour built without an id.
        EXPECT_EQ(circle->GetId(), 0);
        EXPECT_EQ(circle->GetTolerance(), 0.01);
        EXPECT_TRUE(SameVertices(*circle, c.vertices));
        for (const kdSpan* span : circle->GetSpanList()) {
            EXPECT_EQ(span->GetType(), kdSpan::TypeArc);
            EXPECT_EQ(Arc(span).GetBulge(), c.bulge);
            EXPECT_EQ(span->GetStart().z, 3.5);
        }
        EXPECT_TRUE(circle->IsClosed());
        EXPECT_EQ(circle->IsClockwise(), c.radius < 0);
        double diameter = 0;
        gePoint2 centre;
        // IsCircle recognises the circle from its spans and reports a positive diameter of 10,
        // even for the radius of -5.
        EXPECT_TRUE(circle->IsCircle(diameter, centre));
        EXPECT_NEAR(diameter, 10.0, 1e-12);
        EXPECT_XY_NEAR(centre, 1.0, 2.0, 1e-12);
    }
    // Radii are refused by size whatever their sign: too small at 1e-12, too large at 1e9. The
    // lower limit lies above 1e-12 and no higher than 1e-10, which is still accepted below.
    for (double radius : {1e-12, -1e-12, 0.0, 1e9, -1e9})
        EXPECT_FALSE(CreateCircleContour(0, 0, radius, 0.01, 0)) << radius;
    EXPECT_TRUE(CreateCircleContour(0, 0, 1e-10, 0.01, 0));
}

TEST(kdContour, AppendMovesTheSpansAcrossAndKeepsTheSmallerId)
{
    kdContour contour(5, 0.01);
    ASSERT_TRUE(contour.AddLine2D({0, 0}, {1, 0}));
    // Measuring here puts an area of 0 into the cache, so that the area read after Append shows
    // whether the cache was reset.
    EXPECT_NEAR(contour.GetSignedArea(), 0.0, 0.0);
    auto other = std::make_unique<kdContour>(3, 0.01);
    // This start is 0.002 from the contour's end at (1, 0), inside the tolerance of 0.01. Append
    // makes the two meet halfway, at (1, 0.001).
    ASSERT_TRUE(other->AddLine2D({1, 0.002}, {1, 1}));
    ASSERT_TRUE(other->LineTo2D({0, 0}));
    EXPECT_TRUE(contour.CanAppendContour(other.get()));
    ASSERT_TRUE(contour.Append(std::move(other))); // takes other and deletes it
    EXPECT_FALSE(other);
    // Of the ids 5 and 3 the smaller one stays, even though it came from the contour that was
    // taken over.
    EXPECT_EQ(contour.GetId(), 3);
    EXPECT_TRUE(SameVertices(contour, {{0, 0}, {1, 0.001}, {1, 1}, {0, 0}}));
    // The triangle (0, 0), (1, 0.001), (1, 1) has an area of (1 * 1 - 1 * 0.001) / 2 = 0.4995, so
    // the moved joint shows in the area too.
    EXPECT_NEAR(contour.GetSignedArea(), 0.4995, 1e-12); // caches were reset

    kdContour empty(9, 0.01);
    auto piece = std::make_unique<kdContour>(2, 0.01);
    ASSERT_TRUE(piece->AddLine2D({0, 0}, {1, 0}));
    ASSERT_TRUE(empty.Append(std::move(piece)));
    // The rule of the smaller id does not apply here: 9 stays although the piece had 2.
    EXPECT_EQ(empty.GetId(), 9); // an empty contour keeps its id
    EXPECT_EQ(empty.GetSpanCount(), 1);

    auto nothing = std::make_unique<kdContour>(0.01);
    // A contour without spans has nothing to add, so it is refused and not accepted as a harmless
    // no-op.
    EXPECT_FALSE(contour.CanAppendContour(nothing.get()));
    EXPECT_FALSE(contour.Append(std::move(nothing)));
    EXPECT_TRUE(nothing); // refused: the caller keeps it
    EXPECT_FALSE(contour.Append(nullptr));
    EXPECT_EQ(contour.GetSpanCount(), 3);
}

TEST(kdContour, JoinEndsMeetsAtTheMidpointWithinTheTolerance)
{
    // The ends are (0, 0) and (0.004, 0.002), about 0.00447 apart: beyond the contour's tolerance
    // of 0.001 but within the 0.005 passed below.
    auto contour = Polyline({{0, 0}, {1, 0}, {1, 1}, {0.004, 0.002}}, 0.001);
    EXPECT_FALSE(contour->IsClosed());
    EXPECT_FALSE(contour->JoinEnds()); // beyond the contour's own tolerance
    contour->SetForcedOpen(true);
    ASSERT_TRUE(contour->JoinEnds(0.005));
    // Joining also lifts the forced-open flag. If it stayed set, the contour would still count as
    // open with its ends together.
    EXPECT_FALSE(contour->IsForcedOpen());
    EXPECT_TRUE(contour->IsClosed());
    // Both ends move to the halfway point, so the first and the last span each change a little.
    EXPECT_EQ(contour->StartPoint(), gePoint3(0.002, 0.001, 0));
    EXPECT_EQ(contour->EndPoint(), gePoint3(0.002, 0.001, 0));
    kdContour one(1.0);
    ASSERT_TRUE(one.AddLine2D({0, 0}, {0, 0.5}));
    // The tolerance of 10 far exceeds the gap of 0.5, so only the span count can cause the
    // refusal. Joining the ends of a single line would shrink it to a point.
    EXPECT_FALSE(one.JoinEnds(10.0)); // needs two spans
}

TEST(kdContour, AppendSpanPolygonizedCopiesStraightSpansAndFlattensTheRest)
{
    kdContour contour(0.01);
    const kdLineSpan connector(gePoint3(0, 0, 2), gePoint3(1, 0, 2), kdSpan::TypeConnectorOut);
    // The tolerance of 0 does no harm here: a straight span is copied with its type and z and is
    // never divided into steps.
    ASSERT_TRUE(contour.AppendSpanPolygonized(&connector, 0));
    const kdArcSpan arc(gePoint3(1, 0, 0), gePoint3(-1, 0, 0), 1.0);
    // The arc lies at z 0 while the contour ends at z 2, and it is still accepted. Its flattened
    // points keep the arc's own z.
    ASSERT_TRUE(contour.AppendSpanPolygonized(&arc, 0.01));
    EXPECT_EQ(contour.FirstSpan()->GetType(), kdSpan::TypeConnectorOut);
    std::vector<gePoint2> polygon;
    arc.AppendPolyline(polygon, 0.01, true);
    // The polygon includes the arc's start, so it makes one line fewer than it has points. The
    // connector makes up the difference and the two counts agree.
    ASSERT_EQ(contour.GetSpanCount(), static_cast<int>(polygon.size()));
    int i = 0;
    for (const kdSpan* span : contour.GetSpanList()) {
        if (i++ == 0)
            continue;
        EXPECT_EQ(span->GetType(), kdSpan::TypeLine);
        EXPECT_XY_NEAR(span->GetEnd(), polygon[i - 1].x, polygon[i - 1].y, 1e-12);
        EXPECT_EQ(span->GetEnd().z, 0.0);
    }
    // On an empty contour the polygon's first point starts it.
    kdContour fresh(0.01);
    ASSERT_TRUE(fresh.AppendSpanPolygonized(&arc, 0.5));
    EXPECT_EQ(fresh.StartPoint(), gePoint3(1, 0, 0));
    EXPECT_EQ(fresh.EndPoint(), gePoint3(-1, 0, 0));
    const kdSpan point(gePoint3(0, 0, 0));
    // A point span has no length to copy or flatten and is refused.
    EXPECT_FALSE(fresh.AppendSpanPolygonized(&point, 0.5));
}

TEST(kdContour, CloneIsDeepAndCopiesTheFields)
{
    auto original = SquareWithHole();
    original->SetGuid(GUID::Create());
    original->SetOrderIndex(4);
    original->SetMark(2);
    original->AddLinkedId(GUID::Create());
    // Computed before cloning so that the area cache is filled; the clone should then have a valid
    // area without measuring anew.
    const double area = original->GetSignedArea();
    auto copy = original->Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetId(), original->GetId());
    EXPECT_EQ(copy->GetTolerance(), original->GetTolerance());
    EXPECT_EQ(copy->GetGuid(), original->GetGuid());
    EXPECT_EQ(copy->GetOrderIndex(), 4);
    EXPECT_EQ(copy->GetMark(), 2);
    EXPECT_TRUE(copy->IsAreaValid());
    ASSERT_TRUE(copy->GetLinkedIds());
    // The lists are compared by value. That the clone has a list of its own shows further down,
    // where clearing the original's list leaves the clone's entry in place.
    EXPECT_EQ(*copy->GetLinkedIds(), *original->GetLinkedIds());
    EXPECT_EQ(Types(*copy), Types(*original));
    // Changes to the original after the clone was made show whether the two share spans or linked
    // ids.
    original->OffsetZ(1.0);
    original->ClearLinkedIds();
    EXPECT_EQ(copy->StartPoint().z, 0.0);
    EXPECT_EQ(copy->GetLinkedIds()->size(), 1u);
    ASSERT_TRUE(original->GetLinkedIds()); // cleared, not dropped
    EXPECT_TRUE(original->GetLinkedIds()->empty());
    EXPECT_EQ(copy->GetSignedArea(), area);
    // A base span of a drawn kind cannot be cloned, so neither can its contour.
    kdContour odd(0.01);
    ASSERT_TRUE(odd.AppendSpan(std::make_unique<kdSpan>(gePoint3(0, 0, 0), gePoint3(1, 0, 0), kdSpan::TypeLine)));
    // The failure of a single span makes the whole clone fail, so callers get null rather than a
    // contour with a span missing.
    EXPECT_FALSE(odd.Clone());
}

TEST(kdContour, PathBuilderContinuesWithinTheToleranceAndBeginsOnlyOnce)
{
    kdContour contour(0.01);
    // The path builder is used through its base class, the view that code building a path would
    // have of a contour.
    kdVoronoiPathBuilder& builder = contour;
    // On an empty contour a point continues the path wherever it lies, but not when a coordinate
    // is unset.
    EXPECT_FALSE(builder.IsContinuation(gePoint3(0, geUnset, 0)));
    EXPECT_TRUE(builder.IsContinuation(gePoint3(5, 5, 0)));
    ASSERT_TRUE(builder.BeginAt(gePoint3(0, 0, 0)));
    EXPECT_TRUE(contour.IsPoint());
    ASSERT_TRUE(builder.AddLine(gePoint3(0, 0, 0), gePoint3(1, 0, 0)));
    EXPECT_TRUE(builder.IsContinuation(gePoint3(1.005, 0, 0)));
    EXPECT_FALSE(builder.IsContinuation(gePoint3(1.01, 0, 0))); // strictly within
    EXPECT_FALSE(builder.BeginAt(gePoint3(3, 3, 0)));
    // On a contour that has spans BeginAt adds nothing: it only answers whether the path may go on
    // from there. The point is 0.005 from the end at (1, 0), inside the tolerance, whereas (3, 3)
    // above is not. The list of types below shows no additional span.
    EXPECT_TRUE(builder.BeginAt(gePoint3(1, 0.005, 0)));
    // A bulge of -1 is a clockwise half circle, the limit for a single span, so only one arc is
    // added.
    ASSERT_TRUE(builder.AddArc(gePoint3(1, 0, 0), gePoint3(1, 2, 0), -1.0));
    EXPECT_EQ(Types(contour), (std::vector<int>{kdSpan::TypeLine, kdSpan::TypeArc}));
    EXPECT_EQ(Arc(contour.LastSpan()).GetBulge(), -1.0);
}

TEST(kdContour, PositionsWrapAndNeighboursFollowClosure)
{
    auto square = UnitSquare();
    kdContour::Position p = square->TailPosition();
    // Returns the span at the position and then moves the position on. From the tail that gives
    // the last span and leaves the position at the head.
    EXPECT_EQ(square->GetNextSpanWrapped(p), square->LastSpan());
    EXPECT_EQ(*p, square->FirstSpan());
    // Stepping back works the same way: the span at the current position comes out first, then the
    // position wraps from head to tail.
    EXPECT_EQ(square->GetPrevSpanWrapped(p), square->FirstSpan());
    EXPECT_EQ(*p, square->LastSpan());
    kdSpan* previous = nullptr;
    kdSpan* next = nullptr;
    // In a closed contour the first span's predecessor is the last span, so both neighbours exist
    // and the result is true.
    EXPECT_TRUE(square->GetNeighbourSpans(square->HeadPosition(), previous, next));
    EXPECT_EQ(previous, square->LastSpan());
    EXPECT_EQ(next, square->GetSpan(1));
    auto l = OpenL();
    // The open contour has nothing before its head. The result is false because one neighbour is
    // missing, yet the other is still filled in, so callers may use next after checking it.
    EXPECT_FALSE(l->GetNeighbourSpans(l->HeadPosition(), previous, next));
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(next, l->LastSpan());
    EXPECT_EQ(square->GetSpanIndex(square->GetSpan(3)), 3);
    // An index past the end or below zero gives null; it does not wrap as the position functions
    // do.
    EXPECT_EQ(square->GetSpan(4), nullptr);
    EXPECT_EQ(square->GetSpan(-1), nullptr);
    // Spans are looked up by address, so one that belongs to another contour is simply not found.
    EXPECT_EQ(square->GetSpanIndex(l->FirstSpan()), -1);
    EXPECT_TRUE(square->FindSpanPosition(l->FirstSpan()) == square->NoPosition());
}

} // namespace
