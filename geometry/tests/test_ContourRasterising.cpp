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

TEST(ContourRasterising, ASquareOfTenByTenCellsSetsItsCellsAndItsOutline)
{
    // The inside (columns and rows 5 to 14) and the one-pixel outline through the corners' cells
    // (columns and rows 5 to 15): 11 x 11 cells.
    utMonoBitmap mask = Mask(20, 20);
    auto square = Rectangle(5, 5, 15, 15);
    ASSERT_TRUE(RasteriseContour(&mask, geBox2({0, 0}, {20, 20}), square.get()));
    EXPECT_EQ(CountSet(mask), 121);
    for (int r = 5; r <= 15; ++r)
        for (int c = 5; c <= 15; ++c)
            ASSERT_TRUE(mask.IsSet(c, r)) << c << ", " << r;

    // Two squares that share an edge set the same cells as the square they make up.
    utMonoBitmap halves = Mask(20, 20);
    kdContourGroup group(true);
    group.AddContour(Rectangle(5, 5, 10, 15));
    group.AddContour(Rectangle(10, 5, 15, 15));
    ASSERT_TRUE(RasteriseContourGroup(&halves, geBox2({0, 0}, {20, 20}), &group));
    EXPECT_EQ(halves.bits, mask.bits);
}

TEST(ContourRasterising, TheSquareFromTwoToSixSetsColumnsAndRowsTwoToSixFromTheBottomRow)
{
    // Off the middle of the box, so that row 0 being the bottom row shows.
    utMonoBitmap mask = Mask(10, 10);
    auto square = Rectangle(2, 1, 6, 5);
    ASSERT_TRUE(RasteriseContour(&mask, geBox2({0, 0}, {10, 10}), square.get()));
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const bool expected = c >= 2 && c <= 6 && r >= 1 && r <= 5;
            EXPECT_EQ(mask.IsSet(c, r), expected) << c << ", " << r;
        }
}

TEST(ContourRasterising, HolesAndOverlapsFollowTheEvenOddRule)
{
    const geBox2 box({0, 0}, {20, 20});
    utMonoBitmap mask = Mask(20, 20);
    kdContourGroup ring(true);
    ring.AddContour(Rectangle(2, 2, 18, 18));
    ring.AddContour(Rectangle(6, 6, 14, 14));
    ASSERT_TRUE(RasteriseContourGroup(&mask, box, &ring));
    // The hole's inside is clear; both outlines are set.
    EXPECT_EQ(CountSet(mask), 17 * 17 - 7 * 7);
    EXPECT_FALSE(mask.IsSet(10, 10));
    EXPECT_FALSE(mask.IsSet(7, 7));
    EXPECT_FALSE(mask.IsSet(13, 13));
    EXPECT_TRUE(mask.IsSet(6, 6));
    EXPECT_TRUE(mask.IsSet(5, 5));
    EXPECT_TRUE(mask.IsSet(14, 14));
    EXPECT_TRUE(mask.IsSet(18, 18));
    EXPECT_FALSE(mask.IsSet(19, 19));

    // Two overlapping squares leave their common part clear but for the outlines through it:
    // rows 0 to 4 hold 11 cells, 5 and 10 are outlines of 16, 6 to 9 hold 12, 11 to 15 hold 11.
    utMonoBitmap overlap = Mask(20, 20);
    kdContourGroup pair(true);
    pair.AddContour(Rectangle(0, 0, 10, 10));
    pair.AddContour(Rectangle(5, 5, 15, 15));
    ASSERT_TRUE(RasteriseContourGroup(&overlap, box, &pair));
    EXPECT_EQ(CountSet(overlap), 5 * 11 + 16 + 4 * 12 + 16 + 5 * 11);
    EXPECT_FALSE(overlap.IsSet(7, 7));
    EXPECT_TRUE(overlap.IsSet(2, 2));
    EXPECT_TRUE(overlap.IsSet(12, 12));
}

