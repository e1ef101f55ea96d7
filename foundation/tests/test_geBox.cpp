/*
 * Tests the two- and three-dimensional boxes: growing, inside and overlap tests, clipping,
 * inflating, transforming and reading off corners and sizes. A box with no content holds DBL_MAX
 * in its coordinates, and much of what is checked is that this unset state survives operations
 * instead of being treated as a huge coordinate. The other recurring point is the border, where
 * strict and inclusive tests must differ and a tolerance moves the limit. Tables of cases hold the
 * expected results, and the loops after them run each case.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/tests/geExpect.h"
#include "testsupport/TestEnvironment.h"

TEST(geBox, UnsetBoxesGrowIntoTheFirstPoint)
{
    geBox2 box;
    EXPECT_TRUE(box.isUnset());
    EXPECT_EQ(box.min, gePoint2(DBL_MAX, DBL_MAX));
    EXPECT_EQ(box.max, gePoint2(DBL_MAX, DBL_MAX));
    EXPECT_EQ(box.width(), 0.0);
    EXPECT_EQ(box.height(), 0.0);
    EXPECT_EQ(box.GetArea(), 0.0);

    // The first point replaces both corners. Taking a plain minimum and maximum would leave max at
    // DBL_MAX.
    box.extend(3, 4);
    EXPECT_FALSE(box.isUnset());
    EXPECT_EQ(box.min, gePoint2(3, 4));
    EXPECT_EQ(box.max, gePoint2(3, 4));
    EXPECT_EQ(box.width(), 0.0);

    // Adding an unset box changes nothing.
    box.extend(geBox2());
    EXPECT_EQ(box, geBox2({3, 4}, {3, 4}));
    // The added box has its x corners the wrong way round, 5 before 4. Both corners count as
    // points, so x runs over 3, 5 and 4 and ends as 3 to 5.
    box.extend(geBox2({5, 0}, {4, 9}));
    EXPECT_EQ(box, geBox2({3, 0}, {5, 9}));
    EXPECT_EQ(box.maxSize(), 9.0);
    EXPECT_EQ(box.GetArea(), 18.0);

    geBox3 box3;
    EXPECT_TRUE(box3.isUnset());
    EXPECT_EQ(box3.max.z, DBL_MAX);
    EXPECT_EQ(box3.sizeZ(), 0.0);
    // Set beforehand, so the copy from an unset box has to overwrite it to pass.
    geBox2 flat({1, 1}, {2, 2});
    box3.toBox2(flat);
    EXPECT_TRUE(flat.isUnset());
    box3.extend(1, 2, 3);
    box3.extend(gePoint3(-1, 5, 0));
    // The points (1, 2, 3) and (-1, 5, 0) each give some of the limits, so every axis is handled
    // on its own.
    EXPECT_EQ(box3, geBox3({-1, 2, 0}, {1, 5, 3}));
    box3.toBox2(flat);
    EXPECT_EQ(flat, geBox2({-1, 2}, {1, 5}));
}

TEST(geBox, InsideTestsOnTheBorder)
{
    const geBox2 box({0, 0}, {1, 1});
    struct Case {
        gePoint2 p;
        double tol;
        bool inside, insideOrOn;
    } cases[] = {
        {{0.5, 0.5}, 0.0, true, true},   {{1.0, 0.5}, 0.0, false, true}, // on the border
        {{0.0, 0.0}, 0.0, false, true},                                  // on the corner
        {{1.0, 0.5}, 0.1, true, true},   {{1.1, 0.5}, 0.1, false, true}, // on the grown border
        {{1.2, 0.5}, 0.1, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box.isInside(c.p, c.tol), c.inside) << PrintToString(c.p) << " " << c.tol;
        EXPECT_EQ(box.isInsideOrOn(c.p, c.tol), c.insideOrOn) << PrintToString(c.p) << " " << c.tol;
    }
    const geBox3 cube({0, 0, 0}, {1, 1, 1});
    // One coordinate on the border is enough to fail the strict test, though x and y lie well
    // inside.
    EXPECT_FALSE(cube.isInside({0.5, 0.5, 1.0}, 0.0));
    EXPECT_TRUE(cube.isInsideOrOn({0.5, 0.5, 1.0}, 0.0));
}

// A gap is bridged only by a larger tolerance: 0.1 apart overlaps with 0.2, but 0.5 apart does not
// with 0.4.
TEST(geBox, OverlapCountsTouchingOnlyWhenAsked)
{
    const geBox2 unit({0, 0}, {1, 1});
    struct Case {
        geBox2 other;
        bool touching;
        double tol;
        bool overlaps;
    } cases[] = {
        {geBox2({1, 0}, {2, 1}), true, 0.0, true}, // shared edge
        {geBox2({1, 0}, {2, 1}), false, 0.0, false},    {geBox2({0, 1}, {1, 2}), false, 0.0, false},
        {geBox2({0.5, 0.5}, {2, 2}), false, 0.0, true}, {geBox2({1.1, 0}, {2, 1}), true, 0.0, false},
        {geBox2({1.1, 0}, {2, 1}), true, 0.2, true},    {geBox2({0, -2}, {1, -0.5}), true, 0.4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unit.overlaps(c.other, c.touching, c.tol), c.overlaps)
            << PrintToString(c.other.min) << " " << c.touching << " " << c.tol;

    const geBox3 cube({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(cube.overlaps(geBox3({0, 0, 1}, {1, 1, 2}), true, 0.0));
    EXPECT_FALSE(cube.overlaps(geBox3({0, 0, 1}, {1, 1, 2}), false, 0.0));
    // Shared borders still count as contained.
    EXPECT_TRUE(unit.contains(geBox2({0, 0}, {1, 0.5})));
    EXPECT_FALSE(unit.contains(geBox2({0, 0}, {1.5, 0.5})));
}

TEST(geBox, ClipSegmentAgainstTheUnitBox)
{
    const geBox2 box({0, 0}, {1, 1});
    // A point no clipping can produce here, which shows that the outputs are left alone when the
    // result is 0.
    const gePoint2 untouched{-7, -7};
    // The result is 1 only if something was cut off, so 0 covers both a segment wholly inside and
    // one that misses. The clipped ends keep the direction of the input, as the first two cases
    // show.
    struct Case {
        gePoint2 p1, p2;
        int result;
        gePoint2 a, b;
    } cases[] = {
        {{-1, 0.5}, {2, 0.5}, 1, {0, 0.5}, {1, 0.5}},
        {{2, 0.5}, {-1, 0.5}, 1, {1, 0.5}, {0, 0.5}},
        {{0.2, 0.5}, {0.8, 0.5}, 0, untouched, untouched}, // wholly inside: nothing to clip
        {{-1, 2}, {2, 2}, 0, untouched, untouched},        // passes beside
        {{-1, -1}, {-0.5, 2}, 0, untouched, untouched},    // passes beside, slanting
        {{0.5, 0.5}, {0.5, 0.5 + 1e-11}, 0, untouched, untouched},
        {{0.5, -1}, {0.5, 2}, 1, {0.5, 0}, {0.5, 1}},      // vertical: clipped on y alone
        {{0.5, 0.5}, {2.5, 0.5}, 1, {0.5, 0.5}, {1, 0.5}}, // from inside out
        {{-1, -1}, {2, 2}, 1, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        gePoint2 a = untouched, b = untouched;
        EXPECT_EQ(box.clipSegment(c.p1, c.p2, a, b), c.result) << PrintToString(c.p1) << PrintToString(c.p2);
        EXPECT_TRUE(Near(a, c.a, 1e-15)) << PrintToString(c.p1) << PrintToString(c.p2);
        EXPECT_TRUE(Near(b, c.b, 1e-15)) << PrintToString(c.p1) << PrintToString(c.p2);
    }
}

TEST(geBox, ClipLineInThreeDimensions)
{
    const geBox3 cube({0, 0, 0}, {1, 1, 1});
    gePoint3 a, b;
    // The second argument is a vector from the start point, not an end point: z runs from -1 to 3
    // and crosses the cube between 0 and 1.
    EXPECT_EQ(cube.clipLine({0.5, 0.5, -1}, {0, 0, 4}, a, b), 1);
    EXPECT_EQ(a, gePoint3(0.5, 0.5, 0));
    EXPECT_EQ(b, gePoint3(0.5, 0.5, 1));
    // From z = 0.2 to 0.7 the segment stays inside, so nothing is cut and the result is 0, as for
    // the miss below.
    EXPECT_EQ(cube.clipLine({0.5, 0.5, 0.2}, {0, 0, 0.5}, a, b), 0);
    EXPECT_EQ(cube.clipLine({2, 0.5, -1}, {0, 0, 4}, a, b), 0);
}

// Each amount is applied on both sides, so a size changes by twice as much. Shrinking the height
// of 1 by 0.5 leaves 0, which is allowed, but by 1 would leave -1. One axis that fails refuses the
// whole change, as -5.5 in x does.
TEST(geBox, Box3InflateRefusesToShrinkPastAnAxis)
{
    const geBox3 slab({0, 0, 0}, {10, 10, 1});
    struct Case {
        double dx, dy, dz;
        bool ok;
        geBox3 result;
    } cases[] = {
        {-1, -1, -1, false, slab}, // 1 high: refused, unchanged
        {-0.5, -0.5, -0.5, true, geBox3({0.5, 0.5, 0.5}, {9.5, 9.5, 0.5})},
        {-5, -5, 0, true, geBox3({5, 5, 0}, {5, 5, 1})},
        {-1, -1, 2, true, geBox3({1, 1, -2}, {9, 9, 3})},
        {-5.5, 1, 1, false, slab},
        {2, 2, 2, true, geBox3({-2, -2, -2}, {12, 12, 3})},
    };
    for (const Case& c : cases) {
        geBox3 box = slab;
        // Equal amounts go through the overload with one argument and the others through the one
        // with three, so the table covers both.
        bool ok = c.dx == c.dy && c.dy == c.dz ? box.inflate(c.dx) : box.inflate(c.dx, c.dy, c.dz);
        EXPECT_EQ(ok, c.ok) << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_EQ(box, c.result) << c.dx << " " << c.dy << " " << c.dz;
    }
    geBox3 unset;
    EXPECT_FALSE(unset.inflate(2));
    EXPECT_TRUE(unset.isUnset());

    geBox2 box2({0, 0}, {1, 1});
    box2.inflate(-0.25);
    EXPECT_EQ(box2, geBox2({0.25, 0.25}, {0.75, 0.75}));
    geBox2 unset2;
    EXPECT_FALSE(unset2.inflate(1));
    EXPECT_TRUE(unset2.isUnset());
    EXPECT_TRUE(box2.inflate(0.25));
    EXPECT_EQ(box2, geBox2({0, 0}, {1, 1}));
}

TEST(geBox, TransformTakesTheBoundsOfTheMappedCorners)
{
    geBox2 square({0, 0}, {1, 1});
    square.transform(geMatrix3::rotation(45, {0, 0}));
    // Half the square root of 2. The corner (1, 1) turns to (0, 2h), while (1, 0) and (0, 1) turn
    // to (h, h) and (-h, h), which gives the bounds below.
    const double h = 0.7071067811865476;
    EXPECT_TRUE(Near(square.min, {-h, 0}, 1e-15));
    EXPECT_TRUE(Near(square.max, {h, 2 * h}, 1e-15));

    geBox2 unset;
    unset.transform(geMatrix3::rotation(45, {0, 0}));
    EXPECT_TRUE(unset.isUnset());

    geBox3 cube({0, 0, 0}, {1, 2, 3});
    // The scaling acts first, then the translation. Mirroring takes x from 0 to 1 into 0 to -1,
    // then 10 to 9, so the limits have to be sorted again. At the top z is 3 * 2 + 30 = 36.
    cube.transform(geMatrix4::translation({10, 20, 30}) * geMatrix4::scaling({-1, 1, 2}));
    EXPECT_EQ(cube, geBox3({9, 20, 30}, {10, 22, 36}));
}

TEST(geBox, CornersRunAnticlockwiseFromTheMinCorner)
{
    auto c2 = geBox2({0, 0}, {2, 1}).corners();
    EXPECT_EQ(c2[0], gePoint2(0, 0));
    EXPECT_EQ(c2[1], gePoint2(2, 0));
    EXPECT_EQ(c2[2], gePoint2(2, 1));
    EXPECT_EQ(c2[3], gePoint2(0, 1));
    // Corners 0 to 3 lie at the lower z and 4 to 7 repeat the same round at the upper z, so corner
    // i + 4 is above corner i.
    auto c3 = geBox3({0, 0, 0}, {2, 1, 3}).corners();
    EXPECT_EQ(c3[2], gePoint3(2, 1, 0));
    EXPECT_EQ(c3[4], gePoint3(0, 0, 3));
    EXPECT_EQ(c3[7], gePoint3(0, 1, 3));
}

TEST(geBox, Box3CentreAndSizesAlongEachAxis)
{
    // The z limits are given in falling order, yet the size comes out as 2 and not -2.
    const geBox3 box({-1, 2, 0.5}, {3, 8, -1.5});
    EXPECT_EQ(box.centre(), gePoint3(1, 5, -0.5));
    EXPECT_EQ(box.sizeX(), 4.0);
    EXPECT_EQ(box.sizeY(), 6.0);
    EXPECT_EQ(box.sizeZ(), 2.0);
    // An unset box has no extent, and its centre is unset too, so callers must test for that
    // before using the point.
    const geBox3 unset;
    EXPECT_EQ(unset.sizeX(), 0.0);
    EXPECT_EQ(unset.sizeY(), 0.0);
    EXPECT_TRUE(unset.centre().isUnset());
}
