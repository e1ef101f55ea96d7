#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "components/cmMeshModel.h"
#include "components/tests/GridFixtures.h"
#include "foundation/ge/geBox.h"

using gridtest::Cells;
using gridtest::MakeGrid;
using gridtest::MakeRandomGrid;
using gridtest::N;

namespace {

float Lerp(float a, float b, float t) { return gridtest::EdgeRuleLerp(a, b, t); }

} // namespace

TEST(cmMeshModel, ConstructionSizesTheGridAndItsCells)
{
    cmMeshModel empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetMemorySize(), 52);

    // Widths of 0 or less are taken as the counts: cell size 1.
    cmMeshModel counted(4, 3, 0.0, -1.0);
    EXPECT_EQ(counted.GetRealWidth(), 4.0f);
    EXPECT_EQ(counted.GetCellSizeY(), 1.0f);
    EXPECT_EQ(counted.Get(3, 2), N);
    EXPECT_EQ(counted.GetMemorySize(), 4 * 12 + 52);

    // A box 2.3 wide at cell size 0.1 gets 23 columns; 0.5 high gets the minimum of 10 rows of 0.1.
    cmMeshModel boxed(geBox2({1.0, 2.0}, {3.3, 2.5}), 0.1f);
    EXPECT_EQ(boxed.GetColumns(), 23);
    EXPECT_EQ(boxed.GetRows(), 10);
    EXPECT_FLOAT_EQ(boxed.GetRealHeight(), 1.0f);
    EXPECT_EQ(boxed.GetOriginX(), 1.0f);
    EXPECT_TRUE(cmMeshModel(geBox2(), 0.1f).IsEmpty());
    EXPECT_TRUE(cmMeshModel(geBox2({0, 0}, {1, 1}), 0.0f).IsEmpty());

    EXPECT_FALSE(cmMeshModel(0, 5, 1.0, 1.0).Initialise(0, 5, 1.0, 1.0));
    cmMeshModel failed(5, 5, 1.0, 1.0);
    EXPECT_FALSE(failed.Initialise(-1, 5, 1.0, 1.0));
    EXPECT_TRUE(failed.IsEmpty());
    EXPECT_EQ(failed.GetColumns(), 0);
}

// A grid made over a donor's cells is the grid Initialise makes; a donor of another size gives
// nothing and keeps its heights.
TEST(cmMeshModel, InitialisingOverADonorsCellsGivesTheGridInitialiseMakes)
{
    cmMeshModel plain;
    ASSERT_TRUE(plain.Initialise(7, 5, 14.0, 0.0));
    auto donor = MakeRandomGrid(7, 5, 3);
    donor->SetOrigin(4.0f, 5.0f, 6.0f);
    const float* memory = donor->GetData();
    cmMeshModel made;
    ASSERT_TRUE(made.InitialiseWithCellsOf(*donor, 7, 5, 14.0, 0.0));
    EXPECT_EQ(made.GetData(), memory);
    EXPECT_EQ(Cells(made), Cells(plain));
    EXPECT_EQ(made.GetCellSizeX(), plain.GetCellSizeX());
    EXPECT_EQ(made.GetCellSizeY(), plain.GetCellSizeY());
    EXPECT_EQ(made.GetRealHeight(), plain.GetRealHeight());
    EXPECT_EQ(made.GetOriginX(), 0.0f);
    EXPECT_EQ(made.GetZBase(), 0.0f);
    EXPECT_TRUE(donor->IsEmpty());
    EXPECT_EQ(donor->GetColumns(), 0);

    auto other = MakeRandomGrid(6, 5, 4);
    const std::vector<float> kept = Cells(*other);
    cmMeshModel fresh;
    ASSERT_TRUE(fresh.InitialiseWithCellsOf(*other, 7, 5, 14.0, 0.0));
    EXPECT_EQ(Cells(fresh), Cells(plain));
    EXPECT_EQ(Cells(*other), kept);
}