TEST(ContourRasterising, CellsInsideTheRoundedPolygonsAreSetAndTheRestLieOnTheirOutlines)
{
    // A circle with a star-shaped hole and a sliver poking out of the box, on cells that are
    // not square and a box that does not start at the origin.
    const geBox2 box({-3.3, 1.7}, {9.1, 8.2});
    const int width = 173, height = 91;
    const double cw = box.width() / width, ch = box.height() / height;
    // The polygons as the fill sees them: in cells, each point rounded half up to a cell centre.
    std::vector<std::vector<gePoint2>> polygons;
    kdContourGroup group(true);
    auto add = [&](std::vector<gePoint2> points) {
        std::vector<gePoint3> at0;
        std::vector<gePoint2> rounded;
        for (const gePoint2& p : points) {
            at0.emplace_back(p, 0.0);
            rounded.emplace_back(std::floor((p.x - box.min.x) / cw + 0.5), std::floor((p.y - box.min.y) / ch + 0.5));
        }
        group.AddContour(PolylineThrough(at0, true, 0.001));
        polygons.push_back(std::move(rounded));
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
    // The outline's cells lie within half a cell of a polygon edge.
    auto nearAnEdge = [&](const gePoint2& p) {
        for (const auto& polygon : polygons)
            for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
                if (gePoint2::vectorToSegment(p, polygon[j], polygon[i], false).length() <= 0.5 + 1e-9)
                    return true;
        return false;
    };
    int missing = 0, stray = 0, inside = 0, outline = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const bool in = InsideEvenOdd(polygons, {double(c), double(r)});
            inside += in ? 1 : 0;
            if (in && !mask.IsSet(c, r))
                ++missing;
            if (!in && mask.IsSet(c, r)) {
                ++outline;
                stray += nearAnEdge({double(c), double(r)}) ? 0 : 1;
            }
        }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(stray, 0);
    EXPECT_GT(inside, 2000);
    EXPECT_GT(outline, 300); // the outlines are drawn
}

TEST(ContourRasterising, RowsRunUpFromTheBoxBottomMostSignificantBitFirstAndPadsStayClear)
{
    // 20 columns: rows of 4 bytes, the last 12 bits of each padding.
    utMonoBitmap mask = Mask(20, 3);
    ASSERT_EQ(mask.widthBytes, 4);
    auto full = Rectangle(-1, -1, 21, 1); // row 0 inside, row 1 its top edge, every column and beyond
    ASSERT_TRUE(RasteriseContour(&mask, geBox2({0, 0}, {20, 3}), full.get()));
    EXPECT_EQ((std::vector<uint8_t>(mask.bits.begin(), mask.bits.begin() + 8)),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xF0, 0x00, 0xFF, 0xFF, 0xF0, 0x00}));
    for (size_t i = 8; i < mask.bits.size(); ++i)
        EXPECT_EQ(mask.bits[i], 0) << i;

    // One cell in column 9 of row 2 (every point rounds to it): the second bit of the second byte
    // of the third row.
    utMonoBitmap one = Mask(20, 3);
    auto cell = Rectangle(9.1, 2.1, 9.4, 2.4);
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
        // A point a cell left of the box rounds to column -1, as one a cell right of column 0
        // rounds to column 1.
        {"left of the box", {{-50, 0}, {-1, 0}, {-1, 10}}, 0},
        {"above the box", {{0, 10}, {10, 10}, {5, 1e200}}, 0},
        {"a band across and beyond", {{-1e9, 2}, {1e9, 2}, {1e9, 4}, {-1e9, 4}}, 30},
        // Its edges to the far point give no crossing and no outline; the flat edge left is drawn.
        {"a point at infinity", {{0, 0}, {5, 0}, {std::numeric_limits<double>::infinity(), 5}}, 6},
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
    EXPECT_EQ(CountSet(mask), 1 + 5 * 5);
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
    EXPECT_EQ(CountSet(grouped), 9);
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
    // A polygon of no area is drawn: only its outline, the cells of row 1 from column 1 to 5.
    EXPECT_TRUE(RasteriseContour(&mask, box, flat.get()));
    int changed = 0;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r)
            changed += mask.IsSet(c, r) != (r == 1 && c >= 1 && c <= 5) && !(c == 3 && r == 3);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(CountSet(mask), 6);
}

} // namespace
