#include <gtest/gtest.h>

#include <cmath>

#include "foundation/tests/geExpect.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/tests/ShapeFixtures.h"
#include "platform/Archive.h"
#include "testsupport/TestEnvironment.h"

namespace {

struct MoveCase {
    int index;
    double parameter;
    double distance;
    bool result;
    int endIndex;
    double endParameter;
};

void ExpectMoves(const kdContour& contour, std::initializer_list<MoveCase> cases)
{
    for (const MoveCase& c : cases) {
        kdContourCarriage carriage(c.index, c.parameter);
        EXPECT_EQ(carriage.Move(&contour, c.distance), c.result) << c.index << " " << c.distance;
        EXPECT_EQ(carriage.GetSpanIndex(), c.endIndex) << c.index << " " << c.distance;
        EXPECT_NEAR(carriage.GetParameter(), c.endParameter, 1e-12) << c.index << " " << c.distance;
    }
}

} // namespace

TEST(kdContourCarriage, MovesRoundAClosedSquare)
{
    auto square = shapes::Square(10.0);
    ExpectMoves(*square, {
                             {0, 0.0, 45.0, true, 0, 0.5}, // once round and half a side on
                             {0, 0.3, 7.0, true, 0, 1.0},  // exactly what is left of the span
                             {2, 0.5, 0.0, true, 2, 0.5},
                             {0, 0.5, -12.0, true, 3, 0.3},  // backwards over the start
                             {1, 0.0, -40.0, true, 1, 0.0},  // a whole lap backwards
                             {0, 0.0, 100.0, false, 0, 0.0}, // more than twice the span count of steps
                             {0, 0.0, -100.0, false, 0, 0.0},
                         });
    // Backwards onto a span the parameter is (length - distance left) / length, to the last bit.
    auto third = shapes::Square(3.0);
    kdContourCarriage back(1, 0.0);
    ASSERT_TRUE(back.Move(third.get(), -1.0));
    EXPECT_EQ(back.GetSpanIndex(), 0);
    EXPECT_EQ(back.GetParameter(), (3.0 - 1.0) / 3.0);
}

TEST(kdContourCarriage, StopsAtTheEndsOfAnOpenContour)
{
    const double tol = 0.001;
    auto path = shapes::Polyline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, false, tol);
    ExpectMoves(*path, {
                           {0, 0.0, 20.0 + 5 * tol, true, 1, 1.0}, // a little over, within 10 tolerances
                           {0, 0.0, 25.0, false, 1, 1.0},
                           {1, 0.5, -(15.0 + 5 * tol), true, 0, 0.0},
                           {1, 0.5, -20.0, false, 0, 0.0},
                           {0, 0.25, 12.5, true, 1, 0.5},
                       });
}

TEST(kdContourCarriage, EqualStepsOnCurvesCoverEqualDistances)
{
    // An arc's parameter runs unevenly round it; equal moves must still land evenly in angle.
    const double r = 25.0;
    auto circle = CreateCircleContour(0, 0, r, 0.01, 0.0); // four arcs, anticlockwise
    kdContour half(0.01);
    half.MoveTo({r, 0, 0});
    half.ArcTo({-r, 0, 0}, 1.0);
    struct Case {
        const kdContour* contour;
        int steps;
        double sweep;
        int index;
        double parameter;
        int direction;
    } cases[] = {
        {circle.get(), 40, 2 * gePi, 0, 0.0, 1},
        {circle.get(), 40, 2 * gePi, 0, 0.0, -1},
        {&half, 10, gePi, 0, 0.0, 1},
        {&half, 10, gePi, 0, 1.0, -1},
    };
    for (const Case& c : cases) {
        const double step = c.contour->GetPolylineLength() / c.steps;
        kdContourCarriage carriage(c.index, c.parameter);
        const gePoint2 from = carriage.GetPoint(c.contour);
        const double start = std::atan2(from.y, from.x);
        for (int k = 1; k <= c.steps; ++k) {
            ASSERT_TRUE(carriage.Move(c.contour, c.direction * step)) << k;
            const double angle = start + c.direction * c.sweep * k / c.steps;
            EXPECT_TRUE(Near(carriage.GetPoint(c.contour), gePoint2(r * std::cos(angle), r * std::sin(angle)), 1e-9))
                << c.steps << " " << c.direction << " step " << k;
        }
    }
    // A move by all of an arc's length reaches its end exactly.
    kdContourCarriage whole(0, 0.0);
    ASSERT_TRUE(whole.Move(&half, half.FirstSpan()->GetLength(0.01)));
    EXPECT_EQ(whole.GetParameter(), 1.0);
    ASSERT_TRUE(whole.Move(&half, -half.FirstSpan()->GetLength(0.01)));
    EXPECT_EQ(whole.GetParameter(), 0.0);

    // On a Bezier span each stop lies the same fraction of the curve's length further on,
    // measured along the curve far more finely than its polygon.
    kdContour bezier(0.01);
    bezier.MoveTo({0, 0, 0});
    bezier.BezierTo({50, 10, 0}, {10, 30}, {40, -20});
    const kdSpan* curve = bezier.FirstSpan();
    auto lengthTo = [curve](double t) {
        double length = 0.0;
        gePoint2 last = curve->GetPointAt(0.0);
        for (int i = 1; i <= 100000; ++i) {
            const gePoint2 here = curve->GetPointAt(t * i / 100000);
            length += (here - last).length();
            last = here;
        }
        return length;
    };
    const double total = lengthTo(1.0);
    kdContourCarriage carriage(0, 0.0);
    for (int k = 1; k < 8; ++k) {
        ASSERT_TRUE(carriage.Move(&bezier, curve->GetLength(0.01) / 8));
        EXPECT_NEAR(lengthTo(carriage.GetParameter()) / total, k / 8.0, 1e-5) << k;
    }
}

