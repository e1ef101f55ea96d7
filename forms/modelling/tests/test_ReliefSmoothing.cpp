/*
 * Checks the smoothing of height grids and the mixing of the smoothed results. Four levels belong
 * together: level 0 is the source and levels 1 to 3 hold one more smoothing each. They have to be
 * prepared and then smoothed before a slider position can be blended or embossed from them. A
 * single pass is compared with a plain recomputation, and the remaining tests look at empty cells,
 * thread counts and the two ends of the slider.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "components/cmMeshModel.h"
#include "forms/modelling/ReliefSmoothing.h"
#include "foundation/settings/AppDefaults.h"
#include "testsupport/AppScopes.h"

using namespace ReliefSmoothing;

namespace {

constexpr float kNo = cmMeshModel::NoValue;

std::unique_ptr<cmMeshModel> Grid(int columns, int rows, float value = kNo)
{
    auto grid = std::make_unique<cmMeshModel>(columns, rows, double(columns), double(rows));
    grid->Reset(value);
    return grid;
}

// Random heights with holes.
std::unique_ptr<cmMeshModel> Noisy(int columns, int rows, unsigned seed)
{
    // The seed is fixed, so two calls with the same arguments give identical grids; the comparison
    // of thread counts relies on that. About one cell in five is left empty.
    auto grid = Grid(columns, rows);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(-3.0f, 7.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid->SetHeight(c, r, random() % 5 == 0 ? kNo : height(random));
    return grid;
}

// The mean over the 7 x 7 square, term by term.
float NaiveMean(const cmMeshModel& g, int c, int r)
{
    double s = 0;
    int n = 0;
    for (int dr = -3; dr <= 3; ++dr)
        for (int dc = -3; dc <= 3; ++dc) {
            // Cells outside the grid are left out of both sum and count, so a corner cell averages
            // 4 x 4 = 16 terms. Empty cells inside the grid add 0 but still count, which pulls the
            // mean down near holes.
            if (!g.PointIsOnModel(c + dc, r + dr))
                continue;
            const float v = g.Get(c + dc, r + dr);
            s += v == kNo ? 0.0 : v;
            ++n;
        }
    return float(s / n);
}

// Takes over the source as level 0, which must be in place before the other levels are prepared. A
// failure is only recorded with EXPECT, because ASSERT cannot be used in a function that returns a
// value.
Levels LevelsFrom(std::unique_ptr<cmMeshModel> source)
{
    Levels levels;
    levels[0] = std::move(source);
    EXPECT_TRUE(PrepareLevels(levels));
    return levels;
}

// Sets the number of threads for one scope and puts the old one back in the destructor, so an
// ASSERT that leaves the test early does not change the setting for later tests.
class WorkerThreads {
public:
    explicit WorkerThreads(int count) : m_saved(GetWorkerThreadCount()) { SetWorkerThreadCount(count); }
    ~WorkerThreads() { SetWorkerThreadCount(m_saved); }

private:
    int m_saved;
};

} // namespace

TEST(ReliefSmoothing, PassIsTheSevenBySevenMeanAndKeepsEmptyCellsEmpty)
{
    auto source = Noisy(50, 50, 7);
    auto target = Grid(50, 50);
    ASSERT_TRUE(SmoothPass(*source, *target, *source, Spread::KeepEmpty, nullptr, 0, 0));
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 50; ++c) {
            if (source->Get(c, r) == kNo)
                EXPECT_EQ(target->Get(c, r), kNo);
            else
                EXPECT_NEAR(target->Get(c, r), NaiveMean(*source, c, r), 1e-5) << c << " " << r;
        }
}

TEST(ReliefSmoothing, SameCellsOnAnyThreadCount)
{
    Levels one = LevelsFrom(Noisy(300, 300, 3));
    Levels three = LevelsFrom(Noisy(300, 300, 3));
    {
        WorkerThreads threads(1);
        ASSERT_TRUE(SmoothThreeTimes(one, Spread::IntoEmpty, nullptr));
    }
    {
        WorkerThreads threads(3);
        ASSERT_TRUE(SmoothThreeTimes(three, Spread::IntoEmpty, nullptr));
    }
    // The bytes are compared, not values within a tolerance, so the way rows are split between
    // threads must not affect even the last bit of a sum.
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(std::memcmp(one[size_t(k)]->GetData(), three[size_t(k)]->GetData(), 300 * 300 * sizeof(float)), 0)
            << k;
}

TEST(ReliefSmoothing, SpreadingReachesNextToTheComponentButNotFarCells)
{
    // A 4 x 4 block of height 1 in the middle of an empty 40 x 40 grid.
    auto source = Grid(40, 40);
    for (int r = 18; r < 22; ++r)
        for (int c = 18; c < 22; ++c)
            source->SetHeight(c, r, 1.0f);
    // The clone has to come first, since the next line gives the source away.
    Levels spread = LevelsFrom(source->Clone(true));
    Levels kept = LevelsFrom(std::move(source));
    ASSERT_TRUE(SmoothThreeTimes(spread, Spread::IntoEmpty, nullptr));
    ASSERT_TRUE(SmoothThreeTimes(kept, Spread::KeepEmpty, nullptr));
    // The 7 x 7 square around (16, 20) spans columns 13 to 19 and covers 2 x 4 = 8 cells of the
    // block, so the first pass already reaches it.
    EXPECT_NE(spread[1]->Get(16, 20), kNo);
    EXPECT_GT(spread[1]->Get(16, 20), 0.0f);
    // Each pass reaches 3 cells, so three of them get from column 18 down to 9 at most, and (1, 1)
    // stays empty.
    EXPECT_EQ(spread[3]->Get(1, 1), kNo);
    EXPECT_EQ(kept[3]->Get(16, 20), kNo);
    EXPECT_NE(kept[3]->Get(19, 19), kNo);
}

TEST(ReliefSmoothing, ThirdsSplitTheSliderTravel)
{
    struct Case {
        double p;
        int segment;
        double fraction;
    };
    // The slider is multiplied by 3 and split: 0.34 gives 1.02, which is segment 1 and fraction
    // 0.02. The end 1 has to be segment 2 with fraction 1, because a segment 3 would have no
    // further level to blend towards. Values outside 0 to 1 are treated as the nearest end.
    for (const Case c :
         {Case{0, 0, 0}, Case{0.33, 0, 0.99}, Case{0.34, 1, 0.02}, Case{1, 2, 1}, Case{1.5, 2, 1}, Case{-1, 0, 0}}) {
        SCOPED_TRACE(c.p);
        int segment = -1;
        double fraction = -1;
        ThirdsOf(c.p, segment, fraction);
        EXPECT_EQ(segment, c.segment);
        EXPECT_NEAR(fraction, c.fraction, 1e-12);
    }
}

TEST(ReliefSmoothing, BlendEndsReproduceTheSourceAndTheThirdSmoothing)
{
    Levels levels = LevelsFrom(Noisy(30, 20, 11));
    ASSERT_TRUE(SmoothThreeTimes(levels, Spread::KeepEmpty, nullptr));
    auto result = Grid(30, 20);
    // At both ends the result must match the level bit for bit, empty cells included; rounding in
    // the blend would show up here.
    ASSERT_TRUE(BlendThirds(levels, 0, *result));
    EXPECT_EQ(std::memcmp(result->GetData(), levels[0]->GetData(), 600 * sizeof(float)), 0);
    ASSERT_TRUE(BlendThirds(levels, 1, *result));
    EXPECT_EQ(std::memcmp(result->GetData(), levels[3]->GetData(), 600 * sizeof(float)), 0);
    auto other = Grid(31, 20);
    // A result grid that is one column wider than the levels is refused.
    EXPECT_FALSE(BlendThirds(levels, 0.5, *other));
}

TEST(ReliefSmoothing, EmbossOfAFlatAreaIsStrengthTimesRange)
{
    // Level 0 a normal-Z map of 1 (flat) with an empty corner.
    auto normals = Grid(20, 20, 1.0f);
    normals->SetHeight(0, 0, kNo);
    Levels levels = LevelsFrom(std::move(normals));
    ASSERT_TRUE(SmoothThreeTimes(levels, Spread::KeepEmpty, nullptr));
    auto result = Grid(20, 20);
    // A height is normal Z times strength times range, here 1 * 0.1 * 8 = 0.8.
    ASSERT_TRUE(EmbossThirds(levels, 0, 0.1, 8.0, *result));
    EXPECT_FLOAT_EQ(result->Get(10, 10), 0.8f);
    EXPECT_EQ(result->Get(0, 0), kNo);
    ASSERT_TRUE(EmbossThirds(levels, 1, 0.1, 8.0, *result));
    // The hole at (0, 0) lowers the means around it, but three passes carry that only to index 9,
    // so cell (10, 10) still has a normal Z of 1.
    EXPECT_NEAR(result->Get(10, 10), 0.8f, 1e-6);
}
