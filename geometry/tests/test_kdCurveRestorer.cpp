#include "geometry/kdCurveRestorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/tests/ContourFixtures.h"

using namespace contourtest;

namespace {

constexpr double kTolerance = 0.001;

// The unit circle of two half arcs: over the top from (1, 0) to (-1, 0), and back underneath.
std::unique_ptr<kdContour> TwoHalfArcs()
{
    auto circle = std::make_unique<kdContour>(kTolerance);
    circle->AddArc2D({1, 0}, {-1, 0}, 1.0);
    circle->AddArc2D({-1, 0}, {1, 0}, 1.0);
    return circle;
}

std::unique_ptr<kdContourGroup> GroupOf(std::unique_ptr<kdContour> contour)
{
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(std::move(contour));
    return group;
}

// The closed polygon of the contour's spans at the tolerance, as a polygon operation hands it
// back: the vertices once each, the first not repeated.
std::vector<gePoint2> Ring(const kdContour& contour)
{
    std::vector<gePoint2> points;
    for (const kdSpan* span : contour.GetSpanList())
        span->AppendPolyline(points, kTolerance, points.empty());
    points.pop_back();
    return points;
}

// A closed contour of lines through the points from the one at first.
std::unique_ptr<kdContour> LinesThrough(const std::vector<gePoint2>& points, size_t first = 0)
{
    auto contour = std::make_unique<kdContour>(kTolerance);
    contour->MoveTo2D(points[first]);
    for (size_t i = 1; i <= points.size(); ++i)
        contour->LineTo2D(points[(first + i) % points.size()]);
    return contour;
}

// Whether every arc of the contour lies on the unit circle about the origin. Arcs cut at a point
// of their polygon are fitted through three points again, which costs them a few digits.
bool ArcsOnTheUnitCircle(const kdContour& contour)
{
    for (const kdSpan* span : contour.GetSpanList()) {
        if (!span->IsArc())
            continue;
        gePoint3 centre;
        const double radius = std::fabs(Arc(span).GetCentre(centre));
        if (std::fabs(radius - 1.0) > 1e-6 || std::hypot(centre.x, centre.y) > 1e-6)
            return false;
    }
    return true;
}

} // namespace

TEST(kdCurveRestorer, AWholeCircleComesBackAsItsArcsFromAnyStart)
{
    const kdCurveRestorer restorer(GroupOf(TwoHalfArcs()));
    const std::vector<gePoint2> ring = Ring(*TwoHalfArcs());
    ASSERT_GT(ring.size(), 20u);
    for (size_t first : {size_t(0), size_t(5), ring.size() / 2, ring.size() - 3}) {
        SCOPED_TRACE(first);
        auto polygon = LinesThrough(ring, first);
        std::unique_ptr<kdContour> restored = restorer.RestoreCurves(polygon.get(), kTolerance);
        ASSERT_TRUE(restored);
        EXPECT_EQ(Types(*restored), (std::vector<int>{kdSpan::TypeArc, kdSpan::TypeArc}));
        EXPECT_TRUE(restored->IsClosed());
        EXPECT_TRUE(ArcsOnTheUnitCircle(*restored));
        const std::vector<gePoint2> ends = Vertices(*restored);
        EXPECT_EQ(ends[0].y, 0.0);
        EXPECT_EQ(std::fabs(ends[0].x), 1.0);
        EXPECT_EQ(ends[1].x, -ends[0].x);
        EXPECT_NEAR(restored->GetArea(), gePi, 0.01);
    }
}

// The left part of the circle, cut along x = c through a vertex of each arc's polygon, as a
// Boolean with a rectangle leaves it: the arcs come back up to the cut, and the cut stays a line.
TEST(kdCurveRestorer, ACutCircleComesBackWithArcPiecesEndingAtTheCut)
{
    const kdCurveRestorer restorer(GroupOf(TwoHalfArcs()));
    const std::vector<gePoint2> ring = Ring(*TwoHalfArcs());
    const size_t half = ring.size() / 2; // the polygon vertex (-1, 0)
    const size_t top = half / 3, bottom = ring.size() - top;
    ASSERT_GT(ring[top].x, 0.0);
    ASSERT_NEAR(ring[top].x, ring[bottom].x, 1e-12); // the polygons of the two arcs mirror each other
    std::vector<gePoint2> left(ring.begin() + static_cast<std::ptrdiff_t>(top),
                               ring.begin() + static_cast<std::ptrdiff_t>(bottom) + 1);
    auto clipped = LinesThrough(left);

    std::unique_ptr<kdContour> restored = restorer.RestoreCurves(clipped.get(), kTolerance);
    ASSERT_TRUE(restored);
    EXPECT_EQ(Types(*restored), (std::vector<int>{kdSpan::TypeArc, kdSpan::TypeArc, kdSpan::TypeLine}));
    EXPECT_TRUE(ArcsOnTheUnitCircle(*restored));
    EXPECT_TRUE(SameVertices(*restored, {ring[top], {-1, 0}, ring[bottom], ring[top]}, 0.0));
    EXPECT_TRUE(JointsExact(*restored));
    // The disc's part left of x = c: the polygon falls short of it, the arcs (measured on a fine
    // polygon) do not.
    const double c = ring[top].x;
    const double leftArea = gePi - (std::acos(c) - c * std::sqrt(1 - c * c));
    EXPECT_GT(std::fabs(clipped->GetArea() - leftArea), 1e-3);
    restored->SetTolerance(1e-7);
    restored->InvalidateCaches();
    EXPECT_NEAR(restored->GetArea(), leftArea, 1e-5);
}

