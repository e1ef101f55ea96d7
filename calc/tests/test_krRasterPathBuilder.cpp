#include "calc/creation/krRasterPathBuilder.h"

#include <cmath>

#include <gtest/gtest.h>

#include "calc/creation/krRasterLineData.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"

namespace {

std::unique_ptr<kdContour> Rectangle(double x0, double y0, double x1, double y1)
{
    auto c = std::make_unique<kdContour>(0.001);
    c->AddLine2D({x0, y0}, {x1, y0});
    c->LineTo2D({x1, y1});
    c->LineTo2D({x0, y1});
    c->LineTo2D({x0, y0});
    return c;
}

struct Seg {
    double sx, sy, ex, ey;
};

std::vector<Seg> Segments(const kdContour& path)
{
    std::vector<Seg> out;
    for (const kdSpan* s : path.GetSpanList())
        out.push_back({s->GetStart().x, s->GetStart().y, s->GetEnd().x, s->GetEnd().y});
    return out;
}

class RasterPaths : public ::testing::Test {
protected:
    testsupport::ScopedUnits m_units{true};
};

TEST_F(RasterPaths, StripCountSizeAndOrigins)
{
    // Half-diagonal 5, spacing 3: f = 5.25, 2f = 10.5, int(10.5 / 3) + 1 = 4 strips.
    std::vector<std::unique_ptr<krRasterLineData>> lines;
    ASSERT_TRUE(krRasterLineData::BuildLines(geBox2(gePoint2(0, 0), gePoint2(8, 6)), 3.0, 0.0, lines));
    ASSERT_EQ(lines.size(), 4u);
    for (size_t k = 0; k < lines.size(); ++k) {
        const krRasterLineData& line = *lines[k];
        EXPECT_DOUBLE_EQ(line.length, 10.5);
        EXPECT_DOUBLE_EQ(line.width, 3.0);
        EXPECT_EQ(line.reversed, k % 2 == 1);
        EXPECT_NEAR(line.origin.x, 4 - 5.25, 1e-12);
        EXPECT_NEAR(line.origin.y, 3 - 5.25 + 3.0 * double(k), 1e-12);
        EXPECT_NEAR(line.edgeAStart.y, line.origin.y - 1.5, 1e-12);
        EXPECT_NEAR(line.edgeBStart.y, line.origin.y + 1.5, 1e-12);
        EXPECT_NEAR(line.edgeA->GetEnd().x, line.origin.x + 10.5, 1e-12);
    }
    // At 90 degrees the normal points to -x.
    ASSERT_TRUE(krRasterLineData::BuildLines(geBox2(gePoint2(0, 0), gePoint2(8, 6)), 3.0, 90.0, lines));
    EXPECT_NEAR(lines[1].get()->normal.x, -1.0, 1e-12);
    EXPECT_NEAR(lines[1]->origin.x - lines[0]->origin.x, -3.0, 1e-12);

    EXPECT_FALSE(krRasterLineData::BuildLines(geBox2(), 3.0, 0.0, lines));
    EXPECT_FALSE(krRasterLineData::BuildLines(geBox2(gePoint2(0, 0), gePoint2(8, 6)), 0.0, 0.0, lines));
    EXPECT_TRUE(lines.empty());
}

// The square (0, 0)-(10, 10) at spacing 4 has strip edges at y = 5 - f - 2 + 4k (f = 1.05 x 5 sqrt 2):
// 3.5754 and 7.5754 lie inside. The path runs along the first from left to right, up the right side
// and back along the second.
TEST_F(RasterPaths, SquareGivesOneZigZagWithAlternatingLines)
{
    kdContourGroup region(true);
    region.AddContour(Rectangle(0, 0, 10, 10));
    krRasterPathBuilder builder(&region, false, 0.01);
    std::unique_ptr<kdContourGroup> paths = builder.CreateRasterPaths(4.0, 0.0);
    ASSERT_NE(paths, nullptr);
    ASSERT_EQ(paths->GetCount(), 1);
    const double f = 1.05 * std::hypot(5.0, 5.0);
    const double y1 = 5 - f - 2 + 8, y2 = y1 + 4;
    const std::vector<Seg> expected = {{0, y1, 10, y1}, {10, y1, 10, y2}, {10, y2, 0, y2}};
    const std::vector<Seg> got = Segments(*paths->FirstContour());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].sx, expected[i].sx, 1e-3) << i;
        EXPECT_NEAR(got[i].sy, expected[i].sy, 1e-3) << i;
        EXPECT_NEAR(got[i].ex, expected[i].ex, 1e-3) << i;
        EXPECT_NEAR(got[i].ey, expected[i].ey, 1e-3) << i;
    }
    // The scan-line stretches stay raster spans in the path.
    EXPECT_NE(dynamic_cast<const krRasterSpan*>(paths->FirstContour()->FirstSpan()), nullptr);
    EXPECT_EQ(dynamic_cast<const krRasterSpan*>(paths->FirstContour()->GetSpan(1)), nullptr);
}

TEST_F(RasterPaths, FinerSpacingAlternatesEveryLine)
{
    kdContourGroup region(true);
    region.AddContour(Rectangle(0, 0, 10, 10));
    krRasterPathBuilder builder(&region, false, 0.01);
    std::unique_ptr<kdContourGroup> paths = builder.CreateRasterPaths(0.5, 0.0);
    ASSERT_NE(paths, nullptr);
    ASSERT_EQ(paths->GetCount(), 1);
    std::vector<Seg> lines;
    for (const Seg& s : Segments(*paths->FirstContour()))
        if (std::fabs(s.ey - s.sy) < 1e-9 && std::fabs(s.ex - s.sx) > 9.9)
            lines.push_back(s);
    ASSERT_EQ(lines.size(), 20u); // one per strip edge inside the square
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].sy - lines[i - 1].sy, 0.5, 1e-3) << i;
        EXPECT_LT((lines[i].ex - lines[i].sx) * (lines[i - 1].ex - lines[i - 1].sx), 0.0) << i;
    }
}

