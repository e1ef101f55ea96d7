#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/tests/geExpect.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdLineSpan.h"
#include "geometry/tests/ContourFixtures.h"
#include "geometry/tests/ShapeFixtures.h"
#include "testsupport/TestEnvironment.h"

namespace {

constexpr int kLine = kdSpan::TypeLine, kArc = kdSpan::TypeArc;
constexpr int kBack = kdSpan::TypeConnectorBack, kOut = kdSpan::TypeConnectorOut;

struct Leg {
    gePoint3 to;
    int type;
};

// A path from the start through the legs, each a line of the given type.
std::unique_ptr<kdContour> Path(const gePoint3& start, std::initializer_list<Leg> legs, double tolerance = 0.001)
{
    auto c = std::make_unique<kdContour>(tolerance);
    c->MoveTo(start);
    for (const Leg& leg : legs)
        c->LineToWithType(leg.to, leg.type);
    return c;
}

} // namespace

TEST(kdContourCleanup, ConnectorPairsBecomeCornerArcs)
{
    // The outward offset by 1 of a clockwise square of side 10: at each corner a back connector
    // runs in to the corner and an out connector out again.
    const double d = 1.0;
    auto offset = Path({-1, 0, 0}, {{{-1, 10, 0}, kLine},
                                    {{0, 10, 0}, kBack},
                                    {{0, 11, 0}, kOut},
                                    {{10, 11, 0}, kLine},
                                    {{10, 10, 0}, kBack},
                                    {{11, 10, 0}, kOut},
                                    {{11, 0, 0}, kLine},
                                    {{10, 0, 0}, kBack},
                                    {{10, -1, 0}, kOut},
                                    {{0, -1, 0}, kLine},
                                    {{0, 0, 0}, kBack},
                                    {{-1, 0, 0}, kOut}});
    ASSERT_TRUE(offset->IsClosed());
    ASSERT_TRUE(offset->TidyConnectors(d));

    EXPECT_EQ(contourtest::Types(*offset),
              (std::vector<int>{kLine, kArc, kArc, kLine, kArc, kArc, kLine, kArc, kArc, kLine, kArc, kArc}));
    EXPECT_TRUE(offset->IsClosed());
    EXPECT_TRUE(contourtest::JointsExact(*offset));
    const gePoint2 corners[4] = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    int k = 0;
    for (const kdSpan* s : offset->GetSpanList()) {
        if (!s->IsArc())
            continue;
        const auto* arc = static_cast<const kdArcSpan*>(s);
        EXPECT_EQ(arc->GetTypeCode() & kdContour::CornerArcMark, 0) << "the corner-arc mark is cleared";
        gePoint3 centre;
        EXPECT_NEAR(arc->GetCentre(centre), d, 1e-9);
        EXPECT_TRUE(Near(gePoint2(centre.x, centre.y), corners[k / 2], 1e-9));
        EXPECT_NEAR(arc->GetSweep(), 3.141592653589793 / 4, 1e-9) << "each half of a quarter circle";
        ++k;
    }
    EXPECT_EQ(k, 8);
}

TEST(kdContourCleanup, SpikesAndConnectorOnlyContours)
{
    // A spike at (10, 0): out and back to within the tolerance of where it left.
    auto square = Path({0, 0, 0}, {{{10, 0, 0}, kLine},
                                   {{11, -1, 0}, kBack},
                                   {{10, 0.0005, 0}, kOut},
                                   {{10, 10, 0}, kLine},
                                   {{0, 10, 0}, kLine},
                                   {{0, 0, 0}, kLine}});
    ASSERT_TRUE(square->TidyConnectors(1.0));
    EXPECT_EQ(contourtest::Types(*square), (std::vector<int>(4, kLine)));
    EXPECT_TRUE(Near(square->GetSpan(1)->GetStart(), gePoint3(10, 0, 0)));

    // Nothing but connectors: the caller discards the contour.
    auto connectors = Path({0, 0, 0}, {{{5, 0, 0}, kBack}, {{5, 5, 0}, kOut}, {{0, 5, 0}, kBack}, {{0, 0, 0}, kOut}});
    EXPECT_FALSE(connectors->TidyConnectors(1.0));
    kdContour empty;
    EXPECT_FALSE(empty.TidyConnectors(1.0));

    // A spike on a triangle leaves two spans near the spike point: everything goes.
    auto small = Path({0, 0, 0}, {{{0.2, 0, 0}, kLine}, {{3, 0, 0}, kBack}, {{0.2, 0, 0}, kOut}, {{0, 0, 0}, kLine}});
    EXPECT_FALSE(small->RemoveConnectorSpikes(5.0));
    EXPECT_TRUE(small->IsEmpty());
}

