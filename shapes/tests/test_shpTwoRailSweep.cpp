#include "shapes/shpTwoRailSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/cmMeshModel.h"
#include "geometry/kdContour.h"
#include "shapes/shpCrossSection.h"
#include "shapes/tests/ShapeFixtures.h"
#include "shapes/tests/SweepFixtures.h"

using sweeptest::Polyline;
using sweeptest::Semicircle;

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;

// A grid of cell 1/6 whose cells are sampled (by the triangle renderer, at their centres) at
// x = c / 6 and y = r / 6, from (-5, -5).
std::unique_ptr<cmMeshModel> Grid(int columns = 270, int rows = 120)
{
    auto grid = std::make_unique<cmMeshModel>(columns, rows, columns / 6.0, rows / 6.0);
    grid->SetOrigin(static_cast<float>(-5 - 1.0 / 12), static_cast<float>(-5 - 1.0 / 12), 0);
    return grid;
}

float At(const cmMeshModel& grid, double x, double y)
{
    return grid.Get(static_cast<int>(std::lround((x + 5) * 6)), static_cast<int>(std::lround((y + 5) * 6)));
}

std::unique_ptr<shpTwoRailSweep> Parallel(double gap, double step = 0.5, double length = 30)
{
    auto rail1 = Polyline({{0, 0}, {length, 0}});
    auto rail2 = Polyline({{0, gap}, {length, gap}});
    return std::make_unique<shpTwoRailSweep>(rail1.get(), false, rail2.get(), false, 0.001, step, 0.3);
}

} // namespace

TEST(TwoRailSweep, OneSectionStretchesOverTheGapInSixColumns)
{
    auto sweep = Parallel(10);
    ASSERT_FALSE(sweep->IsInvalid());
    auto arch = Semicircle(2);
    ASSERT_TRUE(sweep->AddCrossSection(arch.get(), 0, 0, true, true));
    EXPECT_NEAR(sweep->GetRailGap(), 10.0, 1e-12);
    auto grid = Grid();
    ASSERT_TRUE(sweep->Build(false, false, false, false, grid.get(), nullptr));
    const shpCrossSection& section = *sweep->GetSections().front();
    // Columns every 10 / 6 across: at a column the profile, half way between two the mean of
    // theirs (the half-round is not straight between them, so the column count shows).
    for (double x : {1.5, 7.5, 15.0, 22.5}) {
        for (int i = 0; i <= 6; ++i)
            EXPECT_NEAR(At(*grid, x, 10.0 * i / 6), section.GetProfileHeight(i / 6.0), 1e-4) << x << " " << i;
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(At(*grid, x, 10.0 * (i + 0.5) / 6),
                        (section.GetProfileHeight(i / 6.0) + section.GetProfileHeight((i + 1) / 6.0)) / 2, 1e-4)
                << x << " " << i;
    }
    // Nothing beyond the rails' ends or outside the gap.
    EXPECT_EQ(At(*grid, -0.5, 5), NoHeight);
    EXPECT_EQ(At(*grid, 30.5, 5), NoHeight);
    EXPECT_EQ(At(*grid, 15, 10.5), NoHeight);
    EXPECT_EQ(At(*grid, 15, -0.5), NoHeight);
}

TEST(TwoRailSweep, RowsBlendTheSectionsAlongTheRails)
{
    // From a flat section at the start to a ridge at the end, without easing: the height at the
    // middle of the gap rises linearly, row by row (rows 1.5 apart), from 0 to 2.
    auto sweep = Parallel(10);
    auto flat = Polyline({{0, 0}, {4, 0}});
    auto ridge = Polyline({{0, 0}, {2, 2}, {4, 0}});
    ASSERT_TRUE(sweep->AddCrossSection(flat.get(), 0, 0, false, false));
    ASSERT_TRUE(sweep->AddCrossSection(ridge.get(), 1, 1, false, false));
    auto grid = Grid();
    ASSERT_TRUE(sweep->Build(false, false, false, false, grid.get(), nullptr));
    for (double x : {1.5, 3.0, 13.5, 28.5})
        EXPECT_NEAR(At(*grid, x, 5), 2 * x / 30, 1e-4) << x;
}