TEST(kdContourCarriage, PlacingAndPoints)
{
    auto square = shapes::Square(10.0);
    kdContourCarriage carriage(square.get(), gePoint2(4, -3));
    EXPECT_EQ(carriage.GetSpanIndex(), 0);
    EXPECT_NEAR(carriage.GetParameter(), 0.4, 1e-12);
    EXPECT_TRUE(Near(carriage.GetPoint(square.get()), gePoint2(4, 0)));

    EXPECT_TRUE(Near(carriage.MoveToClosestPoint(square.get(), gePoint2(12, 7)), gePoint2(10, 7)));
    EXPECT_EQ(carriage.GetSpanIndex(), 1);

    // An unset point or a missing contour leaves the carriage where it was.
    EXPECT_TRUE(carriage.MoveToClosestPoint(square.get(), gePoint2()).isUnset());
    EXPECT_TRUE(carriage.MoveToClosestPoint(nullptr, gePoint2(1, 1)).isUnset());
    EXPECT_EQ(carriage.GetSpanIndex(), 1);

    kdContour empty;
    EXPECT_FALSE(kdContourCarriage(&empty, gePoint2(1, 1)).IsPlaced());
    EXPECT_FALSE(kdContourCarriage(-1, 0.5).IsPlaced());
    EXPECT_FALSE(kdContourCarriage(2, 1.5).IsPlaced());
    EXPECT_EQ(kdContourCarriage(2, 1.5).GetParameter(), 0.0);

    // Not placed, or on a span the contour lacks: no point and no move.
    kdContourCarriage nowhere;
    EXPECT_TRUE(nowhere.GetPoint(square.get()).isUnset());
    EXPECT_FALSE(nowhere.Move(square.get(), 1.0));
    EXPECT_TRUE(kdContourCarriage(9, 0.5).GetPoint(square.get()).isUnset());
    EXPECT_FALSE(kdContourCarriage(0, 0.5).Move(&empty, 1.0));
}

TEST(kdContourCarriage, TangentsAverageAtJoints)
{
    auto square = shapes::Square(10.0);
    auto path = shapes::Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    struct Case {
        const kdContour* contour;
        int index;
        double parameter;
        bool smooth;
        gePoint2 tangent;
    } cases[] = {
        {square.get(), 1, 0.5, true, {0, 1}},                                                    // away from a joint
        {square.get(), 1, 0.0, false, {0, 1}},       {square.get(), 1, 0.005, true, {0.5, 0.5}}, // with the span before
        {square.get(), 1, 0.995, true, {-0.5, 0.5}},                                             // with the span after
        {square.get(), 0, 0.0, true, {0.5, -0.5}}, // the closed contour's last span comes before
        {path.get(), 0, 0.0, true, {1, 0}},        // an open contour's ends have no neighbour
        {path.get(), 1, 1.0, true, {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(kdContourCarriage(c.index, c.parameter).GetTangent(c.contour, c.smooth), c.tangent, 1e-9))
            << c.index << " " << c.parameter;
    EXPECT_TRUE(kdContourCarriage().GetTangent(square.get(), true).isUnset());
}

TEST(kdContourCarriage, ArchiveForm)
{
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        kdContourCarriage(3, 0.25).Serialize(out);
    }
    ASSERT_EQ(stream.Bytes().size(), 16u);
    EXPECT_EQ(stream.Bytes()[0], 1);
    EXPECT_EQ(stream.Bytes()[4], 3);

    Archive in(stream, Archive::Load);
    kdContourCarriage back;
    back.Serialize(in);
    EXPECT_EQ(back.GetSpanIndex(), 3);
    EXPECT_EQ(back.GetParameter(), 0.25);

    std::vector<uint8_t> bytes = stream.Bytes();
    bytes[0] = 2;
    MemoryArchiveStream newer(bytes);
    Archive load(newer, Archive::Load);
    try {
        kdContourCarriage().Serialize(load);
        FAIL() << "a newer version was read";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "kdContourCarriage::Serialize - wrong version");
    }
}