TEST(kdContourCleanup, ShortConnectorsTrimTheSpansInsideTheirCircle)
{
    // After an out connector 0.5 long, a line inside the circle of radius 1 about its start
    // goes, and the next line is cut where it leaves the circle.
    auto after = Path({-5, 0, 0}, {{{0, 0, 0}, kLine}, {{0.5, 0, 0}, kOut}, {{0.8, 0, 0}, kLine}, {{3, 0, 2}, kLine}});
    EXPECT_EQ(after->TrimAfterShortConnectors(1.0), 1);
    ASSERT_EQ(after->GetSpanCount(), 3);
    EXPECT_TRUE(Near(after->GetSpan(1)->GetEnd(), gePoint3(1, 0, 0.2 / 2.2 * 2), 1e-12));
    EXPECT_TRUE(Near(after->GetSpan(2)->GetStart(), after->GetSpan(1)->GetEnd()));
    EXPECT_TRUE(Near(after->GetSpan(2)->GetEnd(), gePoint3(3, 0, 2)));

    // The mirror: before a short back connector, cut to the circle about its end.
    auto before = Path({-3, 0, 0}, {{{-0.5, 0, 0}, kLine}, {{0, 0, 0}, kBack}, {{5, 0, 0}, kLine}});
    EXPECT_EQ(before->TrimBeforeShortConnectors(1.0), 1);
    ASSERT_EQ(before->GetSpanCount(), 3);
    EXPECT_TRUE(Near(before->GetSpan(0)->GetEnd(), gePoint3(-1, 0, 0), 1e-12));
    EXPECT_TRUE(Near(before->GetSpan(1)->GetStart(), gePoint3(-1, 0, 0), 1e-12));

    // A connector as long as the distance trims nothing; a back connector ends the trimming.
    auto longer = Path({-5, 0, 0}, {{{0, 0, 0}, kLine}, {{1, 0, 0}, kOut}, {{3, 0, 0}, kLine}});
    EXPECT_EQ(longer->TrimAfterShortConnectors(1.0), 0);
    EXPECT_TRUE(Near(longer->GetSpan(2)->GetStart(), gePoint3(1, 0, 0)));
    auto stopped =
        Path({-5, 0, 0}, {{{0, 0, 0}, kLine}, {{0.5, 0, 0}, kOut}, {{0.6, 0, 0}, kBack}, {{3, 0, 0}, kLine}});
    EXPECT_EQ(stopped->TrimAfterShortConnectors(1.0), 1);
    EXPECT_EQ(stopped->GetSpanCount(), 4);
}

