#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "components/cmCellLanes.h"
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

// After a check, the whole grid's range comes from the check's pass while nothing writes the
// cells: it must be the range a scan finds, on awkward cells, and a write must bring the scan
// back. ForgetRange drops the cached range but keeps the check.
TEST(cmMeshModelRange, TheCheckedRangeIsTheScannedOne)
{
    const float nan = std::nanf("");
    const std::vector<std::vector<float>> cases = {
        {N, N, N, N},               // no height
        {nan, N, nan, N},           // NaN and holes only
        {-0.0f, N, -0.0f, N},       // -0 only
        {0.0f, -0.0f, 3.0f, N},     // both zeros
        {INFINITY, -2.0f, N, 1.0f}, // an infinity
        {-INFINITY, nan, 5.0f, N},  // the other, beside a NaN
        {7.5f, 8.0f, 9.0f, 10.0f},  // all above 0: the minimum is reported as 0
        {-3.0f, -1.0f, nan, -2.0f}, // all below 0
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        auto checked = MakeGrid(2, 2, cases[k]);
        auto scanned = MakeGrid(2, 2, cases[k]);
        checked->CheckValid();
        scanned->CheckValid();
        scanned->InvalidateMinMax(); // the mark goes: a scan
        float lo = 1, hi = 1, plainLo = 2, plainHi = 2;
        const bool found = scanned->GetTrueMinMaxZ(plainLo, plainHi);
        ASSERT_EQ(checked->GetTrueMinMaxZ(lo, hi), found);
        if (found) {
            EXPECT_EQ(std::signbit(lo), std::signbit(plainLo));
            EXPECT_EQ(lo, plainLo);
            EXPECT_EQ(hi, plainHi);
        } else {
            EXPECT_EQ(lo, 1.0f); // untouched
        }
        checked->ForgetRange();
        float cachedLo = 3, cachedHi = 3, scannedLo = 4, scannedHi = 4;
        ASSERT_EQ(checked->GetMinMaxZ(cachedLo, cachedHi), scanned->GetMinMaxZ(scannedLo, scannedHi));
        EXPECT_EQ(cachedLo, scannedLo);
        EXPECT_EQ(cachedHi, scannedHi);

        // A write takes the check's record away.
        checked->SetHeight(1, 1, 40.0f);
        checked->InvalidateMinMax();
        ASSERT_TRUE(checked->GetTrueMinMaxZ(lo, hi));
        ASSERT_TRUE(PlainRange(*checked, 0, 0, 1, 1, plainLo, plainHi));
        EXPECT_EQ(hi, plainHi);
        checked->CheckValid();
        checked->GetData()[0] = -60.0f; // written through the cells handed out
        ASSERT_TRUE(checked->GetTrueMinMaxZ(lo, hi));
        ASSERT_TRUE(PlainRange(*checked, 0, 0, 1, 1, plainLo, plainHi));
        EXPECT_EQ(lo, plainLo);
    }
}

// The scan's AVX2 build (where the processor has it) against its baseline build: the same range
// to the bit, +0 against -0 as well, over rows whose lengths leave cells over after the steps,
// with NaN among them or not; and the same check after.
TEST(cmMeshModelRange, EitherBuildOfTheScanFindsTheSameRangeToTheBit)
{
    const float nan = std::nanf("");
    // Kinds of cells: zeros that are the lowest, zeros that are the highest, every extreme, NaN.
    const std::vector<std::vector<float>> kinds = {{N, 0.0f, -0.0f, 1.5f},
                                                   {N, 0.0f, -0.0f, -2.0f},
                                                   {N, 0.0f, -0.0f, 1.5f, -2.0f, INFINITY, -INFINITY, 1e38f},
                                                   {N, 0.0f, -0.0f, 1.5f, nan},
                                                   {nan, 0.0f, -0.0f, -2.0f}};
    uint32_t seed = 3;
    for (int columns : {7, 8, 9, 16, 23, 64, 70}) {
        for (int pattern = 0; pattern < 40; ++pattern) {
            const std::vector<float>& kind = kinds[pattern % kinds.size()];
            std::vector<float> cells(size_t(columns) * 2);
            for (float& cell : cells) {
                seed = seed * 1664525u + 1013904223u;
                cell = kind[(seed >> 16) % kind.size()];
            }
            uint32_t found[2][4] = {};
            bool valid[2] = {};
            for (const bool wide : {true, false}) {
                cmCellLanes::AllowWide(wide);
                auto grid = MakeGrid(columns, 2, cells);
                float lo = 11, hi = 11, checkedLo = 11, checkedHi = 11;
                grid->GetTrueMinMaxZ(lo, hi); // a scan over the NaN, if any
                valid[wide] = grid->CheckValid();
                grid->GetMinMaxZ(checkedLo, checkedHi);
                for (const auto& [i, v] : {std::pair{0, lo}, {1, hi}, {2, checkedLo}, {3, checkedHi}})
                    found[wide][i] = std::bit_cast<uint32_t>(v);
            }
            cmCellLanes::AllowWide(true);
            EXPECT_EQ(valid[0], valid[1]) << columns << " columns, pattern " << pattern;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(found[0][i], found[1][i]) << columns << " columns, pattern " << pattern << ", value " << i;
        }
    }
}

// A grid made at one value is that value in every cell, bit for bit: +0 from memory had zeroed,
// -0 and any other value written.
TEST(cmMeshModelRange, AGridMadeAtAValueHoldsItEverywhere)
{
    for (float value : {0.0f, -0.0f, 2.5f, N, -INFINITY}) {
        SCOPED_TRACE(value);
        for (auto [columns, rows] : {std::pair{3, 2}, std::pair{1024, 1024}}) {
            cmMeshModel grid;
            ASSERT_TRUE(grid.InitialiseFilled(columns, rows, columns * 2.0, rows * 2.0, value));
            EXPECT_EQ(grid.GetCellSizeX(), 2.0f);
            const float* cells = grid.GetData();
            EXPECT_TRUE(std::all_of(cells, cells + grid.GetCellCount(), [&](float h) {
                return std::memcmp(&h, &value, sizeof h) == 0;
            })) << columns;
        }
    }
    cmMeshModel none;
    EXPECT_FALSE(none.InitialiseFilled(0, 5, 1.0, 1.0, 0.0f));
    EXPECT_TRUE(none.IsEmpty());
}