TEST(TwoRailSweep, ASectionAtAnExistingPositionGoesFirst)
{
    auto sweep = Parallel(10);
    auto a = Polyline({{0, 0}, {2, 1}, {4, 0}});
    auto b = Polyline({{0, 0}, {3, 1}, {6, 0}});
    auto c = Polyline({{0, 0}, {4, 1}, {8, 0}});
    ASSERT_TRUE(sweep->AddCrossSection(a.get(), 0.5, 0.5, true, true));
    ASSERT_TRUE(sweep->AddCrossSection(c.get(), 0.8, 0.8, true, true));
    ASSERT_TRUE(sweep->AddCrossSection(b.get(), 0.5, 0.5, true, true));
    const auto& sections = sweep->GetSections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_NEAR(sections[0]->GetWidth(), 6, 1e-5);
    EXPECT_NEAR(sections[1]->GetWidth(), 4, 1e-5);
    EXPECT_NEAR(sections[2]->GetWidth(), 8, 1e-5);
    EXPECT_FALSE(sweep->AddCrossSection(nullptr, 0.1, 0.1, true, true));
}

TEST(TwoRailSweep, ScaleWithWidthGrowsTheHeightsWithTheGap)
{
    auto arch = Semicircle(2);
    auto plain = Grid(), scaled = Grid();
    auto sweep = Parallel(8);
    ASSERT_TRUE(sweep->AddCrossSection(arch.get(), 0, 0, true, true));
    ASSERT_TRUE(sweep->Build(false, false, false, false, plain.get(), nullptr));
    ASSERT_TRUE(sweep->Build(true, false, false, false, scaled.get(), nullptr));
    int cells = 0;
    for (int64_t i = 0; i < plain->GetCellCount(); ++i) {
        const float h = plain->GetData()[i];
        if (h == NoHeight) {
            EXPECT_EQ(scaled->GetData()[i], NoHeight);
            continue;
        }
        ++cells;
        EXPECT_NEAR(scaled->GetData()[i], 2 * h, 1e-4);
    }
    EXPECT_GT(cells, 5000);
}

TEST(TwoRailSweep, CapsRollTheEndProfileOutwardsIntoEmptyCellsOnly)
{
    auto arch = Semicircle(2);
    auto apart = Parallel(10);
    ASSERT_TRUE(apart->AddCrossSection(arch.get(), 0, 0, true, true));
    auto grid = Grid();
    grid->SetHeight(27, 30, -5.0f); // (-0.5, 0) before the start, under the cap
    ASSERT_TRUE(apart->Build(false, false, true, true, grid.get(), nullptr));
    const shpCrossSection& section = *apart->GetSections().front();
    // At distance w beyond the end the cap is sqrt(h^2 - w^2) of the end profile's height h
    // (the cap reads cells at their corner point, the triangles at their centre).
    const int row = 60;
    for (int c : {27, 24, 21, 212, 215}) {
        const gePoint2 p = grid->CellToWorld(c, row);
        const double w = p.x < 0 ? -p.x : p.x - 30;
        const double h = section.GetProfileHeight(p.y / 10);
        EXPECT_NEAR(grid->Get(c, row), std::sqrt(h * h - w * w), 1e-4) << c;
    }
    EXPECT_EQ(At(*grid, -2.2, 5), NoHeight);
    EXPECT_EQ(grid->Get(27, 30), -5.0f);

    // Rails meeting at their start get no start cap.
    auto rail1 = Polyline({{0, 5}, {30, 0}});
    auto rail2 = Polyline({{0, 5}, {30, 10}});
    shpTwoRailSweep meeting(rail1.get(), false, rail2.get(), false, 0.001, 0.5, 0.3);
    ASSERT_TRUE(meeting.AddCrossSection(arch.get(), 0, 0, true, true));
    auto withCap = Grid(), without = Grid();
    ASSERT_TRUE(meeting.Build(false, false, true, false, withCap.get(), nullptr));
    ASSERT_TRUE(meeting.Build(false, false, false, false, without.get(), nullptr));
    EXPECT_TRUE(shapetest::SameCells(*withCap, *without));
    // The end cap of that pair does show.
    ASSERT_TRUE(meeting.Build(false, false, false, true, withCap.get(), nullptr));
    EXPECT_NE(At(*withCap, 31, 5), NoHeight);
}

