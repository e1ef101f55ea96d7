#include "geometry/ContourRasterising.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/tests/ContourFixtures.h"

using namespace contourtest;

namespace {

std::unique_ptr<kdContour> Rectangle(double x0, double y0, double x1, double y1)
{
    return Polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

int CountSet(const utMonoBitmap& mask)
{
    int count = 0;
    for (int r = 0; r < mask.height; ++r)
        for (int c = 0; c < mask.width; ++c)
            count += mask.IsSet(c, r) ? 1 : 0;
    return count;
}

utMonoBitmap Mask(int width, int height)
{
    utMonoBitmap mask;
    InitMonoBitmap(mask, width, height);
    return mask;
}

// Even-odd by a ray to the right, point by point: the reference the scanline must match.
bool InsideEvenOdd(const std::vector<std::vector<gePoint2>>& polygons, const gePoint2& p)
{
    bool inside = false;
    for (const auto& polygon : polygons)
        for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const gePoint2& a = polygon[i];
            const gePoint2& b = polygon[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
        }
    return inside;
}

TEST(ContourRasterising, ASquareOfTenByTenCellsSetsExactlyItsCells)
{
    utMonoBitmap mask = Mask(20, 20);
    auto square = Rectangle(5, 5, 15, 15);
    ASSERT_TRUE(RasteriseContour(&mask, geBox2({0, 0}, {20, 20}), square.get()));
    EXPECT_EQ(CountSet(mask), 100);
    for (int r = 5; r < 15; ++r)
        for (int c = 5; c < 15; ++c)
            ASSERT_TRUE(mask.IsSet(c, r)) << c << ", " << r;

    // Two squares that share an edge set each cell once, the edge's column going to the right one.
    utMonoBitmap halves = Mask(20, 20);
    kdContourGroup group(true);
    group.AddContour(Rectangle(5, 5, 10, 15));
    group.AddContour(Rectangle(10, 5, 15, 15));
    ASSERT_TRUE(RasteriseContourGroup(&halves, geBox2({0, 0}, {20, 20}), &group));
    EXPECT_EQ(halves.bits, mask.bits);
}

TEST(ContourRasterising, HolesAndOverlapsFollowTheEvenOddRule)
{
    const geBox2 box({0, 0}, {20, 20});
    utMonoBitmap mask = Mask(20, 20);
    kdContourGroup ring(true);
    ring.AddContour(Rectangle(2, 2, 18, 18));
    ring.AddContour(Rectangle(6, 6, 14, 14));
    ASSERT_TRUE(RasteriseContourGroup(&mask, box, &ring));
    EXPECT_EQ(CountSet(mask), 16 * 16 - 8 * 8);
    EXPECT_FALSE(mask.IsSet(10, 10));
    EXPECT_FALSE(mask.IsSet(6, 6));
    EXPECT_TRUE(mask.IsSet(5, 5));
    EXPECT_TRUE(mask.IsSet(14, 14));

    // Two overlapping squares leave their common part clear.
    utMonoBitmap overlap = Mask(20, 20);
    kdContourGroup pair(true);
    pair.AddContour(Rectangle(0, 0, 10, 10));
    pair.AddContour(Rectangle(5, 5, 15, 15));
    ASSERT_TRUE(RasteriseContourGroup(&overlap, box, &pair));
    EXPECT_EQ(CountSet(overlap), 100 + 100 - 2 * 25);
    EXPECT_FALSE(overlap.IsSet(7, 7));
    EXPECT_TRUE(overlap.IsSet(2, 2));
    EXPECT_TRUE(overlap.IsSet(12, 12));
}

TEST(ContourRasterising, CellsMatchAPointByPointTestOfTheirCentres)
{
    // A circle with a star-shaped hole and a sliver poking out of the box, on cells that are
    // not square and a box that does not start at the origin.
    const geBox2 box({-3.3, 1.7}, {9.1, 8.2});
    const int width = 173, height = 91;
    std::vector<std::vector<gePoint2>> polygons;
    kdContourGroup group(true);
    auto add = [&](std::vector<gePoint2> points) {
        std::vector<gePoint3> at0;
        for (const gePoint2& p : points)
            at0.emplace_back(p, 0.0);
        group.AddContour(PolylineThrough(at0, true, 0.001));
        polygons.push_back(std::move(points));
    };
    std::vector<gePoint2> circle, star;
    for (int i = 0; i < 97; ++i) {
        const double a = 2 * gePi * i / 97;
        circle.emplace_back(2.9 + 3.07 * std::cos(a), 4.93 + 3.07 * std::sin(a));
        const double r = i % 2 ? 0.71 : 2.03;
        star.emplace_back(3.11 + r * std::cos(a + 0.1), 5.02 + r * std::sin(a + 0.1));
    }
    add(circle);
    add(star);
    add({{-5.03, 2.21}, {11.4, 2.53}, {11.4, 2.97}});
    utMonoBitmap mask = Mask(width, height);
    ASSERT_TRUE(RasteriseContourGroup(&mask, box, &group));
    const double cw = box.width() / width, ch = box.height() / height;
    int differ = 0, inside = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const bool expected = InsideEvenOdd(polygons, {box.min.x + (c + 0.5) * cw, box.min.y + (r + 0.5) * ch});
            inside += expected ? 1 : 0;
            differ += expected != mask.IsSet(c, r) ? 1 : 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inside, 2000);
}

TEST(ContourRasterising, RowsRunUpFromTheBoxBottomMostSignificantBitFirstAndPadsStayClear)
{
    // 20 columns: rows of 4 bytes, the last 12 bits of each padding.
    utMonoBitmap mask = Mask(20, 3);
    ASSERT_EQ(mask.widthBytes, 4);
    auto full = Rectangle(-1, -1, 21, 1); // row 0 only, every column and beyond
    ASSERT_TRUE(RasteriseContour(&mask, geBox2({0, 0}, {20, 3}), full.get()));
    EXPECT_EQ((std::vector<uint8_t>(mask.bits.begin(), mask.bits.begin() + 4)),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xF0, 0x00}));
    for (size_t i = 4; i < mask.bits.size(); ++i)
        EXPECT_EQ(mask.bits[i], 0) << i;

    // One cell in column 9 of row 2: the second bit of the second byte of the third row.
    utMonoBitmap one = Mask(20, 3);
    auto cell = Rectangle(9.2, 2.2, 9.8, 2.8);
    ASSERT_TRUE(RasteriseContour(&one, geBox2({0, 0}, {20, 3}), cell.get()));
    EXPECT_EQ(CountSet(one), 1);
    EXPECT_EQ(one.bits[2 * 4 + 1], 0x40);
    EXPECT_TRUE(one.IsSet(9, 2));
}