TEST(cmMeshModel, FloorRuleGivesTheNextIndexJustBelowAnInteger)
{
    cmMeshModel grid(10, 10, 10.0, 10.0);
    struct Case {
        double x;
        int column;
    } cases[] = {{2.5, 2}, {3.0, 3}, {3.0 - 1e-7, 2}, {3.0 - 1e-8, 3}, {-0.5, -1}, {0.0, 0}, {1e300, INT_MAX}};
    for (const Case& c : cases) {
        int column, row;
        double fx, fy;
        grid.GetCellAndFraction(c.x, 0.0, column, row, fx, fy);
        EXPECT_EQ(column, c.column) << c.x;
        if (c.x < 1e10) {
            EXPECT_NEAR(fx, c.x - c.column, 1e-12) << c.x;
        }
    }

    int c0, r0, c1, r1;
    EXPECT_TRUE(grid.GetCellRange(geBox2({-3.0, 2.2}, {4.5, 30.0}), c0, r0, c1, r1));
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(r0, 2);
    EXPECT_EQ(c1, 4);
    EXPECT_EQ(r1, 9);
    EXPECT_FALSE(grid.GetCellRange(geBox2({10.0, 0.0}, {12.0, 1.0}), c0, r0, c1, r1));
    EXPECT_FALSE(grid.GetCellRange(geBox2(), c0, r0, c1, r1));

    cmCellRect rect{-2, 20, 3, 1};
    EXPECT_TRUE(grid.ClipCellRect(rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 9);
    cmCellRect beyond{10, 5, 12, 0};
    EXPECT_FALSE(grid.ClipCellRect(beyond));
}

TEST(cmMeshModel, SamplingFollowsTheEdgeRuleAndTheMeanOfBothOrders)
{
    // Origin (10, 20), cell size 0.5 x 2.
    auto grid = MakeGrid(3, 2, {1.0f, 2.0f, 4.0f, 3.0f, N, 0.0f});
    grid->SetRealSize(1.5f, 4.0f);
    grid->SetOrigin(10.0f, 20.0f, 0.0f);
    auto at = [&](double c, double r) { return grid->GetInterpolated(10.0 + 0.5 * c, 20.0 + 2.0 * r); };

    EXPECT_EQ(at(0, 0), 1.0f); // on a sample with data around
    EXPECT_EQ(at(1, 0), 2.0f); // next to the hole above: fraction 0 keeps the height
    EXPECT_EQ(at(0.5, 0), 1.5f);
    EXPECT_EQ(at(2.8, 0), 4.0f);                     // the strip after the last column takes its value
    EXPECT_EQ(grid->GetInterpolated(11.5, 20.0), N); // at origin + real width
    EXPECT_EQ(grid->GetInterpolated(9.99, 20.0), N); // below the origin
    EXPECT_EQ(at(0.5, 2.5), N);                      // beyond the last row's strip

    // A sample of 0 or below next to a hole is a hole.
    EXPECT_EQ(MakeGrid(2, 1, {0.0f, N})->GetInterpolated(0.0, 0.0), N);
    EXPECT_EQ(MakeGrid(2, 1, {-1.0f, N})->GetInterpolated(0.0, 0.0), N);
    EXPECT_EQ(MakeGrid(2, 1, {1.0f, N})->GetInterpolated(0.0, 0.0), 1.0f);

    // Only one order defined: that one is the result.
    auto corner = MakeGrid(2, 2, {N, N, 0.0f, 1.0f});
    const float xFirst = Lerp(Lerp(N, N, 0.5f), Lerp(0.0f, 1.0f, 0.5f), 0.97f);
    ASSERT_NE(xFirst, N);
    ASSERT_EQ(Lerp(Lerp(N, 0.0f, 0.97f), Lerp(N, 1.0f, 0.97f), 0.5f), N);
    EXPECT_EQ(corner->GetInterpolated(0.5, 0.97), xFirst);

    // Both orders defined but different: the mean, rounded once to single precision.
    const float a = Lerp(Lerp(1.0f, 2.0f, 0.02f), Lerp(3.0f, N, 0.02f), 0.5f);
    const float b = Lerp(Lerp(1.0f, 3.0f, 0.5f), Lerp(2.0f, N, 0.5f), 0.02f);
    ASSERT_NE(a, b);
    EXPECT_EQ(at(0.02, 0.5), static_cast<float>((double(a) + b) / 2));
    EXPECT_EQ(at(0.02, 0.5), 1.97f);

    // Reaching a hole from its far side: only a positive height above 1e-5 may fall to 0.
    EXPECT_EQ(at(0.97, 1), Lerp(3.0f, N, 0.97f));
    EXPECT_EQ(at(0.03, 1), 3.0f + 0.03f * (0.0f - 3.0f));
}

TEST(cmMeshModel, HeightRangeIsCachedClampedAndRepaired)
{
    auto grid = MakeGrid(3, 1, {2.0f, 5.0f, N});
    float lo = 1, hi = 1;
    EXPECT_TRUE(grid->GetMinMaxZ(lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 5.0f);
    EXPECT_TRUE(grid->GetTrueMinMaxZ(lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_TRUE(grid->CheckValid());
    EXPECT_TRUE(grid->GetMinMaxZ(lo, hi)); // from the cache CheckValid filled
    EXPECT_EQ(lo, 2.0f);
    EXPECT_EQ(hi, 5.0f);
    grid->SetHeight(2, 0, -1.0f); // every write forgets the cache
    EXPECT_TRUE(grid->GetMinMaxZ(lo, hi));
    EXPECT_EQ(lo, -1.0f);

    // A NaN cell is skipped by the range and repaired by CheckValid, which then reports it.
    grid->SetHeight(0, 0, std::nanf(""));
    EXPECT_TRUE(grid->GetMinMaxZ(lo, hi));
    EXPECT_EQ(hi, 5.0f);
    EXPECT_FALSE(grid->CheckValid());
    EXPECT_EQ(grid->Get(0, 0), N);
    EXPECT_TRUE(grid->CheckValid());

    auto holes = MakeGrid(2, 2);
    EXPECT_FALSE(holes->GetMinMaxZ(lo, hi));
    EXPECT_EQ(lo, N);
    EXPECT_EQ(hi, N);
    lo = hi = 7;
    EXPECT_FALSE(holes->GetTrueMinMaxZ(lo, hi));
    EXPECT_EQ(lo, 7.0f);

    // The rectangle form: inside the grid only, never cached.
    auto rect = MakeGrid(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(rect->GetMinMaxZ(lo, hi, cmCellRect{1, 1, 2, 1}));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 6.0f);
    EXPECT_TRUE(rect->GetMinMaxZ(lo, hi, cmCellRect{0, 0, 0, 0}));
    EXPECT_EQ(hi, 1.0f);
    lo = hi = 9;
    for (cmCellRect bad :
         {cmCellRect{-1, 1, 2, 0}, cmCellRect{0, 2, 2, 0}, cmCellRect{2, 1, 1, 0}, cmCellRect{0, 0, 2, 1}})
        EXPECT_FALSE(rect->GetMinMaxZ(lo, hi, bad));
    EXPECT_EQ(lo, 9.0f);
}

TEST(cmMeshModel, CombineReliefsByModeOnWorldHeightsInSinglePrecision)
{
    struct Case {
        cmCombineMode mode;
        float own, other, expected;
    };
    const cmCombineMode bogus = static_cast<cmCombineMode>(9);
    const Case cases[] = {
        {cmCombineMode::Add, 1.0f, 2.0f, 3.0f},
        {cmCombineMode::Add, N, 2.0f, 2.0f},
        {cmCombineMode::Add, 1.0f, N, 1.0f},
        {cmCombineMode::Subtract, 1.0f, 2.0f, -1.0f},
        {cmCombineMode::Subtract, N, 2.0f, -2.0f},
        {cmCombineMode::MergeHeighest, 1.0f, 2.0f, 2.0f},
        {cmCombineMode::MergeHeighest, 3.0f, 2.0f, 3.0f},
        {cmCombineMode::MergeHeighest, N, 2.0f, 2.0f},
        {cmCombineMode::MergeLowest, 1.0f, 2.0f, 1.0f},
        {cmCombineMode::MergeLowest, 3.0f, 2.0f, 2.0f},
        {cmCombineMode::MergeLowest, N, 2.0f, 2.0f},
        {cmCombineMode::Multiply, 1.5f, 2.0f, 3.0f},
        {cmCombineMode::Multiply, N, 2.0f, N},
        {cmCombineMode::Multiply, 1.5f, N, 1.5f},
        {cmCombineMode::Replace, 1.0f, 2.0f, 2.0f},
        {cmCombineMode::Replace, 1.0f, N, N},
        {cmCombineMode::Replace, N, 2.0f, 2.0f},
        {bogus, 1.0f, 2.0f, 1.0f},
        {bogus, N, 2.0f, N},
    };
    for (const Case& c : cases) {
        auto own = MakeGrid(1, 1, {c.own});
        auto other = MakeGrid(1, 1, {c.other});
        ASSERT_TRUE(own->CombineReliefs(other.get(), c.mode));
        EXPECT_EQ(own->Get(0, 0), c.expected) << int(c.mode) << " " << c.own << " " << c.other;
    }

    // World heights: the other grid's base is added, the result stored relative to this grid's,
    // each step rounded to float (0.1 + 0.2 in float, not in double).
    auto own = MakeGrid(2, 1, {0.1f, N});
    own->SetOrigin(0, 0, 100.0f);
    auto other = MakeGrid(2, 1, {0.2f, 0.3f});
    other->SetOrigin(0, 0, 50.0f);
    ASSERT_TRUE(own->CombineReliefs(other.get(), cmCombineMode::Add));
    const float world = (0.1f + 100.0f) + (0.2f + 50.0f);
    EXPECT_EQ(own->Get(0, 0), world - 100.0f);
    EXPECT_EQ(own->Get(1, 0), (0.3f + 50.0f) - 100.0f);
    // A kept cell goes through the same round trip.
    auto kept = MakeGrid(1, 1, {0.1f});
    kept->SetOrigin(0, 0, 1000.0f);
    auto hole = MakeGrid(1, 1, {N});
    ASSERT_TRUE(kept->CombineReliefs(hole.get(), cmCombineMode::Add));
    EXPECT_EQ(kept->Get(0, 0), (0.1f + 1000.0f) - 1000.0f);
    EXPECT_NE(kept->Get(0, 0), 0.1f);

    EXPECT_FALSE(own->CombineReliefs(nullptr, cmCombineMode::Add));
    EXPECT_FALSE(own->CombineReliefs(MakeGrid(1, 2).get(), cmCombineMode::Add));
}

// Replacing by a base and combining another in one pass leaves every cell as the two passes do,
// bit for bit, with three different Z bases, holes on either side and every mode.
TEST(cmMeshModel, CombiningABaseAndAnotherInOnePassIsTheTwoPasses)
{
    const std::vector<float> base{0.1f, N, 2.5f, N, -1.25f, 7.0f};
    const std::vector<float> other{0.2f, 0.3f, N, N, 3.0f, -0.7f};
    for (int m = 0; m <= 6; ++m) {
        const auto mode = static_cast<cmCombineMode>(m);
        auto b = MakeGrid(6, 1, base);
        b->SetOrigin(0, 0, 33.3f);
        auto o = MakeGrid(6, 1, other);
        o->SetOrigin(0, 0, -12.1f);
        auto twoPasses = MakeGrid(6, 1, {9, 9, 9, 9, 9, 9});
        twoPasses->SetOrigin(0, 0, 100.7f);
        auto onePass = twoPasses->Clone(true);
        ASSERT_TRUE(twoPasses->CombineReliefs(b.get(), cmCombineMode::Replace));
        ASSERT_TRUE(twoPasses->CombineReliefs(o.get(), mode));
        ASSERT_TRUE(onePass->CombineReliefs(b.get(), o.get(), mode));
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(std::bit_cast<uint32_t>(onePass->Get(c, 0)), std::bit_cast<uint32_t>(twoPasses->Get(c, 0)))
                << "mode " << m << " cell " << c;
    }
    auto own = MakeGrid(2, 1, {1, 2});
    EXPECT_FALSE(own->CombineReliefs(MakeGrid(2, 1).get(), nullptr, cmCombineMode::Add));
    EXPECT_FALSE(own->CombineReliefs(MakeGrid(2, 1).get(), MakeGrid(1, 1).get(), cmCombineMode::Add));
    EXPECT_FALSE(own->CombineReliefs(MakeGrid(1, 2).get(), MakeGrid(2, 1).get(), cmCombineMode::Add));
    EXPECT_EQ(own->Get(1, 0), 2.0f);
}

TEST(cmMeshModel, WholeGridArithmeticSkipsHoles)
{
    auto grid = MakeGrid(4, 1, {1.0f, N, 3.0f, -2.0f});
    grid->Add(1.0f);
    grid->Multiply(2.0f);
    EXPECT_EQ(Cells(*grid), (std::vector<float>{4.0f, N, 8.0f, -2.0f}));
    grid->SetOrigin(0, 0, 10.0f);
    grid->MergeHeighest(15.0f, true, true); // real-world 15 is 5 above the base
    EXPECT_EQ(Cells(*grid), (std::vector<float>{5.0f, N, 8.0f, 5.0f}));
    grid->MergeLowest(6.0f, false, false);
    EXPECT_EQ(Cells(*grid), (std::vector<float>{5.0f, 6.0f, 6.0f, 5.0f}));
    EXPECT_TRUE(grid->ReplaceBelow(5.5f, N));
    EXPECT_EQ(Cells(*grid), (std::vector<float>{N, 6.0f, 6.0f, N}));
    EXPECT_FALSE(grid->ReplaceBelow(5.5f, N));
    EXPECT_FALSE(grid->SetLowest(0, 0, 1.0f)); // a hole is never lowered
    EXPECT_TRUE(grid->SetLowest(1, 0, 1.0f));
    EXPECT_FALSE(grid->SetLowest(1, 0, 1.0f));
    grid->ReplaceTransparentValues(0.0f);
    EXPECT_EQ(Cells(*grid), (std::vector<float>{0.0f, 1.0f, 6.0f, 0.0f}));
    grid->MakeValuesTransparent(6.0f);
    EXPECT_TRUE(grid->ColumnIsTransparent(2, N));
    EXPECT_FALSE(grid->ColumnIsTransparent(4, N));
    EXPECT_FALSE(grid->RowIsTransparent(0, N));
    EXPECT_FALSE(grid->IsTransparent());
    grid->Reset(N);
    EXPECT_TRUE(grid->IsTransparent());
    EXPECT_TRUE(cmMeshModel().IsTransparent());
}

TEST(cmMeshModel, BlendBetweenReliefs)
{
    auto a = MakeGrid(3, 1, {2.0f, N, 4.0f});
    a->SetOrigin(0, 0, 1.0f);
    auto b = MakeGrid(3, 1, {N, 0.5f, 6.0f});
    b->SetOrigin(0, 0, 2.0f);
    auto grid = MakeGrid(3, 1);
    grid->SetOrigin(0, 0, 0.5f);
    ASSERT_TRUE(grid->BlendBetweenReliefs(a.get(), b.get(), 0.0f));
    EXPECT_EQ(Cells(*grid), (std::vector<float>{2.5f, N, 4.5f}));
    ASSERT_TRUE(grid->BlendBetweenReliefs(a.get(), b.get(), 1.5f));
    EXPECT_EQ(Cells(*grid), (std::vector<float>{N, 2.0f, 7.5f}));
    // Between the ends on the stored values, bases aside.
    ASSERT_TRUE(grid->BlendBetweenReliefs(a.get(), b.get(), 0.25f));
    EXPECT_EQ(Cells(*grid), (std::vector<float>{0.75f * 2.0f, 0.25f * 0.5f, 4.0f + 0.25f * 2.0f}));
    // Fading in from a hole, a height below 1e-5 stays a hole.
    auto holes = MakeGrid(3, 1);
    auto tiny = MakeGrid(3, 1, {1.9e-5f, 2.1e-5f, N});
    ASSERT_TRUE(grid->BlendBetweenReliefs(holes.get(), tiny.get(), 0.5f));
    EXPECT_EQ(Cells(*grid), (std::vector<float>{N, 0.5f * 2.1e-5f, N}));
    EXPECT_FALSE(grid->BlendBetweenReliefs(a.get(), MakeGrid(2, 1).get(), 0.5f));
    EXPECT_FALSE(grid->BlendBetweenReliefs(a.get(), nullptr, 0.5f));
}

TEST(cmMeshModel, ConvertUnitsThereAndBackRestoresSizesAndHeights)
{
    auto grid = MakeGrid(2, 2, {1.0f, N, 2.5f, -3.0f});
    grid->SetOrigin(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(grid->CheckValid());
    grid->ConvertUnits(true);
    EXPECT_EQ(grid->GetRealWidth(), 2.0f * 25.4f);
    EXPECT_EQ(grid->Get(0, 1), 2.5f * 25.4f);
    EXPECT_EQ(grid->Get(1, 0), N);
    float lo, hi;
    ASSERT_TRUE(grid->GetMinMaxZ(lo, hi)); // the cached range scaled with the heights
    EXPECT_EQ(lo, -3.0f * 25.4f);
    EXPECT_EQ(hi, 2.5f * 25.4f);
    grid->ConvertUnits(false);
    EXPECT_NEAR(grid->GetRealWidth(), 2.0f, 1e-6);
    EXPECT_NEAR(grid->GetOriginY(), 2.0f, 1e-6);
    EXPECT_NEAR(grid->GetZBase(), 3.0f, 1e-6);
    EXPECT_NEAR(grid->Get(1, 1), -3.0f, 1e-6);
    EXPECT_EQ(grid->Get(1, 0), N);
}

TEST(cmMeshModel, TransposeAndRotateAboutTheCentre)
{
    // 3 x 2, cells named by value 10 c + r.
    auto grid = MakeGrid(3, 2, {0, 10, 20, 1, 11, 21});
    grid->SetRealSize(3.0f, 4.0f);
    grid->SetOrigin(1.0f, 1.0f, 7.0f);
    ASSERT_TRUE(grid->RotateClockwise90());
    ASSERT_EQ(grid->GetColumns(), 2);
    ASSERT_EQ(grid->GetRows(), 3);
    // Turned clockwise seen from above: the old top row (r = 1) becomes the left column.
    EXPECT_EQ(Cells(*grid), (std::vector<float>{20, 21, 10, 11, 0, 1}));
    EXPECT_EQ(grid->GetRealWidth(), 4.0f);
    EXPECT_EQ(grid->GetOriginX(), 0.5f); // centre (2.5, 3) kept
    EXPECT_EQ(grid->GetOriginY(), 1.5f);
    EXPECT_EQ(grid->GetZBase(), 7.0f);
    ASSERT_TRUE(grid->RotateCounterClockwise90());
    EXPECT_EQ(Cells(*grid), (std::vector<float>{0, 10, 20, 1, 11, 21}));
    EXPECT_EQ(grid->GetOriginX(), 1.0f);
    EXPECT_FALSE(cmMeshModel().TransposeXY());
}

TEST(cmMeshModel, CropAndSectionCopies)
{
    auto grid = MakeGrid(4, 3, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
    grid->SetRealSize(2.0f, 1.5f); // cell size 0.5
    grid->SetOrigin(10.0f, 20.0f, 5.0f);

    EXPECT_EQ(grid->CreateSectionCopy(1, 0, 1, 2), nullptr); // one column
    EXPECT_EQ(grid->CreateSectionCopy(0, 1, 3, 1), nullptr); // one row
    EXPECT_EQ(grid->CreateSectionCopy(2, 0, 4, 2), nullptr); // outside
    auto section = grid->CreateSectionCopy(1, 1, 3, 2);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(Cells(*section), (std::vector<float>{11, 12, 13, 21, 22, 23}));
    EXPECT_EQ(section->GetRealWidth(), 1.5f);
    EXPECT_EQ(section->GetOriginX(), 10.5f);
    EXPECT_EQ(section->GetOriginY(), 20.5f);
    EXPECT_EQ(section->GetZBase(), 5.0f);

    EXPECT_FALSE(grid->Crop(2, 0, 1, 2));
    EXPECT_FALSE(grid->Crop(0, 0, 4, 2));
    ASSERT_TRUE(grid->Crop(1, 0, 1, 2)); // a single column crops
    EXPECT_EQ(Cells(*grid), (std::vector<float>{1, 11, 21}));
    EXPECT_EQ(grid->GetRealWidth(), 0.5f);
    EXPECT_EQ(grid->GetOriginX(), 10.5f);
    EXPECT_EQ(grid->GetZBase(), 5.0f);
}

namespace {

// A grid that shows the check's mark, and whose sections are of its own class.
class MarkedGrid : public cmMeshModel {
public:
    using cmMeshModel::cmMeshModel;
    std::unique_ptr<cmMeshModel> CreateEmpty(int columns, int rows, double width, double height) const override
    {
        auto grid = std::make_unique<MarkedGrid>();
        if (!grid->Initialise(columns, rows, width, height))
            return nullptr;
        return grid;
    }
    bool Marked() const { return CellsCheckedSinceWritten(); }
};

std::unique_ptr<MarkedGrid> MakeAwkwardGrid(int columns, int rows, uint32_t seed)
{
    auto grid = std::make_unique<MarkedGrid>(columns, rows, columns, rows);
    std::unique_ptr<cmMeshModel> random = MakeRandomGrid(columns, rows, seed);
    float* cells = grid->GetData();
    std::copy_n(random->GetData(), grid->GetCellCount(), cells);
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), N,     0.0f};
    for (int64_t i = 0; i < grid->GetCellCount(); i += 5)
        cells[i] = odd[(i / 5) % 6];
    // Extremes in the first cell, outside most sections: a range cached over the whole grid
    // would be wrong for them.
    cells[0] = -1000.0f;
    grid->InvalidateMinMax();
    grid->SetRealSize(0.3f * columns, 0.7f * rows);
    grid->SetOrigin(10.3f, -4.1f, 2.5f);
    return grid;
}

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

} // namespace

// Taking a section out of a grid going away gives the copy's section bit for bit: cells, frame,
// range and the check's mark, the class too.
TEST(cmMeshModel, ATakenSectionIsTheSectionCopy)
{
    struct Case {
        int columns, rows;
        cmCellRect range; // left, top, right, bottom
    } cases[] = {
        {7, 5, {0, 4, 6, 0}},             // whole
        {7, 5, {2, 4, 6, 1}},             // the lower left cut off
        {7, 5, {1, 3, 5, 1}},             // inside
        {7, 5, {0, 2, 3, 0}},             // the first cells kept
        {7, 5, {0, 3, 6, 0}},             // every column, one row fewer
        {7, 5, {3, 4, 4, 0}},             // two columns
        {1200, 900, {5, 880, 1100, 7}},   // a block large enough to be mapped apart
        {1200, 900, {0, 899, 1199, 450}}, // the upper half
    };
    for (const Case& each : cases) {
        const cmCellRect& range = each.range;
        SCOPED_TRACE(::testing::Message() << each.columns << "x" << each.rows << " " << range.left << ","
                                          << range.bottom << " to " << range.right << "," << range.top);
        for (bool ranged : {false, true}) {
            SCOPED_TRACE(ranged);
            std::unique_ptr<MarkedGrid> kept = MakeAwkwardGrid(each.columns, each.rows, 7);
            std::unique_ptr<MarkedGrid> going = MakeAwkwardGrid(each.columns, each.rows, 7);
            float lo = 0, hi = 0;
            if (ranged) { // a cached range the taken section must not keep unless whole
                ASSERT_TRUE(kept->GetMinMaxZ(lo, hi));
                ASSERT_TRUE(going->GetMinMaxZ(lo, hi));
            }
            std::unique_ptr<cmMeshModel> copy =
                kept->CreateSectionCopy(range.left, range.bottom, range.right, range.top);
            std::unique_ptr<cmMeshModel> taken = going->TakeSection(range.left, range.bottom, range.right, range.top);
            ASSERT_TRUE(copy && taken);
            ASSERT_TRUE(dynamic_cast<MarkedGrid*>(taken.get()));
            ASSERT_EQ(taken->GetColumns(), copy->GetColumns());
            ASSERT_EQ(taken->GetRows(), copy->GetRows());
            EXPECT_EQ(std::memcmp(taken->GetData(), copy->GetData(), sizeof(float) * copy->GetCellCount()), 0);
            for (auto field : {&cmMeshModel::GetRealWidth, &cmMeshModel::GetRealHeight, &cmMeshModel::GetCellSizeX,
                               &cmMeshModel::GetCellSizeY, &cmMeshModel::GetOriginX, &cmMeshModel::GetOriginY,
                               &cmMeshModel::GetZBase})
                EXPECT_EQ(Bits(((*taken).*field)()), Bits(((*copy).*field)()));
            EXPECT_EQ(static_cast<MarkedGrid&>(*taken).Marked(), static_cast<MarkedGrid&>(*copy).Marked());
            float takenLo = 0, takenHi = 0, copyLo = 0, copyHi = 0;
            EXPECT_EQ(taken->GetMinMaxZ(takenLo, takenHi), copy->GetMinMaxZ(copyLo, copyHi));
            EXPECT_EQ(Bits(takenLo), Bits(copyLo));
            EXPECT_EQ(Bits(takenHi), Bits(copyHi));
            // The grid gone away holds one cell.
            EXPECT_EQ(going->GetCellCount(), 1);
        }
    }
    auto small = MakeGrid(3, 3);
    EXPECT_EQ(small->TakeSection(1, 0, 1, 2), nullptr); // one column
    EXPECT_EQ(small->TakeSection(0, 1, 3, 2), nullptr); // outside
    EXPECT_EQ(small->GetCellCount(), 9);
}

TEST(cmMeshModel, FindDataExtents)
{
    auto grid = MakeGrid(20, 20);
    int c0, r0, c1, r1, w, h;
    EXPECT_FALSE(grid->FindDataExtents(N, c0, r0, c1, r1, w, h, 0));
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(c1, 19);
    EXPECT_EQ(h, 20);
    grid->SetHeight(5, 5, 1.0f);
    EXPECT_TRUE(grid->FindDataExtents(N, c0, r0, c1, r1, w, h, 2));
    EXPECT_EQ(c0, 3);
    EXPECT_EQ(r0, 3);
    EXPECT_EQ(c1, 7);
    EXPECT_EQ(r1, 7);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 5);
    grid->SetHeight(19, 0, 1.0f);
    EXPECT_TRUE(grid->FindDataExtents(N, c0, r0, c1, r1, w, h, 1));
    EXPECT_EQ(c0, 4);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(c1, 19);
    EXPECT_EQ(r1, 6);
    // Within 1e-6 of the value counts as the value.
    auto flat = MakeGrid(3, 1, {2.0f, 2.0000005f, 2.0f});
    EXPECT_FALSE(flat->FindDataExtents(2.0f, c0, r0, c1, r1, w, h, 0));
}

TEST(cmMeshModel, SliceTiltAndArguments)
{
    auto grid = MakeGrid(4, 1, {1.0f, 3.0f, 6.0f, N});
    auto slice = grid->CreateSlice(2.0f, 5.0f, true);
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(Cells(*slice), (std::vector<float>{N, 1.0f, 3.0f, N}));
    slice = grid->CreateSlice(2.0f, 5.0f, false);
    EXPECT_EQ(slice->Get(0, 0), 0.0f);
    EXPECT_EQ(grid->CreateSlice(5.0f, 2.0f, false), nullptr);
    EXPECT_EQ(grid->CreateSlice(6.0f, 9.0f, false), nullptr);  // bottom not below the maximum
    EXPECT_EQ(grid->CreateSlice(-9.0f, 0.0f, false), nullptr); // top not above the reported minimum 0

    // Tilt about (1, 0, 0.5) rising towards +X: angle 90 tilts as 80.
    auto tilted = MakeGrid(4, 1, {0.0f, 0.0f, 0.0f, N});
    ASSERT_TRUE(tilted->TiltRelief(gePoint3(1.0, 0.0, 0.5), gePoint2(3.0, 0.0), 90.0));
    const double rise = std::sin(80.0 * geDegToRad);
    EXPECT_EQ(tilted->Get(0, 0), static_cast<float>(0.5 - rise));
    EXPECT_EQ(tilted->Get(1, 0), 0.5f);
    EXPECT_EQ(tilted->Get(2, 0), static_cast<float>(0.5 + rise));
    EXPECT_EQ(tilted->Get(3, 0), N);
    EXPECT_FALSE(tilted->TiltRelief(gePoint3(1.0, 0.0, 0.5), gePoint2(1.0, 1e-6), 10.0));
    EXPECT_FALSE(tilted->TiltRelief(gePoint3(1.0, 0.0, 0.5), gePoint2(3.0, 0.0), 0.0));
    EXPECT_FALSE(tilted->TiltRelief(gePoint3(1.0, 0.0, geUnset), gePoint2(3.0, 0.0), 10.0));
}

TEST(cmMeshModel, RenderTriangleDrawsCellCentresInside)
{
    auto grid = MakeGrid(4, 4);
    grid->SetOrigin(10.0f, 10.0f, 1.0f);
    // Outside the grid, and a vertical triangle: nothing drawn, still true.
    EXPECT_TRUE(grid->RenderTriangle({0, 0, 1}, {2, 0, 1}, {0, 2, 1}, true));
    EXPECT_TRUE(grid->RenderTriangle({10, 10, 0}, {14, 14, 0}, {12, 12, 5}, true));
    EXPECT_TRUE(grid->IsTransparent());

    // A sloping triangle over the lower left half: z = 1 + x (world), 0 + x above the base.
    ASSERT_TRUE(grid->RenderTriangle({10, 10, 1}, {14, 10, 5}, {10, 14, 1}, true));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const bool inside = c + r <= 3; // centres (c + 0.5, r + 0.5), the diagonal counts
            EXPECT_EQ(grid->Get(c, r), inside ? static_cast<float>(c + 0.5) : N) << c << "," << r;
        }
    }
    // Keep highest keeps the higher of two; keep lowest the lower.
    ASSERT_TRUE(grid->RenderTriangle({10, 10, 3}, {14, 10, 3}, {10, 14, 3}, true));
    EXPECT_EQ(grid->Get(0, 0), 2.0f);
    EXPECT_EQ(grid->Get(3, 0), 3.5f);
    ASSERT_TRUE(grid->RenderTriangle({10, 10, 1.5}, {14, 10, 1.5}, {10, 14, 1.5}, false));
    EXPECT_EQ(grid->Get(0, 0), 0.5f);
}

TEST(cmMeshModel, RenderTriangleFromManyThreadsKeepsTheHighest)
{
    // Stacked copies of one triangle at rising heights, drawn from several threads at once, leave
    // the top one wherever they overlap.
    auto grid = MakeGrid(64, 64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&grid, t] {
            for (int k = t; k < 400; k += 8)
                grid->RenderTriangle({0, 0, double(k)}, {64, 0, double(k)}, {0, 64, double(k)}, true);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            ASSERT_EQ(grid->Get(c, r), c + r <= 63 ? 399.0f : N) << c << "," << r;
}

TEST(cmMeshModel, CloneSwapAndEmptyCopies)
{
    auto grid = MakeGrid(2, 1, {1.0f, 2.0f});
    grid->SetOrigin(3.0f, 4.0f, 5.0f);
    float lo, hi;
    ASSERT_TRUE(grid->GetMinMaxZ(lo, hi));
    auto copy = grid->Clone(true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Cells(*copy), Cells(*grid));
    EXPECT_EQ(copy->GetOriginY(), 4.0f);
    EXPECT_EQ(copy->GetZBase(), 5.0f);
    auto blank = grid->Clone(false);
    EXPECT_TRUE(blank->IsTransparent());
    EXPECT_EQ(blank->GetRealWidth(), 2.0f);

    cmMeshModel other(3, 3, 1.0, 1.0);
    EXPECT_FALSE(grid->Swap(nullptr));
    ASSERT_TRUE(grid->Swap(&other));
    EXPECT_EQ(grid->GetColumns(), 3);
    EXPECT_EQ(other.GetColumns(), 2);
    EXPECT_EQ(other.GetZBase(), 5.0f);
    EXPECT_EQ(other.Get(1, 0), 2.0f);
}

TEST(cmMeshModel, LargeGridsGiveTheSerialResults)
{
    // A grid large enough to run its rows in parallel against the same rows done one by one as
    // grids too small to share out.
    const int columns = 300, rows = 300;
    auto big = MakeRandomGrid(columns, rows, 1);
    auto other = MakeRandomGrid(columns, rows, 2);
    big->SetOrigin(0, 0, 1.25f);
    ASSERT_TRUE(big->CombineReliefs(other.get(), cmCombineMode::Subtract));
    big->MergeHeighest(3.0f, false, true);
    auto serialA = MakeRandomGrid(columns, rows, 1);
    auto serialB = MakeRandomGrid(columns, rows, 2);
    for (int r = 0; r < rows; ++r) {
        auto row = MakeGrid(columns, 1);
        auto otherRow = MakeGrid(columns, 1);
        row->SetOrigin(0, 0, 1.25f);
        for (int c = 0; c < columns; ++c) {
            row->SetHeight(c, 0, serialA->Get(c, r));
            otherRow->SetHeight(c, 0, serialB->Get(c, r));
        }
        ASSERT_TRUE(row->CombineReliefs(otherRow.get(), cmCombineMode::Subtract));
        row->MergeHeighest(3.0f, false, true);
        for (int c = 0; c < columns; ++c)
            ASSERT_EQ(big->Get(c, r), row->Get(c, 0)) << c << "," << r;
    }
    float lo, hi, rowLo = 1e30f, rowHi = -1e30f;
    ASSERT_TRUE(big->GetTrueMinMaxZ(lo, hi));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (big->Get(c, r) != N) {
                rowLo = std::min(rowLo, big->Get(c, r));
                rowHi = std::max(rowHi, big->Get(c, r));
            }
    EXPECT_EQ(lo, std::min(rowLo, 0.0f));
    EXPECT_EQ(hi, rowHi);
}

TEST(cmMeshModel, CheckValidFindsTheDataAsFindDataExtentsDoes)
{
    // Grids large enough for the parallel pass and small ones, with holes, NaN cells, data only
    // at a border, a single cell of data and none.
    auto nanAt = [](std::unique_ptr<cmMeshModel> grid, int c, int r) {
        grid->SetHeight(c, r, std::nanf(""));
        return grid;
    };
    auto only = [](int columns, int rows, int c, int r) {
        auto grid = MakeGrid(columns, rows);
        grid->Reset(N);
        grid->SetHeight(c, r, 2.5f);
        return grid;
    };
    struct Case {
        const char* name;
        std::unique_ptr<cmMeshModel> grid;
    } cases[] = {
        {"random", MakeRandomGrid(300, 270, 7)},
        {"random, small", MakeRandomGrid(9, 4, 3)},
        {"NaN cells", nanAt(nanAt(MakeRandomGrid(300, 280, 11), 0, 0), 299, 279)},
        {"one cell at a border", only(300, 290, 299, 17)},
        {"one cell inside", only(5, 6, 2, 3)},
        {"a NaN beside no data", nanAt(only(400, 200, 0, 199), 0, 0)},
        {"no data", only(300, 300, 0, 0)},
    };
    cases[6].grid->SetHeight(0, 0, N);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<cmMeshModel> apart = c.grid->Clone(true);
        const bool validApart = apart->CheckValid();
        int first = 0, firstRow = 0, last = 0, lastRow = 0, width = 0, height = 0;
        apart->FindDataExtents(N, first, firstRow, last, lastRow, width, height, 0);
        cmCellRect data{-1, -1, -1, -1};
        bool found = true;
        EXPECT_EQ(c.grid->CheckValid(data, found), validApart);
        EXPECT_EQ(found, !apart->IsTransparent());
        if (found) {
            EXPECT_EQ(data.left, first);
            EXPECT_EQ(data.right, last);
            EXPECT_EQ(data.bottom, firstRow);
            EXPECT_EQ(data.top, lastRow);
        } else {
            EXPECT_EQ(data.left, -1);
        }
        EXPECT_EQ(std::memcmp(c.grid->GetData(), apart->GetData(), size_t(apart->GetCellCount()) * sizeof(float)), 0);
        float lo = 0, hi = 0, loApart = 1, hiApart = 1;
        EXPECT_EQ(c.grid->GetMinMaxZ(lo, hi), apart->GetMinMaxZ(loApart, hiApart));
        EXPECT_EQ(lo, loApart);
        EXPECT_EQ(hi, hiApart);
    }
    // A row's data between holes, its ends at each offset about the steps of eight cells.
    for (const int from : {0, 1, 7, 8, 9, 15, 16, 17})
        for (const int before : {0, 1, 7, 8, 9, 15, 16, 17}) {
            SCOPED_TRACE(testing::Message() << from << " holes, data, " << before << " holes");
            auto grid = only(40, 3, from, 1);
            grid->SetHeight(39 - before, 1, -1.0f);
            cmCellRect data{-1, -1, -1, -1};
            bool found = false;
            EXPECT_TRUE(grid->CheckValid(data, found));
            EXPECT_TRUE(found);
            EXPECT_EQ(data.left, std::min(from, 39 - before));
            EXPECT_EQ(data.right, std::max(from, 39 - before));
            EXPECT_EQ(data.bottom, 1);
            EXPECT_EQ(data.top, 1);
        }
}

namespace {

// The grid's CheckValid against a fresh pass over a copy of its cells: the answer, the data
// rectangle, the cells and the cached range, bit for bit.
void ExpectCheckAsAFreshPass(cmMeshModel& grid)
{
    std::unique_ptr<cmMeshModel> fresh = grid.Clone(true);
    cmCellRect data{-1, -1, -1, -1}, freshData{-1, -1, -1, -1};
    bool found = false, freshFound = false;
    EXPECT_EQ(grid.CheckValid(data, found), fresh->CheckValid(freshData, freshFound));
    EXPECT_EQ(found, freshFound);
    EXPECT_EQ(std::memcmp(&data, &freshData, sizeof data), 0);
    EXPECT_EQ(std::memcmp(grid.GetData(), fresh->GetData(), size_t(grid.GetCellCount()) * sizeof(float)), 0);
    float lo = 1, hi = 1, freshLo = 2, freshHi = 2;
    EXPECT_EQ(grid.GetMinMaxZ(lo, hi), fresh->GetMinMaxZ(freshLo, freshHi));
    EXPECT_EQ(std::bit_cast<uint32_t>(lo), std::bit_cast<uint32_t>(freshLo));
    EXPECT_EQ(std::bit_cast<uint32_t>(hi), std::bit_cast<uint32_t>(freshHi));
}

} // namespace

TEST(cmMeshModel, CheckValidAfterEachWayOfWritingAgreesWithAFreshPass)
{
    // A check over cells nothing wrote since the last one gives that one's answer again without
    // a pass: every way of writing a grid's cells after a check must make the next check see it.
    // Each write brings a NaN, a new extreme or a new data rectangle.
    const float nan = std::nanf("");
    std::unique_ptr<cmMeshModel> other = MakeRandomGrid(300, 270, 99);
    other->SetHeight(3, 4, 500.0f);
    std::vector<uint8_t> otherData(other->GetWriteData(nullptr));
    other->GetWriteData(otherData.data());
    const gePoint3 a{10, 10, 900}, b{200, 20, 900}, c{100, 250, 900};
    struct Case {
        const char* name;
        std::function<void(cmMeshModel&)> write;
    } cases[] = {
        {"nothing", [](cmMeshModel&) {}},
        {"SetHeight", [&](cmMeshModel& g) { g.SetHeight(5, 7, nan); }},
        {"the base's SetHeight", [&](cmMeshModel& g) { static_cast<utFloatGrid&>(g).SetHeight(5, 7, 1000.0f); }},
        {"through GetData", [&](cmMeshModel& g) { g.GetData()[12] = -50.0f; }},
        {"Fill", [&](cmMeshModel& g) { g.Fill(N); }},
        {"ReplaceValue", [&](cmMeshModel& g) { g.ReplaceValue(N, nan); }},
        {"CopyFrom", [&](cmMeshModel& g) { g.CopyFrom(other.get()); }},
        {"CopyTo", [&](cmMeshModel& g) { other->CopyTo(&g); }},
        {"FromWriteData", [&](cmMeshModel& g) { ASSERT_TRUE(g.FromWriteData(otherData.data(), otherData.size())); }},
        {"Add", [&](cmMeshModel& g) { g.Add(1000.0f); }},
        {"Reset", [&](cmMeshModel& g) { g.Reset(2.0f); }},
        {"MergeHeighest", [&](cmMeshModel& g) { g.MergeHeighest(15.0f, false, false); }},
        {"RenderTriangle", [&](cmMeshModel& g) { g.RenderTriangle(a, b, c, true); }},
        {"FlipX",
         [&](cmMeshModel& g) {
             g.SetHeight(0, 0, N);
             g.CheckValid();
             g.FlipX();
         }},
        {"Crop", [&](cmMeshModel& g) { g.Crop(2, 3, 40, 50); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<cmMeshModel> grid = MakeRandomGrid(300, 270, 5);
        grid->SetHeight(299, 269, nan); // the first check repairs it
        EXPECT_FALSE(grid->CheckValid());
        k.write(*grid);
        ExpectCheckAsAFreshPass(*grid);
        ExpectCheckAsAFreshPass(*grid); // and once more, over what that check left
    }

    // An exchange of cells leaves both grids to be checked anew.
    std::unique_ptr<cmMeshModel> grid = MakeRandomGrid(300, 270, 6), swapped = MakeRandomGrid(300, 270, 8);
    swapped->SetHeight(1, 1, nan);
    grid->CheckValid();
    swapped->CheckValid();
    swapped->SetHeight(2, 2, nan);
    ASSERT_TRUE(grid->Swap(swapped.get()));
    ExpectCheckAsAFreshPass(*grid);
    ExpectCheckAsAFreshPass(*swapped);

    // A writer that took the cells before the check and forgets the range after writing.
    float* cells = grid->GetData();
    grid->CheckValid();
    cells[40] = nan;
    grid->InvalidateMinMax();
    ExpectCheckAsAFreshPass(*grid);
}

TEST(cmMeshModel, RangeAndTransparencyAfterResetAndAfterACheckAgreeWithAScan)
{
    // Reset and CheckValid leave what a scan of the cells would find; the range and transparency asked for
    // afterwards, and after any further write, must be the scan's, bit for bit.
    auto expectAsAScan = [](cmMeshModel& grid) {
        std::unique_ptr<cmMeshModel> fresh = grid.Clone(true);
        EXPECT_EQ(grid.IsTransparent(), fresh->IsTransparent());
        float lo = 1, hi = 1, freshLo = 1, freshHi = 1; // left alone when there is no range
        EXPECT_EQ(grid.GetTrueMinMaxZ(lo, hi), fresh->GetTrueMinMaxZ(freshLo, freshHi));
        EXPECT_EQ(std::bit_cast<uint32_t>(lo), std::bit_cast<uint32_t>(freshLo));
        EXPECT_EQ(std::bit_cast<uint32_t>(hi), std::bit_cast<uint32_t>(freshHi));
        EXPECT_EQ(grid.GetMinMaxZ(lo, hi), fresh->GetMinMaxZ(freshLo, freshHi));
        EXPECT_EQ(std::bit_cast<uint32_t>(lo), std::bit_cast<uint32_t>(freshLo));
        EXPECT_EQ(std::bit_cast<uint32_t>(hi), std::bit_cast<uint32_t>(freshHi));
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const float value : {N, 2.0f, -3.5f, -0.0f, inf, -inf, std::nanf("")}) {
        SCOPED_TRACE(value);
        std::unique_ptr<cmMeshModel> grid = MakeRandomGrid(300, 270, 11);
        grid->Reset(value);
        expectAsAScan(*grid);
        ExpectCheckAsAFreshPass(*grid);
        grid->ForgetRange();
        expectAsAScan(*grid); // the check's mark, without its cached range
        grid->InvalidateMinMax();
        expectAsAScan(*grid);
        // A write after the reset (the writer forgets the cached range): the range follows it.
        grid->GetData()[300 * 100 + 7] = 40.0f;
        grid->InvalidateMinMax();
        expectAsAScan(*grid);
        grid->Reset(value);
        grid->SetHeight(299, 269, -40.0f);
        expectAsAScan(*grid);
        grid->Reset(value);
        EXPECT_EQ(std::bit_cast<uint32_t>(grid->Get(299, 269)), std::bit_cast<uint32_t>(value)); // filled again
        grid->Add(1.0f);
        grid->Reset(value);
        EXPECT_EQ(std::bit_cast<uint32_t>(grid->Get(3, 3)), std::bit_cast<uint32_t>(value));
        grid->GetData()[0] = std::nanf(""); // no height, yet not transparent
        grid->InvalidateMinMax();
        expectAsAScan(*grid);
    }
    // After a check, a write through the cells and a forgotten range: a scan again.
    std::unique_ptr<cmMeshModel> grid = MakeRandomGrid(300, 270, 12);
    grid->SetHeight(7, 9, std::nanf(""));
    EXPECT_FALSE(grid->CheckValid());
    grid->ForgetRange();
    expectAsAScan(*grid);
    grid->GetData()[5] = 1e30f;
    grid->InvalidateMinMax();
    expectAsAScan(*grid);
}