TEST(kdCurveRestorer, MatchesOnlyVerticesCopiedWithin1e7)
{
    const kdCurveRestorer restorer(GroupOf(TwoHalfArcs()));
    const std::vector<gePoint2> ring = Ring(*TwoHalfArcs());
    // The reference point lies at (3, 3); turning about it keeps every vertex's key, so only
    // the vertex test tells the rings apart.
    const gePoint2 reference(3, 3);
    for (double shift : {0.0, 1e-8, 1e-6}) {
        SCOPED_TRACE(shift);
        std::vector<gePoint2> turned;
        for (const gePoint2& p : ring) {
            const gePoint2 d = p - reference;
            const double angle = shift / d.length();
            turned.emplace_back(reference.x + d.x * std::cos(angle) - d.y * std::sin(angle),
                                reference.y + d.x * std::sin(angle) + d.y * std::cos(angle));
        }
        auto polygon = LinesThrough(turned);
        std::unique_ptr<kdContour> restored = restorer.RestoreCurves(polygon.get(), kTolerance);
        ASSERT_TRUE(restored);
        if (shift < 1e-7) {
            EXPECT_EQ(restored->GetSpanCount(), 2);
        } else {
            EXPECT_EQ(restored->GetSpanCount(), polygon->GetSpanCount());
            EXPECT_EQ(Vertices(*restored), Vertices(*polygon));
        }
    }
}

TEST(kdCurveRestorer, LinesOfTheReferenceReplaceNothing)
{
    const kdCurveRestorer restorer(GroupOf(Polyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}})));
    auto same = Polyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    auto split = Polyline({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    for (const kdContour* contour : {same.get(), split.get()}) {
        std::unique_ptr<kdContour> restored = restorer.RestoreCurves(contour, kTolerance);
        ASSERT_TRUE(restored);
        EXPECT_EQ(Vertices(*restored), Vertices(*contour));
        EXPECT_EQ(Types(*restored), Types(*contour));
    }
}

TEST(kdCurveRestorer, NothingToRestoreFromOrWith)
{
    auto polygon = LinesThrough(Ring(*TwoHalfArcs()));
    const kdCurveRestorer restorer(GroupOf(TwoHalfArcs()));
    EXPECT_FALSE(restorer.RestoreCurves(nullptr, kTolerance));
    EXPECT_FALSE(restorer.RestoreCurves(polygon.get(), 0.0));
    kdContour empty(kTolerance);
    EXPECT_FALSE(restorer.RestoreCurves(&empty, kTolerance));
    const kdContourGroup none(true);
    EXPECT_FALSE(kdCurveRestorer(none).RestoreCurves(polygon.get(), kTolerance));

    kdCurveRestorer cleared(GroupOf(TwoHalfArcs()));
    EXPECT_TRUE(cleared.RestoreCurves(polygon.get(), kTolerance));
    cleared.Clear();
    EXPECT_FALSE(cleared.RestoreCurves(polygon.get(), kTolerance));
}

TEST(kdCurveRestorer, SinglePrecisionDistanceRoundsEachDifference)
{
    // 0.1 as a float is 0.100000001490116; its square rounds up to the float 0.0100000007078.
    EXPECT_EQ(FloatPointDistanceSquared({0.1, 0, 0}, {0, 0, 0}), 0.010000000707805156f);
    // The difference is rounded, not the coordinates: 1e8 + 1 is no float, 1 is.
    EXPECT_EQ(FloatPointDistanceSquared({1e8 + 1, 0, 0}, {1e8, 0, 0}), 1.0f);
    EXPECT_EQ(FloatPointDistanceSquared({1, 2, 3}, {4, 6, 3}), 25.0f);
}
