#include "calc/creation/krRasterPattern.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/RunTimeRandom.h"
#include "testsupport/AppScopes.h"

namespace {

utRandomValue Random(double value, double a, double b)
{
    utRandomValue r;
    r.Set(value, a, b);
    return r;
}

struct Dash {
    double sx, sy, ex, ey;
};

std::vector<Dash> Dashes(kdContourGroup* group)
{
    std::vector<Dash> dashes;
    if (!group)
        return dashes;
    for (const kdContour* c : group->GetContourList()) {
        EXPECT_EQ(c->GetSpanCount(), 1);
        dashes.push_back({c->StartPoint().x, c->StartPoint().y, c->EndPoint().x, c->EndPoint().y});
    }
    return dashes;
}

class RasterPattern : public ::testing::Test {
protected:
    testsupport::ScopedUnits m_units{true};
};

// One strip: the box (0, 0)-(4, 0) has f = 2.1, so its one line runs from (-0.1, -2.1) to (4.1, -2.1),
// 4.2 long, for a Stepover value of 5. Length 2 (ratios 0.5 to 1: 1 to 2 long), Overlap 0.2 (0 to 1:
// 0 to 0.2 of a dash), Stepover 5 (0 to 0.1: 0 to 0.5 aside). With the generator seeded 7 the draws
// are 61, 17422, 15215, 7040, 15521, 6516 | 30152, 11794, 27727, 20344, 4818, 28409 | 25042, 17801,
// 12042, 6215, 63, 24189, taken per dash as Length, Overlap, Stepover, side, Stepover, side:
//   dash 1: d = 1 + 61/32767 = 1.0018616, start x 0, shift 15215/32767 x 0.5 towards +n (7040 <= 16383,
//           n = (0, -1)), end shift 15521/32767 x 0.5 towards +n; next x = d - 17422/32767 x 0.2 x d;
//   dash 2 and 3 likewise; dash 3 is clamped to the line's end and the position then passes it.
TEST_F(RasterPattern, DrawsInOrderMatchAHandMadeTable)
{
    RunTimeSrand(7);
    krRasterPattern pattern(geBox2(gePoint2(0, 0), gePoint2(4, 0)), Random(2, 0.5, 1), Random(5, 0, 0.1),
                            Random(0.2, 0, 1), Random(0, 1, 1));
    std::unique_ptr<kdContourGroup> group = pattern.TakeGroup();
    ASSERT_NE(group, nullptr);
    const std::vector<Dash> expected = {
        {-0.1, -2.332169560838649, 0.9018616290780358, -2.3368388927884762},
        {0.795324971454222, -1.676906643879513, 2.7155190691744893, -2.0264809106723227},
        {2.577289941158419, -2.2837519455549793, 4.1, -2.099038666951506},
    };
    const std::vector<Dash> dashes = Dashes(group.get());
    ASSERT_EQ(dashes.size(), expected.size());
    for (size_t i = 0; i < dashes.size(); ++i) {
        EXPECT_NEAR(dashes[i].sx, expected[i].sx, 1e-9) << i;
        EXPECT_NEAR(dashes[i].sy, expected[i].sy, 1e-9) << i;
        EXPECT_NEAR(dashes[i].ex, expected[i].ex, 1e-9) << i;
        EXPECT_NEAR(dashes[i].ey, expected[i].ey, 1e-9) << i;
    }
    // Eighteen draws were taken, no more: the sequence goes on from the nineteenth.
    uint32_t state = 7;
    for (int i = 0; i < 18; ++i)
        RunTimeRandNext(state);
    EXPECT_EQ(RunTimeRand(), RunTimeRandNext(state));
    EXPECT_EQ(pattern.TakeGroup(), nullptr);
}

TEST_F(RasterPattern, EveryOtherLineRunsBackwards)
{
    // No spread: every dash is 3 long, the next starts 1.5 on, none is moved aside (the Stepover's
    // ratios are 0, its value the spacing).
    krRasterPattern pattern(geBox2(gePoint2(0, 0), gePoint2(10, 10)), Random(3, 1, 1), Random(2, 0, 0),
                            Random(0.5, 1, 1), Random(0, 1, 1));
    std::unique_ptr<kdContourGroup> group = pattern.TakeGroup();
    ASSERT_NE(group, nullptr);
    const std::vector<Dash> dashes = Dashes(group.get());
    ASSERT_FALSE(dashes.empty());
    const double f = 1.05 * std::hypot(5.0, 5.0);
    // The first line runs forwards from the first strip's origin; the first dash of the second
    // starts at the far end of its line.
    EXPECT_NEAR(dashes[0].sx, 5 - f, 1e-12);
    EXPECT_NEAR(dashes[0].sy, 5 - f, 1e-12);
    EXPECT_NEAR(dashes[0].ex, 5 - f + 3, 1e-12);
    EXPECT_NEAR(dashes[1].sx, 5 - f + 1.5, 1e-12);
    size_t firstBack = 0;
    while (firstBack < dashes.size() && dashes[firstBack].sy == dashes[0].sy)
        ++firstBack;
    ASSERT_LT(firstBack, dashes.size());
    EXPECT_NEAR(dashes[firstBack].sx, 5 + f, 1e-12);
    EXPECT_NEAR(dashes[firstBack].sy, 5 - f + 2, 1e-12);
    EXPECT_NEAR(dashes[firstBack].ex, 5 + f - 3, 1e-12);
}

TEST_F(RasterPattern, ShortLinesAndUnsetSettingsGetNoDashes)
{
    // The box's one line is 1.05 x 2 x sqrt(0.5) = 1.485 long, under 5% of 40.
    krRasterPattern shortLine(geBox2(gePoint2(0, 0), gePoint2(1, 1)), Random(40, 1, 1), Random(5, 1, 1),
                              Random(0.5, 1, 1), Random(0, 1, 1));
    EXPECT_EQ(shortLine.TakeGroup(), nullptr);
    // At 25 the line is just over 5% and gets its one dash, clamped to the line.
    krRasterPattern longer(geBox2(gePoint2(0, 0), gePoint2(1, 1)), Random(25, 1, 1), Random(5, 1, 1), Random(0.5, 1, 1),
                           Random(0, 1, 1));
    EXPECT_EQ(Dashes(longer.TakeGroup().get()).size(), 1u);

    const geBox2 box(gePoint2(0, 0), gePoint2(10, 10));
    EXPECT_EQ(krRasterPattern(box, Random(0, 1, 1), Random(2, 1, 1), Random(0.5, 1, 1), Random(0, 1, 1)).TakeGroup(),
              nullptr);
    EXPECT_EQ(krRasterPattern(box, Random(3, 1, 1), Random(-2, 1, 1), Random(0.5, 1, 1), Random(0, 1, 1)).TakeGroup(),
              nullptr);
    EXPECT_EQ(krRasterPattern(box, Random(3, 1, 1), Random(2, 1, 1), Random(0, 1, 1), Random(0, 1, 1)).TakeGroup(),
              nullptr);
    EXPECT_EQ(
        krRasterPattern(geBox2(), Random(3, 1, 1), Random(2, 1, 1), Random(0.5, 1, 1), Random(0, 1, 1)).TakeGroup(),
        nullptr);
}

// An Overlap draw of 1 or more, or a Length draw of 0 or less, would keep the position where it is
// for ever; the line ends there instead, keeping the dashes it has.
TEST_F(RasterPattern, DashesThatDoNotAdvanceEndTheirLine)
{
    const geBox2 box(gePoint2(0, 0), gePoint2(10, 10));
    krRasterPattern fullOverlap(box, Random(3, 1, 1), Random(2, 1, 1), Random(1, 1, 1), Random(0, 1, 1));
    const std::vector<Dash> one = Dashes(fullOverlap.TakeGroup().get());
    const double f = 1.05 * std::hypot(5.0, 5.0);
    EXPECT_EQ(one.size(), size_t(std::floor(2 * f / 2) + 1)); // one dash per line

    RunTimeSrand(3);
    krRasterPattern negative(box, Random(2, -1, 1), Random(2, 1, 1), Random(0.3, 1, 1), Random(0, 1, 1));
    const std::vector<Dash> some = Dashes(negative.TakeGroup().get());
    EXPECT_FALSE(some.empty());
    for (const Dash& d : some)
        EXPECT_GT(std::hypot(d.ex - d.sx, d.ey - d.sy), 0.0);
}

} // namespace