TEST(ContourRasterising, PolygonsReachingFarBeyondTheBoxAreClipped)
{
    struct Case {
        std::string what;
        std::vector<gePoint2> points;
        int set;
    };
    const std::vector<Case> cases = {
        {"a triangle round the box", {{-1e300, -1e6}, {1e300, -1e6}, {0, 1e300}}, 100},
        {"left of the box", {{-50, 0}, {-1, 0}, {-1, 10}}, 0},
        {"above the box", {{0, 10}, {10, 10}, {5, 1e200}}, 0},
        {"a band across and beyond", {{-1e9, 2}, {1e9, 2}, {1e9, 4}, {-1e9, 4}}, 20},
        // Its edges to the far point give no crossing; what is left is flat.
        {"a point at infinity", {{0, 0}, {5, 0}, {std::numeric_limits<double>::infinity(), 5}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<gePoint3> at0;
        for (const gePoint2& p : c.points)
            at0.emplace_back(p, 0.0);
        auto contour = PolylineThrough(at0, true, 0.001);
        utMonoBitmap mask = Mask(10, 10);
        RasteriseContour(&mask, geBox2({0, 0}, {10, 10}), contour.get());
        EXPECT_EQ(CountSet(mask), c.set);
    }
}

TEST(ContourRasterising, BitsAlreadySetStaySet)
{
    utMonoBitmap mask = Mask(10, 10);
    mask.Set(0, 0);
    mask.Set(5, 5);
    auto square = Rectangle(4, 4, 8, 8);
    ASSERT_TRUE(RasteriseContour(&mask, geBox2({0, 0}, {10, 10}), square.get()));
    EXPECT_TRUE(mask.IsSet(0, 0));
    EXPECT_EQ(CountSet(mask), 17);
}

TEST(ContourRasterising, OpenContoursAreClosedAloneAndIgnoredInAGroup)
{
    const geBox2 box({0, 0}, {10, 10});
    auto open = Polyline({{1, 9}, {1, 1}, {9, 1}});
    ASSERT_FALSE(open->IsClosed());

    // Alone it is closed by its first point: the triangle below the diagonal from (9, 1) to (1, 9).
    utMonoBitmap alone = Mask(10, 10);
    ASSERT_TRUE(RasteriseContour(&alone, box, open.get()));
    EXPECT_TRUE(alone.IsSet(2, 2));
    EXPECT_FALSE(alone.IsSet(7, 7));

    // A group of only open contours sets nothing and answers false.
    utMonoBitmap grouped = Mask(10, 10);
    kdContourGroup group(true);
    group.AddContour(std::move(open));
    EXPECT_FALSE(RasteriseContourGroup(&grouped, box, &group));
    EXPECT_EQ(CountSet(grouped), 0);

    // Beside a closed contour it leaves no mark.
    group.AddContour(Rectangle(6, 6, 8, 8));
    ASSERT_TRUE(RasteriseContourGroup(&grouped, box, &group));
    EXPECT_EQ(CountSet(grouped), 4);
}

TEST(ContourRasterising, RefusalsLeaveTheMaskUntouched)
{
    auto square = Rectangle(1, 1, 5, 5);
    auto point = std::make_unique<kdContour>(0.001);
    point->MoveToXY(2, 2);
    kdContour empty(0.001);
    auto flat = Polyline({{1, 1}, {5, 1}, {1, 1}}); // closed, but a polygon of no area
    kdContourGroup emptyGroup(true);
    kdContourGroup pointGroup(false);
    pointGroup.AddContour(point.get());
    pointGroup.AddContour(&empty);
    utMonoBitmap noBits;
    utMonoBitmap shortBits = Mask(10, 10);
    shortBits.bits.resize(10);
    const geBox2 box({0, 0}, {10, 10});

    struct Case {
        std::string what;
        utMonoBitmap* mask;
        geBox2 box;
        const kdContour* contour;
        const kdContourGroup* group;
    };
    utMonoBitmap mask = Mask(10, 10);
    mask.Set(3, 3);
    const std::vector<uint8_t> before = mask.bits;
    const std::vector<Case> cases = {
        {"no mask", nullptr, box, square.get(), nullptr},
        {"a mask without bits", &noBits, box, square.get(), nullptr},
        {"a mask shorter than its rows", &shortBits, box, square.get(), nullptr},
        {"an unset box", &mask, geBox2(), square.get(), nullptr},
        {"a box of no width", &mask, geBox2({2, 0}, {2, 10}), square.get(), nullptr},
        {"a box of no height", &mask, geBox2({0, 2}, {10, 2}), square.get(), nullptr},
        {"no contour", &mask, box, nullptr, nullptr},
        {"an empty contour", &mask, box, &empty, nullptr},
        {"a point", &mask, box, point.get(), nullptr},
        {"no group", &mask, box, nullptr, nullptr},
        {"an empty group", &mask, box, nullptr, &emptyGroup},
        {"a group of a point and an empty contour", &mask, box, nullptr, &pointGroup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.contour || !c.group) {
            EXPECT_FALSE(RasteriseContour(c.mask, c.box, c.contour));
        }
        if (c.group || !c.contour) {
            EXPECT_FALSE(RasteriseContourGroup(c.mask, c.box, c.group));
        }
        EXPECT_EQ(mask.bits, before);
    }
    // A polygon of no area is drawn, and covers nothing.
    EXPECT_TRUE(RasteriseContour(&mask, box, flat.get()));
    EXPECT_EQ(mask.bits, before);
}

} // namespace
