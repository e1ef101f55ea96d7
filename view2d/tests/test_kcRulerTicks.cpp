// The rulers' ticks and cursor mark as plain data: the steps and label formats for a scale, the
// major test's tolerance, the skip of ranges denser than a tick a pixel, where ticks stand on the
// view's pixels, and the bands a moved mark inverts.
#include <gtest/gtest.h>

#include <string>

#include "view2d/kcCadView.h"
#include "view2d/kcRulerTicks.h"

namespace {

kcRulerInfo Info(double first, double scale, int32_t pixels)
{
    kcRulerInfo info;
    info.viewLength = pixels;
    info.viewPixels = pixels;
    info.first = first;
    info.last = first + (pixels - 1) / scale;
    info.scale = scale;
    info.majorStep = kcRulerMajorStep(50 / scale);
    return info;
}

TEST(kcRulerTicks, StepsAndFormatsFollowTheJobLengthOf50Pixels)
{
    const struct {
        double jobPer50;
        double major;
        std::string format;
    } cases[] = {
        {3, 10, "%1.0f"},
        {0.5, 1, "%1.0f"},
        {0.05, 0.1, "%1.1f"},
        {1, 1, "%1.0f"}, // 1 is not above 1
        {6000, 50000, "%1.0f"},
        {0.005, 0.01, "%1.2f"},
        {0.0005, 0.001, "%1.3f"},
        {0.00005, 0.0001, "%1.4f"},
        {0.000001, 0.00001, "%1.4f"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(kcRulerMajorStep(c.jobPer50), c.major) << c.jobPer50;
        EXPECT_EQ(kcRulerLabelFormat(c.major), c.format) << c.major;
    }
}

TEST(kcRulerTicks, LabelsEveryTwoMajorStepsOrEveryOneWhenFewerThanThreeFit)
{
    // 50 pixels are 3 units: major 10, minor 1.
    kcRulerLayout wide = kcLayoutRuler(Info(0, 50.0 / 3, 1200), true, 1200, 21);
    EXPECT_DOUBLE_EQ(wide.majorStep, 10);
    EXPECT_DOUBLE_EQ(wide.minorStep, 1);
    EXPECT_DOUBLE_EQ(wide.labelStep, 20) << "0 to 71.9 holds three label steps";
    EXPECT_EQ(wide.decimals, 0);

    kcRulerLayout narrow = kcLayoutRuler(Info(0, 50.0 / 3, 900), true, 900, 21);
    EXPECT_DOUBLE_EQ(narrow.labelStep, 10) << "0 to 54 on 900 pixels labels every major tick";
    kcRulerLayout small = kcLayoutRuler(Info(0, 50.0 / 3, 300), true, 300, 21);
    EXPECT_DOUBLE_EQ(small.labelStep, 20) << "a view of 300 pixels or less keeps every other";

    std::string labels;
    for (const kcRulerTick& t : wide.ticks)
        if (t.labelled)
            labels += t.label + " ";
    EXPECT_EQ(labels, "0 20 40 60 ");
}

TEST(kcRulerTicks, MajorTicksLieWithinAThousandthOfAStep)
{
    EXPECT_FALSE(kcRulerOnStep(19.98, 10));
    EXPECT_TRUE(kcRulerOnStep(19.995, 10));
    EXPECT_TRUE(kcRulerOnStep(-30.004, 10)) << "below zero too";
    EXPECT_FALSE(kcRulerOnStep(5, 10));
}

TEST(kcRulerTicks, TicksStandOnTheViewsPixelsWithTheirLengths)
{
    // 10 pixels a unit from x = -2.5: major 10, minor 1; the first tick is -2 at column 5.
    const kcRulerLayout h = kcLayoutRuler(Info(-2.5, 10, 200), true, 200, 21);
    ASSERT_FALSE(h.ticks.empty());
    EXPECT_DOUBLE_EQ(h.ticks.front().value, -2);
    EXPECT_EQ(h.ticks.front().pixel, 5);
    EXPECT_EQ(h.ticks.front().length, 21 / 5);
    EXPECT_DOUBLE_EQ(h.ticks.back().value, 17);
    for (const kcRulerTick& t : h.ticks)
        if (t.value == 10) {
            EXPECT_EQ(t.pixel, 125);
            EXPECT_TRUE(t.major);
            EXPECT_EQ(t.length, 7);
        }

    // The vertical ruler counts from the bottom row up: y = 0 stands on the last row.
    const kcRulerLayout v = kcLayoutRuler(Info(0, 10, 100), false, 100, 21);
    ASSERT_FALSE(v.ticks.empty());
    EXPECT_DOUBLE_EQ(v.ticks.front().value, 0);
    EXPECT_EQ(v.ticks.front().pixel, 99);
    EXPECT_EQ(v.ticks.front().label, "0");
    EXPECT_EQ(v.ticks[5].pixel, 49);
}

TEST(kcRulerTicks, ARangeDenserThanATickAPixelHasNone)
{
    kcRulerInfo info = Info(0, 10, 200);
    info.majorStep = 1; // minor 0.1: 200 ticks in 19.9 units
    EXPECT_TRUE(kcLayoutRuler(info, true, 150, 21).ticks.empty()) << "199 minor steps on 150 pixels";
    EXPECT_FALSE(kcLayoutRuler(info, true, 200, 21).ticks.empty());
    // A tiny step over a wide range: counted without overflow, and still none.
    info.majorStep = 1e-12;
    EXPECT_TRUE(kcLayoutRuler(info, true, 200, 21).ticks.empty());
}

TEST(kcRulerTicks, AMarkMovedInvertsOnlyThePixelsThatChange)
{
    EXPECT_TRUE(kcRulerMarkBand(2, 100, 0, 1).Empty()) << "at the area's start";
    EXPECT_TRUE(kcRulerMarkBand(2, 100, 98, 1).Empty()) << "at the far edge";
    const kcRulerBand a = kcRulerMarkBand(2, 100, 10, 1), b = kcRulerMarkBand(2, 100, 13, 1);
    EXPECT_EQ(a.start, 12);

    const std::vector<kcRulerBand> moved = kcRulerMarkChanges(a, b);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].start, 12);
    EXPECT_EQ(moved[1].start, 15);
    EXPECT_TRUE(kcRulerMarkChanges(a, a).empty()) << "the same place inverts nothing";

    // Overlapping wide bands: only the two uncovered ends.
    const std::vector<kcRulerBand> wide = kcRulerMarkChanges({20, 25}, {22, 27});
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].start, 20);
    EXPECT_EQ(wide[0].end, 22);
    EXPECT_EQ(wide[1].start, 25);
    EXPECT_EQ(wide[1].end, 27);
    EXPECT_EQ(kcRulerMarkChanges({}, b).size(), 1u) << "a first mark";
}

} // namespace