TEST(TwoRailSweep, SpanBySpanOnlyWhenEverySectionHasTheSameSpans)
{
    auto two = Polyline({{0, 0}, {1, 1}, {4, 0}});
    auto twoLate = Polyline({{0, 0}, {3, 1}, {4, 0}});
    auto three = Polyline({{0, 0}, {1, 1}, {2, 1}, {4, 0}});
    struct Case {
        const kdContour* second;
        bool same;
    };
    for (const Case& c : {Case{twoLate.get(), true}, Case{three.get(), false}}) {
        auto sweep = Parallel(10);
        ASSERT_TRUE(sweep->AddCrossSection(two.get(), 0, 0, false, false));
        ASSERT_TRUE(sweep->AddCrossSection(c.second, 1, 1, false, false));
        EXPECT_EQ(sweep->AllSameSpanCount(), c.same);
        auto spans = Grid(), whole = Grid();
        ASSERT_TRUE(sweep->Build(false, true, false, false, spans.get(), nullptr));
        ASSERT_TRUE(sweep->Build(false, false, false, false, whole.get(), nullptr));
        EXPECT_EQ(shapetest::SameCells(*spans, *whole), !c.same);
        if (c.same) {
            // Span by span the peak runs from 2.5 to 7.5 across as the joint moves.
            EXPECT_NEAR(At(*spans, 15, 5), 1.0, 0.05);
            EXPECT_LT(At(*whole, 15, 5), 0.9);
        }
    }
}

TEST(TwoRailSweep, StripsKeepTheHigherHeight)
{
    auto arch = Semicircle(2);
    auto sweep = Parallel(10);
    ASSERT_TRUE(sweep->AddCrossSection(arch.get(), 0, 0, true, true));
    auto grid = Grid();
    grid->SetHeight(120, 60, 100.0f);
    grid->SetHeight(121, 60, -100.0f);
    ASSERT_TRUE(sweep->Build(false, false, false, false, grid.get(), nullptr));
    EXPECT_EQ(grid->Get(120, 60), 100.0f);
    EXPECT_NEAR(grid->Get(121, 60), grid->Get(122, 60), 1e-4);
}

