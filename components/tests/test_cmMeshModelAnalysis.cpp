#include <gtest/gtest.h>

#include <cmath>

#include "components/cmMeshModel.h"
#include "components/cmOutlineTracer.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/ProgressFixtures.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"

using gridtest::Cells;
using gridtest::MakeGrid;
using gridtest::N;

namespace {

// columns x rows cells of height h inside the cell rectangle [c0, c1] x [r0, r1], holes elsewhere.
std::unique_ptr<cmMeshModel> Block(int columns, int rows, int c0, int r0, int c1, int r1, float h, float rest = N)
{
    auto grid = MakeGrid(columns, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid->SetHeight(c, r, c >= c0 && c <= c1 && r >= r0 && r <= r1 ? h : rest);
    return grid;
}

// The ball offset straight from its definition, one cell at a time.
float BallOracle(const cmMeshModel& grid, double radius, int c, int r)
{
    const double p = grid.GetPixelSize();
    const int half = std::max(1, static_cast<int>(radius / p + 0.5));
    float best = N;
    for (int i = 0; i <= 2 * half; ++i)
        for (int j = 0; j <= 2 * half; ++j) {
            const double dy = p * (half - i), dx = p * (half - j);
            if (radius * radius < dx * dx + dy * dy)
                continue;
            const float k = static_cast<float>(std::sqrt(radius * radius - dx * dx - dy * dy));
            const int sc = c - half + j, sr = r - half + i;
            if (!grid.PointIsOnModel(sc, sr) || grid.Get(sc, sr) == N)
                continue;
            const float v = k + grid.Get(sc, sr);
            if (best == N || v > best)
                best = v;
        }
    return best;
}

} // namespace

TEST(cmMeshModelAnalysis, NormalsFromTheNeighbours)
{
    // A ramp z = 2x: the X tangent runs 2 cells and rises 4.
    auto ramp = MakeGrid(4, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            ramp->SetHeight(c, r, 2.0f * c);
    gePoint3 n;
    ASSERT_TRUE(ramp->GetNormal(1, 1, n, false));
    EXPECT_EQ(n, gePoint3(-4, 0, 2)); // (2, 0, 4) x (0, 1, 0)
    ASSERT_TRUE(ramp->GetNormal(2, 2, n, true));
    EXPECT_NEAR(n.x, -2 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(n.z, 1 / std::sqrt(5.0), 1e-12);

    for (auto [c, r] : {std::pair{0, 1}, {1, 0}, {3, 1}, {1, 3}})
        EXPECT_FALSE(ramp->GetNormal(c, r, n, true)) << c << "," << r;

    auto flat = Block(3, 3, 0, 0, 2, 2, 5.0f);
    ASSERT_TRUE(flat->GetNormal(1, 1, n, true));
    EXPECT_EQ(n, gePoint3(0, 0, 1));

    // A hole beside the centre: with the range unknown it stands for the centre and the run
    // shrinks to one cell; once the range is known it stands for the minimum.
    auto holed = MakeGrid(3, 3, {0, 0, 0, N, 1, 3, 0, 0, 0});
    ASSERT_TRUE(holed->GetNormal(1, 1, n, false));
    EXPECT_EQ(n, gePoint3(-2, 0, 1)); // X tangent (1, 0, 2)
    float lo, hi;
    ASSERT_TRUE(holed->GetMinMaxZ(lo, hi));
    ASSERT_TRUE(holed->GetNormal(1, 1, n, false));
    EXPECT_EQ(n, gePoint3(-3, 0, 2)); // X tangent (2, 0, 3): the hole is 0
    holed->SetHeight(1, 1, N);
    EXPECT_FALSE(holed->GetNormal(1, 1, n, false));
}

TEST(cmMeshModelAnalysis, SlopeMapAndVolume)
{
    auto ramp = MakeGrid(4, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            ramp->SetHeight(c, r, 2.0f * c);
    auto slopes = ramp->CreateSlopeMap(nullptr);
    ASSERT_TRUE(slopes);
    EXPECT_EQ(Cells(*slopes),
              (std::vector<float>{N, N, N, N, N, float(1 / std::sqrt(5.0)), float(1 / std::sqrt(5.0)), N, N, N, N, N}));
    progresstest::CancelAfter cancel(2);
    EXPECT_FALSE(ramp->CreateSlopeMap(&cancel));

    // Cells of 0.5 x 2: area 1 each; holes left out, negative values subtract.
    cmMeshModel grid(2, 2, 1.0, 4.0);
    grid.SetHeight(0, 0, 3);
    grid.SetHeight(1, 0, -1);
    grid.SetHeight(0, 1, 2.5f);
    EXPECT_DOUBLE_EQ(grid.GetVolume(), 4.5);
}

TEST(cmMeshModelAnalysis, BallOffsetOfRadiusZeroIsAnExactCopy)
{
    auto grid = gridtest::MakeRandomGrid(13, 9, 7);
    grid->SetOrigin(2.5f, -1.0f, 0.75f);
    for (double radius : {0.0, -1.0}) {
        auto copy = grid->CreateBallOffset(radius, nullptr);
        ASSERT_TRUE(copy);
        EXPECT_EQ(Cells(*copy), Cells(*grid));
        EXPECT_EQ(copy->GetOriginX(), 2.5f);
        EXPECT_EQ(copy->GetZBase(), 0.75f);
    }
}

TEST(cmMeshModelAnalysis, BallOffsetRaisesAFlatReliefAndReachesIntoHoles)
{
    // Height 0 on the middle 4 x 4 of an 8 x 8 grid, radius 1 at cell 1: the kernel has R = 1.
    auto grid = Block(8, 8, 2, 2, 5, 5, 0.0f);
    auto offset = grid->CreateBallOffset(1.0, nullptr);
    ASSERT_TRUE(offset);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const bool inside = c >= 2 && c <= 5 && r >= 2 && r <= 5;
            const bool beside =
                !inside && c >= 1 && c <= 6 && r >= 1 && r <= 6 && ((c >= 2 && c <= 5) || (r >= 2 && r <= 5));
            // Inside: the ball's top, 1. A hole one cell off the side: the kernel's rim, 0.
            // Diagonal corners and cells further out: out of reach.
            const float expected = inside ? 1.0f : beside ? 0.0f : N;
            EXPECT_EQ(offset->Get(c, r), expected) << c << "," << r;
        }
}

TEST(cmMeshModelAnalysis, BallOffsetMatchesItsDefinitionCellByCell)
{
    // Large enough to run its rows on several threads; each cell against the serial oracle.
    auto grid = gridtest::MakeRandomGrid(90, 70, 11);
    grid->SetRealSize(9.0f, 7.0f); // cell 0.1
    auto offset = grid->CreateBallOffset(0.33, nullptr);
    ASSERT_TRUE(offset);
    for (int r = 0; r < 70; ++r)
        for (int c = 0; c < 90; ++c)
            ASSERT_EQ(offset->Get(c, r), BallOracle(*grid, 0.33, c, r)) << c << "," << r;

    // Only the first thread reports rows, so whether it reaches a row first is the schedule's
    // choice: the cancel is answered to the start (0 %). The slope map shows the row cancel.
    progresstest::CancelAfter cancel(1);
    EXPECT_FALSE(grid->CreateBallOffset(0.33, &cancel));
}

TEST(cmMeshModelAnalysis, AWidenedBallOffsetRaisesByTheRadiusWithinTheWideningThenFallsAsTheBall)
{
    // One cell of height 2 amid holes, cells of 0.1 x 0.2: within the widening the full radius,
    // beyond it the ball's fall, out of reach past radius + widening; X and Y at their own sizes.
    auto grid = Block(21, 11, 10, 5, 10, 5, 2.0f);
    grid->SetRealSize(2.1f, 2.2f);
    const double radius = 0.3, widening = 0.25;
    auto grown = grid->CreateWidenedBallOffset(radius, widening, nullptr);
    ASSERT_TRUE(grown);
    const double sizeX = grid->GetCellSizeX(), sizeY = grid->GetCellSizeY();
    int full = 0, falling = 0;
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 21; ++c) {
            const double d = std::hypot(sizeX * (c - 10), sizeY * (r - 5));
            float expected = N;
            if (d <= widening) {
                expected = 2.0f + static_cast<float>(radius);
                ++full;
            } else if (d <= radius + widening) {
                expected = static_cast<float>(std::sqrt(radius * radius - (d - widening) * (d - widening))) + 2.0f;
                ++falling;
            }
            EXPECT_EQ(grown->Get(c, r), expected) << c << "," << r;
        }
    EXPECT_EQ(full, 11);    // the cell, two either side along X, one along Y and the four diagonals
    EXPECT_GT(falling, 10); // a ring around them

    // Nothing to grow by: an exact copy; a negative length: none.
    auto random = gridtest::MakeRandomGrid(13, 9, 7);
    auto copy = random->CreateWidenedBallOffset(0.0, 0.0, nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Cells(*copy), Cells(*random));
    EXPECT_FALSE(random->CreateWidenedBallOffset(-0.1, 0.0, nullptr));
    EXPECT_FALSE(random->CreateWidenedBallOffset(0.1, -0.1, nullptr));
}

TEST(cmMeshModelAnalysis, KeepEnclosedRegions)
{
    // A raised band along the left edge encloses nothing: refused, nothing changes.
    auto band = Block(8, 8, 0, 0, 2, 7, 5.0f, 0.0f);
    const auto before = Cells(*band);
    EXPECT_FALSE(band->KeepEnclosedRegions(1.0f, -7.0f));
    EXPECT_EQ(Cells(*band), before);

    // A 4 x 4 island (16 cells) off the border stays; the rest takes the value.
    auto island = Block(8, 8, 2, 2, 5, 5, 5.0f, 0.0f);
    island->SetHeight(0, 0, 5.0f); // raised but on the border: given up
    ASSERT_TRUE(island->KeepEnclosedRegions(1.0f, -7.0f));
    EXPECT_EQ(island->Get(3, 3), 5.0f);
    EXPECT_EQ(island->Get(0, 0), -7.0f);
    EXPECT_EQ(island->Get(7, 7), -7.0f);

    // Nine enclosed cells are too few.
    auto small = Block(7, 7, 2, 2, 4, 4, 5.0f, 0.0f);
    EXPECT_FALSE(small->KeepEnclosedRegions(1.0f, -7.0f));
}

TEST(cmMeshModelAnalysis, RemoveBackgroundKeepsEnclosedFlats)
{
    // Ground at 0 around a wall of 5 (columns and rows 2..7) with a pocket at 0 inside (4..5).
    auto grid = Block(10, 10, 2, 2, 7, 7, 5.0f, 0.0f);
    for (int r = 4; r <= 5; ++r)
        for (int c = 4; c <= 5; ++c)
            grid->SetHeight(c, r, 0.0f);
    grid->SetHeight(0, 9, N);
    ASSERT_TRUE(grid->RemoveBackground(0.0f, N, 0.01f));
    EXPECT_EQ(grid->Get(0, 0), N);
    EXPECT_EQ(grid->Get(9, 1), N);
    EXPECT_EQ(grid->Get(0, 9), N);
    EXPECT_EQ(grid->Get(2, 2), 5.0f);
    EXPECT_EQ(grid->Get(4, 4), 0.0f); // the pocket stays
}

TEST(cmMeshModelAnalysis, RemoveRegionAt)
{
    // Two islands of 4 x 4 on ground 0.
    auto twoIslands = [] {
        auto grid = Block(12, 8, 1, 2, 4, 5, 5.0f, 0.0f);
        for (int r = 2; r <= 5; ++r)
            for (int c = 7; c <= 10; ++c)
                grid->SetHeight(c, r, 3.0f);
        return grid;
    };
    auto grid = twoIslands();
    const auto before = Cells(*grid);
    EXPECT_FALSE(grid->RemoveRegionAt(1.0f, N, gePoint2(0.5, 0.5), false)); // ground, not raised
    EXPECT_FALSE(grid->RemoveRegionAt(1.0f, N, gePoint2(-3, 3), false));    // off the grid
    EXPECT_EQ(Cells(*grid), before);

    ASSERT_TRUE(grid->RemoveRegionAt(1.0f, N, gePoint2(2.2, 3.7), false));
    EXPECT_EQ(grid->Get(2, 3), N);
    EXPECT_EQ(grid->Get(0, 0), N); // the ground goes with it
    EXPECT_EQ(grid->Get(8, 3), 3.0f);

    // Removing the second island too would leave nothing raised: refused.
    EXPECT_FALSE(grid->RemoveRegionAt(1.0f, N, gePoint2(8.5, 3.5), false));

    // A picked region touching the border hands over to KeepEnclosedRegions with useEnclosed.
    auto edge = twoIslands();
    for (int c = 0; c <= 4; ++c)
        edge->SetHeight(c, 0, 5.0f), edge->SetHeight(c, 1, 5.0f);
    ASSERT_TRUE(edge->RemoveRegionAt(1.0f, N, gePoint2(2.5, 0.5), true));
    EXPECT_EQ(edge->Get(2, 3), N); // gone with the border region
    EXPECT_EQ(edge->Get(8, 3), 3.0f);
}

TEST(cmMeshModelAnalysis, OutlinesOfTheCellsWithData)
{
    EXPECT_FALSE(MakeGrid(6, 6)->CreateOutline(nullptr));
    EXPECT_FALSE(cmMeshModel().CreateOutline(nullptr));

    // A ring of cells 1..6 with a hole 3..4, cell size 0.5 from (10, 20).
    auto ring = Block(8, 8, 1, 1, 6, 6, 2.0f);
    for (int r = 3; r <= 4; ++r)
        for (int c = 3; c <= 4; ++c)
            ring->SetHeight(c, r, N);
    ring->SetRealSize(4.0f, 4.0f);
    ring->SetOrigin(10.0f, 20.0f, 0.0f);
    auto outline = ring->CreateOutline(nullptr);
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->GetCount(), 2);
    const kdContour* outer = outline->FirstContour();
    const kdContour* hole = outline->LastContour();
    if (outer->GetArea() < hole->GetArea())
        std::swap(outer, hole);
    EXPECT_TRUE(outer->IsClosed());
    EXPECT_EQ(outer->GetSpanCount(), 4);
    EXPECT_NEAR(outer->GetSignedArea(), 9.0, 1e-9); // 6 x 6 cells of 0.25, anticlockwise
    EXPECT_NEAR(hole->GetSignedArea(), -1.0, 1e-9);
    const geBox2 box = outer->GetBounds();
    EXPECT_NEAR(box.min.x, 10.5, 1e-9);
    EXPECT_NEAR(box.max.y, 23.5, 1e-9);

    // Two pairs of cells touching only at a corner are two regions; a lone cell encloses less
    // than the outline's minimum area of 2 and is left out.
    auto diagonal = MakeGrid(7, 4);
    diagonal->SetHeight(1, 1, 1.0f);
    diagonal->SetHeight(2, 1, 1.0f);
    diagonal->SetHeight(3, 2, 1.0f);
    diagonal->SetHeight(4, 2, 1.0f);
    diagonal->SetHeight(6, 0, 1.0f);
    auto pair = diagonal->CreateOutline(nullptr);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->GetCount(), 2);

