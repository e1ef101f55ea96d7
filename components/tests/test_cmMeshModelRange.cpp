#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "components/cmMeshModel.h"
#include "components/tests/GridFixtures.h"

using gridtest::MakeGrid;
using gridtest::MakeRandomGrid;
using gridtest::N;

namespace {

// The range written out cell by cell: NoValue and NaN left out; false when nothing is left.
bool PlainRange(const cmMeshModel& grid, int left, int bottom, int right, int top, float& lo, float& hi)
{
    lo = INFINITY;
    hi = -INFINITY;
    for (int r = bottom; r <= top; ++r)
        for (int c = left; c <= right; ++c) {
            const float v = grid.Get(c, r);
            if (v != N && !std::isnan(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    return lo <= hi;
}

} // namespace

// The range is scanned several cells a step: the lowest and highest cell, a NaN and the holes
// are found wherever they lie in a row, in the steps or in the cells left over at a row's end,
// and in a rectangle that starts and ends inside a step.
TEST(cmMeshModelRange, ScansFindEveryExtremeWhereverItLies)
{
    for (int columns : {1, 3, 7, 8, 9, 15, 16, 17, 31}) {
        for (int at = 0; at < columns; ++at) {
            auto grid = MakeRandomGrid(columns, 3, uint32_t(columns * 100 + at));
            grid->SetHeight(at, 1, 50.0f);
            grid->SetHeight(columns - 1 - at, 2, -9.0f);
            float lo = 0, hi = 0, plainLo = 0, plainHi = 0;
            ASSERT_TRUE(grid->GetTrueMinMaxZ(lo, hi));
            ASSERT_TRUE(PlainRange(*grid, 0, 0, columns - 1, 2, plainLo, plainHi));
            EXPECT_EQ(lo, std::min(plainLo, 0.0f)) << columns << " columns, at " << at;
            EXPECT_EQ(hi, 50.0f) << columns << " columns, at " << at;

            const int left = std::min(at, columns - 1), right = columns - 1 - at / 2;
            if (right >= left && PlainRange(*grid, left, 0, right, 2, plainLo, plainHi)) {
                ASSERT_TRUE(grid->GetMinMaxZ(lo, hi, cmCellRect{left, 2, right, 0}));
                EXPECT_EQ(lo, std::min(plainLo, 0.0f)) << columns << ": " << left << ".." << right;
                EXPECT_EQ(hi, plainHi) << columns << ": " << left << ".." << right;
            }

            // A NaN is left out of the range, and CheckValid repairs it wherever it lies.
            grid->SetHeight(at, 0, std::nanf(""));
            ASSERT_TRUE(grid->GetTrueMinMaxZ(lo, hi));
            EXPECT_EQ(hi, 50.0f);
            EXPECT_FALSE(grid->CheckValid()) << columns << " columns, NaN at " << at;
            EXPECT_EQ(grid->Get(at, 0), N);
            EXPECT_TRUE(grid->CheckValid());
            ASSERT_TRUE(grid->GetMinMaxZ(lo, hi));
            ASSERT_TRUE(PlainRange(*grid, 0, 0, columns - 1, 2, plainLo, plainHi));
            EXPECT_EQ(lo, plainLo) << "CheckValid keeps the true lowest height";
            EXPECT_EQ(hi, plainHi);
        }
    }
    // A row of holes only, and a grid large enough to be shared out among threads.
    float lo = 7, hi = 7;
    EXPECT_FALSE(MakeGrid(19, 2)->GetTrueMinMaxZ(lo, hi));
    auto big = MakeRandomGrid(1001, 300, 5);
    big->SetHeight(1000, 299, std::nanf(""));
    float plainLo = 0, plainHi = 0;
    ASSERT_TRUE(PlainRange(*big, 0, 0, 1000, 299, plainLo, plainHi));
    EXPECT_FALSE(big->CheckValid());
    EXPECT_TRUE(big->CheckValid());
    ASSERT_TRUE(big->GetMinMaxZ(lo, hi));
    EXPECT_EQ(lo, plainLo);
    EXPECT_EQ(hi, plainHi);
}