TEST_F(RasterPaths, SeparateIslandsGiveSeparatePaths)
{
    kdContourGroup region(true);
    region.AddContour(Rectangle(0, 0, 10, 10));
    region.AddContour(Rectangle(20, 0, 30, 10));
    krRasterPathBuilder builder(&region, false, 0.01);
    std::unique_ptr<kdContourGroup> paths = builder.CreateRasterPaths(1.0, 0.0);
    ASSERT_NE(paths, nullptr);
    ASSERT_EQ(paths->GetCount(), 2);
    for (const kdContour* path : paths->GetContourList()) {
        const geBox2 box = path->GetBounds();
        EXPECT_TRUE(box.max.x <= 10.001 || box.min.x >= 19.999) << box.min.x << " " << box.max.x;
    }
}

// A hole in the region is gone round, never crossed, at any angle; every scan line inside the
// material is cut once.
TEST_F(RasterPaths, HolesAreGoneRoundAtAnyAngle)
{
    kdContourGroup region(true);
    region.AddContour(Rectangle(0, 0, 10, 10));
    region.AddContour(Rectangle(4, 4, 6, 6));
    for (double angle : {0.0, 30.0, 90.0}) {
        SCOPED_TRACE(angle);
        krRasterPathBuilder builder(&region, false, 0.01);
        std::unique_ptr<kdContourGroup> paths = builder.CreateRasterPaths(0.5, angle);
        ASSERT_NE(paths, nullptr);
        size_t rasterSpans = 0;
        for (const kdContour* path : paths->GetContourList()) {
            for (const kdSpan* span : path->GetSpanList()) {
                const double mx = (span->GetStart().x + span->GetEnd().x) / 2;
                const double my = (span->GetStart().y + span->GetEnd().y) / 2;
                EXPECT_FALSE(mx > 4.001 && mx < 5.999 && my > 4.001 && my < 5.999) << mx << " " << my;
                EXPECT_TRUE(mx > -0.001 && mx < 10.001 && my > -0.001 && my < 10.001) << mx << " " << my;
                rasterSpans += dynamic_cast<const krRasterSpan*>(span) != nullptr;
            }
        }
        // Every stretch of scan line inside the material is cut and appears in the paths (cut
        // stretches met again on the way round a piece are appended again).
        size_t pieces = 0;
        for (const auto& line : builder.GetLines())
            for (const auto& block : line->blocks)
                for (int i = 0; i < block->SpanCount(); ++i)
                    if (const krRasterSpan* span = block->RasterAt(i)) {
                        EXPECT_TRUE(span->cut);
                        pieces += span->partner ? 1 : 2; // a pair is one stretch of scan line
                    }
        EXPECT_GE(rasterSpans, pieces / 2);
        EXPECT_GT(pieces, 0u);
    }
}

TEST_F(RasterPaths, PiecesGoToTheStripThatHoldsTheirCentroid)
{
    // A sliver narrower than the spacing still gets its strip.
    kdContourGroup sliver(true);
    sliver.AddContour(Rectangle(0, 4.9, 10, 5.1));
    krRasterPathBuilder builder(&sliver, false, 0.01);
    EXPECT_EQ(builder.CreateRasterPaths(4.0, 0.0), nullptr); // it touches no strip edge
    size_t blocks = 0;
    const double f = 1.05 * std::hypot(5.0, 0.1);
    for (const auto& line : builder.GetLines()) {
        blocks += line->blocks.size();
        if (!line->blocks.empty()) {
            EXPECT_LE(line->edgeAStart.y, 4.9);
            EXPECT_GE(line->edgeBStart.y, 5.1);
        }
    }
    EXPECT_EQ(blocks, 1u);
    EXPECT_GT(f, 0.0);

    // A point on a strip's edgeA belongs to that strip; one on its edgeB to the next.
    const auto& lines = builder.GetLines();
    ASSERT_GE(lines.size(), 3u);
    const gePoint2 onA = lines[1]->edgeAStart + 3.0 * lines[1]->direction;
    const gePoint2 onB = lines[1]->edgeBStart + 3.0 * lines[1]->direction;
    EXPECT_EQ(builder.FindStrip(onA), lines[1].get());
    EXPECT_EQ(builder.FindStrip(onB), lines[2].get());
    EXPECT_EQ(builder.FindStrip(onA - gePoint2(0, 1e-9)), lines[0].get());
    EXPECT_EQ(builder.FindStrip(gePoint2(0, -100)), nullptr);
}

TEST_F(RasterPaths, NothingToFill)
{
    kdContourGroup empty(true);
    EXPECT_EQ(krRasterPathBuilder(&empty, false, 0.01).CreateRasterPaths(1.0, 0.0), nullptr);
    EXPECT_EQ(krRasterPathBuilder(nullptr, false, 0.01).CreateRasterPaths(1.0, 0.0), nullptr);
    auto* owned = new kdContourGroup(true);
    owned->AddContour(Rectangle(0, 0, 10, 10));
    krRasterPathBuilder owning(owned, true, 0.01);
    EXPECT_EQ(owning.CreateRasterPaths(0.0, 0.0), nullptr);
    EXPECT_NE(owning.CreateRasterPaths(1.0, 30.0), nullptr);
}

} // namespace