TEST(TwoRailSweep, DegenerateRailsAndSectionsBuildNothing)
{
    auto line = Polyline({{0, 0}, {30, 0}});
    auto point = std::make_unique<kdContour>(0, 0.001);
    point->MoveToXY(1, 1);
    auto empty = std::make_unique<kdContour>(0, 0.001);
    struct Case {
        const kdContour* rail2;
        double tolerance, step;
    };
    const Case invalid[] = {{nullptr, 0.001, 0.5},  {point.get(), 0.001, 0.5}, {empty.get(), 0.001, 0.5},
                            {line.get(), 0.0, 0.5}, {line.get(), 0.001, 0.0},  {line.get(), 0.001, -1}};
    auto arch = Semicircle(2);
    for (const Case& c : invalid) {
        shpTwoRailSweep sweep(line.get(), false, c.rail2, false, c.tolerance, c.step, 0.3);
        EXPECT_TRUE(sweep.IsInvalid());
        auto grid = Grid();
        EXPECT_FALSE(sweep.Build(false, false, true, true, grid.get(), nullptr));
        EXPECT_TRUE(grid->IsTransparent());
    }
    EXPECT_TRUE(shpTwoRailSweep(nullptr, false, line.get(), false, 0.001, 0.5, 0.3).IsInvalid());

    // Coincident rails have no gap; no sections, no grid, or a section of no width give nothing.
    shpTwoRailSweep same(line.get(), false, line.get(), true, 0.001, 0.5, 0.3);
    ASSERT_FALSE(same.IsInvalid());
    auto grid = Grid();
    EXPECT_FALSE(same.Build(false, false, false, false, grid.get(), nullptr));
    ASSERT_TRUE(same.AddCrossSection(arch.get(), 0, 0, true, true));
    shpTwoRailSweep coincident(line.get(), false, line.get(), false, 0.001, 0.5, 0.3);
    ASSERT_TRUE(coincident.AddCrossSection(arch.get(), 0, 0, true, true));
    EXPECT_EQ(coincident.GetRailGap(), 0.0);
    EXPECT_FALSE(coincident.Build(true, true, true, true, grid.get(), nullptr));
    EXPECT_FALSE(coincident.Build(true, false, false, false, nullptr, nullptr));
    EXPECT_FALSE(coincident.AddCrossSection(point.get(), 0.5, 0.5, true, true));
    EXPECT_TRUE(grid->IsTransparent());
}

TEST(TwoRailSweep, ProgressStepsEveryHundredRowsAndACancelStops)
{
    // 300 long at step 0.5: 200 rows, stepped at rows 100 and 200.
    auto sweep = Parallel(10, 0.5, 300);
    auto arch = Semicircle(2);
    ASSERT_TRUE(sweep->AddCrossSection(arch.get(), 0, 0, true, true));
    auto grid = std::make_unique<cmMeshModel>(620, 40, 310, 20);
    grid->SetOrigin(-5, -5, 0);
    sweeptest::SteppingProgress counting(1000), cancelling(1);
    EXPECT_TRUE(sweep->Build(false, false, false, false, grid.get(), &counting));
    EXPECT_EQ(counting.steps, 2);
    EXPECT_FALSE(sweep->Build(false, false, false, false, grid.get(), &cancelling));
    EXPECT_EQ(cancelling.steps, 1);
}

TEST(TwoRailSweep, FillInsideContourFillsTheBlockRoundEveryInsideCellWithoutHeight)
{
    // Cells of 1 from (0, 0): the square (5, 5)-(10, 10) fills columns and rows 5 to 10 (its
    // inside and its outline), and the block round them reaches columns and rows 3 to 11.
    cmMeshModel grid(20, 20, 20, 20);
    grid.SetHeight(6, 6, 2.0f);
    auto square = Polyline({{5, 5}, {10, 5}, {10, 10}, {5, 10}, {5, 5}});
    ASSERT_TRUE(square->IsClosed());
    ASSERT_TRUE(shpTwoRailSweep::FillInsideContour(square.get(), 1.5f, &grid));
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) {
            const bool inBlock = c >= 3 && c <= 11 && r >= 3 && r <= 11;
            const float expected = c == 6 && r == 6 ? 2.0f : inBlock ? 1.5f : NoHeight;
            EXPECT_EQ(grid.Get(c, r), expected) << c << " " << r;
        }

    // Refused, the grid untouched: an open contour, no height, no grid.
    cmMeshModel untouched(20, 20, 20, 20);
    auto open = Polyline({{5, 5}, {10, 5}, {10, 10}});
    EXPECT_FALSE(shpTwoRailSweep::FillInsideContour(open.get(), 1.5f, &untouched));
    EXPECT_FALSE(shpTwoRailSweep::FillInsideContour(square.get(), NoHeight, &untouched));
    EXPECT_FALSE(shpTwoRailSweep::FillInsideContour(square.get(), 1.5f, nullptr));
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c)
            ASSERT_EQ(untouched.Get(c, r), NoHeight);
}
