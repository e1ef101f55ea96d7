// A relief padded by margins around a grid: whole cells added or cut on each side, the new
// cells at the fill height, the old ones where they were in the world.
#include "components/rlfDrawableRelief.h"

#include <gtest/gtest.h>

#include "components/tests/GridFixtures.h"

using gridtest::MakeRandomGrid;
using gridtest::N;

namespace {

// Every cell of the padded relief against the source at the same world position.
void ExpectSameWorld(const cmMeshModel& source, const cmMeshModel& padded, float fill)
{
    for (int r = 0; r < padded.GetRows(); ++r)
        for (int c = 0; c < padded.GetColumns(); ++c) {
            const gePoint2 at = padded.CellToWorld(c, r);
            const int sc = static_cast<int>(std::lround((at.x - source.GetOriginX()) / source.GetCellSizeX()));
            const int sr = static_cast<int>(std::lround((at.y - source.GetOriginY()) / source.GetCellSizeY()));
            const float expected = source.PointIsOnModel(sc, sr) ? source.Get(sc, sr) : fill;
            ASSERT_EQ(padded.Get(c, r), expected) << c << ", " << r;
        }
}

} // namespace

TEST(rlfDrawableRelief, CreatePaddedReliefAddsAndCutsWholeCells)
{
    auto grid = MakeRandomGrid(20, 16, 7);
    grid->SetOrigin(10.0f, -4.0f, 2.0f);
    struct Case {
        double left, right, bottom, top;
        int columns, rows;
    };
    // Cell size 1: margins round to the nearest whole cell.
    const Case cases[] = {
        {5, 5, 5, 5, 30, 26},
        {2.4, 2.6, 0, 1.49, 25, 17},
        {-3, 1, -2, -4, 18, 10},
        {0, 0, 0, 0, 20, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        std::unique_ptr<rlfDrawableRelief> padded =
            rlfDrawableRelief::CreatePaddedRelief(*grid, c.left, c.right, c.bottom, c.top, 5.0f);
        ASSERT_NE(padded, nullptr);
        EXPECT_EQ(padded->GetColumns(), c.columns);
        EXPECT_EQ(padded->GetRows(), c.rows);
        EXPECT_EQ(padded->GetZBase(), 2.0f);
        EXPECT_FLOAT_EQ(padded->GetCellSizeX(), 1.0f);
        EXPECT_FLOAT_EQ(padded->GetOriginX(), 10.0f - static_cast<float>(std::lround(c.left)));
        // The fill height is a world Z: stored less the Z base. Holes stay holes.
        ExpectSameWorld(*grid, *padded, 3.0f);
    }
}

TEST(rlfDrawableRelief, CreatePaddedReliefRefusesNineCellsOrFewer)
{
    auto grid = MakeRandomGrid(12, 12, 3);
    EXPECT_EQ(rlfDrawableRelief::CreatePaddedRelief(*grid, -2, -1, 0, 0, 0.0f), nullptr); // 9 columns
    EXPECT_NE(rlfDrawableRelief::CreatePaddedRelief(*grid, -2, 0, 0, 0, 0.0f), nullptr);  // 10
    EXPECT_EQ(rlfDrawableRelief::CreatePaddedRelief(*grid, 0, 0, -20, 0, 0.0f), nullptr);
    EXPECT_EQ(rlfDrawableRelief::CreatePaddedRelief(cmMeshModel(), 5, 5, 5, 5, 0.0f), nullptr);
    (void)N;
}