TEST(kdContourCleanup, RebalancingWalksOnFromAPairWhoseCirclesDoNotCross)
{
    // Three marked corner arcs: the half circles A and B about the origin (concentric: their
    // circles do not cross), then C about (2, 0), whose circle touches B's at their joint.
    const int marked = kdSpan::TypeArc | kdContour::CornerArcMark;
    kdContour contour(0.001);
    ASSERT_TRUE(contour.AddArc({1, 0, 0}, {-1, 0, 0}, 1.0, marked));
    ASSERT_TRUE(contour.ArcTo({1, 0, 2}, 1.0, marked));
    ASSERT_TRUE(contour.ArcTo({3, 0, 2}, 1.0, marked));
    ASSERT_TRUE(contour.LineTo({1, 0, 0}));
    ASSERT_TRUE(contour.IsClosed());
    contour.RebalanceCornerArcs();
    // A is left as it was; the pair B, C is rebalanced at the joint, which unmarks both.
    ASSERT_EQ(contour.GetSpanCount(), 4);
    const int marks[] = {kdContour::CornerArcMark, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(contour.GetSpan(i)->GetTypeCode() & kdContour::CornerArcMark, marks[i]) << i;
    EXPECT_TRUE(Near(contour.GetSpan(1)->GetEnd(), gePoint3(1, 0, 2), 1e-12));
    EXPECT_TRUE(Near(contour.GetSpan(2)->GetStart(), gePoint3(1, 0, 2), 1e-12));
    EXPECT_TRUE(Near(contour.GetSpan(2)->GetEnd(), gePoint3(3, 0, 2), 1e-12));
}

TEST(kdContourCleanup, ClippingAnArcToACircle)
{
    kdContour contour(0.001);
    // The clockwise half circle about (2.5, 0) over the top, starting inside the unit circle.
    const kdArcSpan arc(gePoint3(0.5, 0, 0), gePoint3(4.5, 0, 0), -1.0);
    std::unique_ptr<kdSpan> piece;
    ASSERT_TRUE(contour.ClipSpanToCircleExit(arc, gePoint3(0, 0, 0), 1.0, piece));
    ASSERT_TRUE(piece && piece->IsArc());
    EXPECT_TRUE(Near(piece->GetStart(), gePoint3(0.65, std::sqrt(1 - 0.65 * 0.65), 0), 1e-9));
    EXPECT_TRUE(Near(piece->GetEnd(), gePoint3(4.5, 0, 0)));
    gePoint3 centre;
    EXPECT_NEAR(static_cast<const kdArcSpan&>(*piece).GetCentre(centre), 2.0, 1e-9);
    EXPECT_TRUE(Near(centre, gePoint3(2.5, 0, 0), 1e-9));

    // The entry form keeps the part before the circle about the end.
    ASSERT_TRUE(contour.ClipSpanToCircleEntry(arc, gePoint3(5, 0, 0), 1.0, piece));
    ASSERT_TRUE(piece);
    EXPECT_TRUE(Near(piece->GetStart(), gePoint3(0.5, 0, 0)));
    EXPECT_NEAR((gePoint2(piece->GetEnd().x, piece->GetEnd().y) - gePoint2(5, 0)).length(), 1.0, 1e-9);

    // Starting outside: refused; lying inside: accepted without a piece.
    const kdLineSpan line(gePoint3(0.2, 0, 0), gePoint3(0.6, 0, 0));
    EXPECT_FALSE(contour.ClipSpanToCircleExit(line, gePoint3(5, 0, 0), 1.0, piece));
    EXPECT_TRUE(contour.ClipSpanToCircleExit(line, gePoint3(0, 0, 0), 1.0, piece));
    EXPECT_FALSE(piece);
}

TEST(kdContourCleanup, ALineWithAnArcCodeIsNotClippedAsAnArc)
{
    // Only an arc span has a bulge to clip by; a line span carrying the arc code has none.
    kdContour contour(0.001);
    const kdLineSpan line(gePoint3(0.5, 0, 0), gePoint3(4.5, 0, 0), kdSpan::TypeArc);
    std::unique_ptr<kdSpan> piece;
    EXPECT_FALSE(contour.ClipSpanToCircleExit(line, gePoint3(0, 0, 0), 1.0, piece));
    EXPECT_FALSE(piece);
}

TEST(kdContourCleanup, FlatLoops)
{
    // All at height 0: the whole contour goes.
    auto flat = shapes::Square(10);
    EXPECT_TRUE(flat->RemoveFlatLoops());
    EXPECT_TRUE(flat->IsEmpty());

    // A closed loop at height 0 between two descents is cut out; the descents stay.
    auto path = shapes::Polyline({{0, 0, -1}, {10, 0, -1}, {10, 0, 0}, {11, 1, 0}, {10, 0, 0}, {10, 5, -1}}, true);
    ASSERT_TRUE(path->RemoveFlatLoops());
    ASSERT_EQ(path->GetSpanCount(), 4);
    EXPECT_TRUE(Near(path->GetSpan(1)->GetEnd(), gePoint3(10, 0, 0)));
    EXPECT_TRUE(Near(path->GetSpan(2)->GetStart(), gePoint3(10, 0, 0)));

    // A flat run that does not close on itself stays.
    auto open = shapes::Polyline({{0, 0, -1}, {10, 0, 0}, {12, 0, 0}, {12, 5, -1}}, true);
    ASSERT_TRUE(open->RemoveFlatLoops());
    EXPECT_EQ(open->GetSpanCount(), 4);

    EXPECT_FALSE(shapes::Polyline({{0, 0, 0}, {5, 0, 0}})->RemoveFlatLoops());
}

TEST(kdContourCleanup, LiftFlatSpans)
{
    auto path = shapes::Polyline({{0, 0, 0}, {5, 0, 0}, {6, 0, -2}, {7, 0, 0}, {12, 0, 0}});
    ASSERT_TRUE(path->LiftFlatSpans(0.5));
    const std::pair<gePoint3, gePoint3> expected[] = {
        {{0, 0, 0}, {0, 0, 0.5}},    // rise
        {{0, 0, 0.5}, {5, 0, 0.5}},  // the first flat span, lifted
        {{5, 0, 0.5}, {5, 0, 0}},    // drop
        {{5, 0, 0}, {6, 0, -2}},     // descent
        {{6, 0, -2}, {7, 0, 0}},     // rise back
        {{7, 0, 0}, {7, 0, 0.5}},    // rise
        {{7, 0, 0.5}, {12, 0, 0.5}}, // the last flat span, lifted
    };
    ASSERT_EQ(path->GetSpanCount(), 7);
    int i = 0;
    for (const kdSpan* s : path->GetSpanList()) {
        EXPECT_TRUE(Near(s->GetStart(), expected[i].first)) << i;
        EXPECT_TRUE(Near(s->GetEnd(), expected[i].second)) << i;
        ++i;
    }

    // A closed contour that ends on a flat span drops back to its start and stays closed.
    auto closed = shapes::Polyline({{0, 0, 0}, {5, 0, 1}, {10, 0, 0}}, true);
    ASSERT_TRUE(closed->LiftFlatSpans(0.5));
    EXPECT_EQ(closed->GetSpanCount(), 5);
    EXPECT_TRUE(closed->IsClosed());
    EXPECT_TRUE(contourtest::JointsExact(*closed));

    EXPECT_FALSE(path->LiftFlatSpans(0.0));
    kdContour empty;
    EXPECT_FALSE(empty.LiftFlatSpans(1.0));
}
