#include <gtest/gtest.h>

#include "foundation/tests/geExpect.h"
#include "geometry/kdLineSpan.h"
#include "geometry/tests/ShapeFixtures.h"
#include "testsupport/TestEnvironment.h"

// With wrap, a start piece goes round a closed contour as often as its length needs, and a lap
// that adds no length ends the walk instead of going round for ever.
TEST(kdContourStartPiece, WrapsLapsUntilTheLengthOrAnEmptyLap)
{
    auto square = shapes::Square(10);
    auto laps = square->CreateStartPiece(55, 0.01, true);
    ASSERT_TRUE(laps);
    EXPECT_EQ(laps->GetSpanCount(), 6); // a lap, a side and half the next
    EXPECT_NEAR(laps->GetPolylineLength(), 55.0, 1e-9);
    EXPECT_TRUE(Near(laps->EndPoint(), gePoint3(10, 5, 0), 1e-9));

    kdContour zero(0.001);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(zero.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(4, 4, 0), gePoint3(4, 4, 0))));
    ASSERT_TRUE(zero.IsClosed());
    auto once = zero.CreateStartPiece(5, 0.01, true);
    ASSERT_TRUE(once);
    EXPECT_EQ(once->GetSpanCount(), 3) << "one lap of the spans, then the walk stops";
}