    progresstest::CancelAfter cancel(1);
    EXPECT_FALSE(ring->CreateOutline(&cancel));
}

TEST(cmMeshModelAnalysis, OutlineAboveAHeightAtHalfACell)
{
    // A plateau of 4 on cells 2..5 of a 0-ground grid with Z base 1: the real-world level 3 is
    // stored level 2, met by the plateau and the interpolated slopes half way down.
    auto grid = Block(8, 8, 2, 2, 5, 5, 4.0f, 0.0f);
    grid->SetOrigin(0.0f, 0.0f, 1.0f);
    auto outline = grid->CreateOutlineAbove(3.0f, nullptr);
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->GetCount(), 1);
    const geBox2 box = outline->FirstContour()->GetBounds();
    EXPECT_NEAR(box.min.x, 1.5, 1e-9);
    EXPECT_NEAR(box.max.x, 6.0, 1e-9);
    EXPECT_FALSE(grid->CreateOutlineAbove(6.0f, nullptr)); // above everything
    EXPECT_FALSE(grid->TraceOutline(nullptr, 1.0, 2.0, nullptr));
}

namespace {

// A tracer that answers one square boundary of the image's 0..2 square and notes what it was asked.
class FakeTracer : public cmOutlineTracer {
public:
    void SetTraceCornerLimit(double limit) override { cornerLimit = limit; }
    bool TraceColour(const imgIndexedImage&, int index, double minimumArea, utProgressBar*,
                     std::vector<cmTracedBoundary>& boundaries) override
    {
        tracedIndex = index;
        tracedMinimum = minimumArea;
        boundaries = {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
        return true;
    }
    std::unique_ptr<kdContour> FitBoundary(const cmTracedBoundary& boundary) override
    {
        ++fitted;
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D(boundary.front());
        for (size_t i = 1; i < boundary.size(); ++i)
            contour->LineTo2D(boundary[i]);
        contour->LineTo2D(boundary.front());
        return contour;
    }
    double cornerLimit = 0;
    int tracedIndex = -1;
    double tracedMinimum = -1;
    int fitted = 0;
};

} // namespace

TEST(cmMeshModelAnalysis, OutlinesGoThroughTheInstalledTracer)
{
    auto grid = Block(4, 4, 1, 1, 2, 2, 1.0f);
    grid->SetRealSize(8.0f, 8.0f); // cells of 2
    grid->SetOrigin(100.0f, 50.0f, 0.0f);
    FakeTracer fake;
    {
        testsupport::ScopedOutlineTracer scope(&fake);
        auto outline = grid->CreateOutline(nullptr);
        ASSERT_TRUE(outline);
        ASSERT_EQ(outline->GetCount(), 1);
        EXPECT_EQ(fake.tracedIndex, 1);
        EXPECT_EQ(fake.tracedMinimum, 2);
        EXPECT_EQ(fake.cornerLimit, 1.0);
        EXPECT_EQ(fake.fitted, 1);
        // The image has a pixel a cell, so the fake's 2 x 2 pixels are two cells of 2 each way.
        const geBox2 box = outline->FirstContour()->GetBounds();
        EXPECT_NEAR(box.min.x, 100.0, 1e-9);
        EXPECT_NEAR(box.min.y, 50.0, 1e-9);
        EXPECT_NEAR(box.max.x, 104.0, 1e-9);
        EXPECT_NEAR(box.max.y, 54.0, 1e-9);
    }
    // The plain tracer again: the raised 2 x 2 cells, not the fake's square.
    auto plain = grid->CreateOutline(nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(fake.fitted, 1);
    EXPECT_NEAR(plain->FirstContour()->GetBounds().min.x, 102.0, 1e-9);
}
